// The classes a compilation unit mentions, counted by internal name.
#pragma once

#include "util/StringToValueMap.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;

/// One referenced class.
struct Reference {
    wxString name;      ///< Internal class name ("/" between packages, "$" for nesting)
    uint32_t count = 1; ///< How many times the name was added
};

/// The classes one decompiled class refers to; it decides the imports and whether a name
/// is written short or fully qualified.
class ReferenceMap {
public:
    ReferenceMap() = default;
    ReferenceMap(const ReferenceMap&) = delete;
    ReferenceMap& operator=(const ReferenceMap&) = delete;
    virtual ~ReferenceMap() = default;

    /// Counts internalName once more, adding it on first sight.
    void Add(const wxString& internalName);
    /// Records a class declared in the compilation unit (the top-level class or a member
    /// class): its simple name hides every other class of that name in the unit.
    void AddDeclaredClass(const wxString& internalName);
    /// The top-level class whose simple name the unit may write unqualified for
    /// simpleName; empty when no class may (the name is hidden by a member class or
    /// claimed by several referenced classes). packageName is the unit's package.
    /// Whether a top-level class (and its member classes through it) may be written by its
    /// simple name: no other class of the unit claims or hides that name.
    bool MayWriteShort(const wxString& topLevelName, const wxString& outermostClass,
                       const wxString& packageName) const;
    /// The top-level class of an internal name by its "$"s alone (a/B$C gives a/B).
    static wxString TopLevelName(const wxString& internalName);
    /// Records the rows of a class's InnerClasses table. Once any class's rows are in, only
    /// a class some row lists is nested: a "$" in the name of any other is part of a
    /// top-level name (shaded and generated classes such as Gen$Proxy).
    void AddNestedClasses(const ClassFile& classFile);
    /// The top-level class of an internal name: by the recorded rows once there are any,
    /// else as TopLevelName.
    wxString TopLevelOf(const wxString& internalName) const;
    wxString GetShortNameOwner(const wxString& simpleName, const wxString& outermostClass,
                               const wxString& packageName) const;
    /// Builds the owners of the short names that the two questions above answer from, once
    /// the unit's references are all in; the questions of the unit's writers then change
    /// nothing (otherwise the first question after a change builds them).
    void SettleShortNames(const wxString& outermostClass, const wxString& packageName) {
        BuildShortNameOwners(outermostClass, packageName);
    }
    /// Records a local class the unit declares inside a method, written by its simple name.
    void AddLocalClass(const wxString& internalName, const wxString& simpleName) {
        localClasses.Put(internalName, simpleName);
    }
    /// The simple name of a local class the unit declares, or empty.
    wxString GetLocalClassName(const wxString& internalName) const { return localClasses.Get(internalName); }
    bool Contains(const wxString& internalName) const { return references.Contains(internalName); }
    uint32_t GetCount() const { return references.GetCount(); }

    /// The references, in no particular order (not owned by the array).
    void CopyTo(Array<Reference*>& array) const { references.CopyValuesTo(array); }

    /// Calls f(const Reference&) for every reference, in no particular order.
    template <typename F> void ForEach(F f) const {
        references.ForEach([&f](const StringToValueMap<Reference*>::Entry& entry) { f(*entry.value); });
    }

private:
    void BuildShortNameOwners(const wxString& outermostClass, const wxString& packageName) const;

    StringToPtrMap<Reference> references;    ///< Owns the references, keyed by name
    StringToValueMap<bool> declaredClasses;  ///< Classes declared in the unit, by internal name
    StringToValueMap<bool> topLevelNames;    ///< The top-level classes of the references
    StringToValueMap<bool> hiddenNames;      ///< Simple names the unit's member classes declare
    StringToValueMap<wxString> localClasses; ///< Declared local classes: internal to simple name
    /// Nested classes the unit's InnerClasses tables list, to their outer classes (empty for
    /// local and anonymous classes, which have none).
    StringToValueMap<wxString> nestedClasses;
    bool nestingRecorded = false; ///< AddNestedClasses has run
    /// Simple name to the top-level class that may use it, built on the first question
    /// after a change of the top-level classes and for one outermost top-level class; a
    /// new hidden name is cleared in it directly.
    mutable StringToValueMap<wxString> shortNameOwners;
    mutable bool shortNamesValid = false;
    mutable wxString shortNamesOutermost;
};
