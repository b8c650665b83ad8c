// The supertypes of the classes a decompilation meets, read on demand from loaders.
#pragma once

#include "classfile/AccessFlags.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

class Loader;

/// The class hierarchy as far as the loaders know it: the opened archives and directories
/// first, the platform's runtime image last. Only the header of a class file is read (its
/// constant pool, access flags, super class and interfaces), once per class. A class no
/// loader has, or one that cannot be read, is unknown; every question about it answers as
/// if its chain ended there, and its name is kept for reports. Not shared between threads:
/// each decompilation builds its own over loaders it alone reads from.
class ClassHierarchy {
public:
    /// What the header of one class file says.
    struct TypeInfo {
        wxString name;            ///< Internal name, a/b/C
        wxString superName;       ///< Empty for java/lang/Object and for module-info
        wxArrayString interfaces; ///< Internal names, in file order
        uint16_t accessFlags = 0; ///< The class file's access_flags
        wxArrayString methods;    ///< Name and descriptor of each method, "name(...)R"
        wxArrayString methodSignatures; ///< The generic signature of each method, or empty
        wxString signature;       ///< The class's generic signature, or empty
        bool methodsRead = false; ///< The method list could be read whole

        /// The generic signature of the method of that name and descriptor; empty when it
        /// has none or the class does not declare it.
        wxString GetMethodSignature(const wxString& name, const wxString& descriptor) const;

        bool IsInterface() const { return (accessFlags & kAccInterface) != 0; }
    };

    /// Headers that hierarchies made one after another over the same view of the same loaders
    /// hand on to each other (an export decompiles thousands of classes that ask about the
    /// same few hundred). Used by one thread at a time.
    class Shared {
    public:
        Shared() { known.SetBucketCount(4096); }
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;

    private:
        friend class ClassHierarchy;
        StringToPtrMap<TypeInfo> known; ///< As ClassHierarchy::known
        wxString view;                  ///< What the headers were read through
    };

    ClassHierarchy() { known.SetBucketCount(4096); }

    /// Takes the headers of shared and leaves the ones read here in it. view names what the
    /// loaders show (headers read through another view are dropped first); ownName is the
    /// class being decompiled, which its loader may show differently and is read for this
    /// hierarchy alone. shared must outlive the hierarchy.
    void UseShared(Shared* shared, const wxString& view, const wxString& ownName);
    ClassHierarchy(const ClassHierarchy&) = delete;
    ClassHierarchy& operator=(const ClassHierarchy&) = delete;

    /// Appends a loader to search after the ones added before; not owned, it must outlive
    /// the hierarchy.
    void AddLoader(Loader* loader);

    /// The class's header, or null when no loader supplies a readable class of that name.
    const TypeInfo* Find(const wxString& internalName);

    /// True when sub is super or inherits from it through superclasses or interfaces; false
    /// when that cannot be shown from the known classes. Every type is a subtype of
    /// java/lang/Object.
    bool IsSubtype(const wxString& sub, const wxString& super);

    /// The nearest class that both a and b extend (one of them when the other extends it);
    /// java/lang/Object when their chains meet nowhere else or are unknown.
    wxString CommonSuperclass(const wxString& a, const wxString& b);

    /// name and every supertype it has, each once: superclasses nearest first, then the
    /// interfaces breadth first.
    void CollectSupertypes(const wxString& name, wxArrayString& supertypes);

    /// True when every method named name with parameterCount parameters that owner declares
    /// or inherits takes java/lang/Object at parameter position: a narrower argument there
    /// cannot make javac choose another overload. False when a class on the way is unknown.
    bool OnlyObjectAt(const wxString& owner, const wxString& name, uint32_t parameterCount,
                      uint32_t position);

    /// The names asked for that no loader could supply, sorted.
    wxArrayString GetMissing() const;

    /// Longest superclass chain followed; a longer one (or a cycle in hostile input) ends.
    static constexpr uint32_t kMaxChainLength = 512;

private:
    /// Reads the header of the class from the first loader that has it; null when none does.
    TypeInfo* Read(const wxString& internalName);

    List<Loader*> loaders;          ///< Searched in order; not owned
    StringToPtrMap<TypeInfo> known; ///< Name to its header, null for unknown names
    Shared* shared = nullptr;       ///< Headers of the hierarchies before this one, or null
    wxString ownName;               ///< The one name looked up in known while shared is set
    StringToValueMap<bool> missing; ///< Names asked for and not found, while shared is set
};
