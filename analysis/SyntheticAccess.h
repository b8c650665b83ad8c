// The synthetic members javac adds so that nested classes reach each other's private
// members, and the rewrite of their calls into the member accesses of the source.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class Loader;
class Method;

/// What one static synthetic accessor "access$NNN" does, read from its byte code.
struct SyntheticAccessor {
    enum Kind : uint8_t { kGet, kPut, kPreIncrement, kPostIncrement, kCompound, kInvoke, kCreate };
    Kind kind = kGet;
    bool staticMember = false;   ///< The member is static: no parameter is the object
    bool returnsValue = false;   ///< A put whose accessor returns the stored value
    uint8_t memberTag = 0;       ///< Constant tag of the member reference (field, method, interface method)
    uint8_t invokeOpcode = 0;    ///< kInvoke: the call's opcode
    uint32_t parameterCount = 0; ///< Parameters of the accessor
    int32_t count = 0;           ///< Increments: +1 or -1
    uint8_t priority = 0;        ///< kCompound: the operator's precedence
    wxString operator_;          ///< kCompound: the binary operator ("+", "<<", ...)
    wxString className;          ///< The member's class, internal name
    wxString name;               ///< The member's name
    wxString descriptor;         ///< The member's descriptor
};

/// Finds the accessors and access constructors of the classes met in one decompilation and
/// rewrites their calls:
///   Outer.access$000(o)             => o.f
///   Outer.access$002(o, v)          => o.f = v
///   Outer.access$008(o)             => o.f++        (and ++o.f, o.f--, o.f += v, ...)
///   Outer.access$100(o, a)          => o.m(a)
///   Outer.access$200(a)             => new Outer(a)
///   new Inner(a, null) of Inner(A, Outer$1) => new Inner(a)   (and this(...), super(...))
/// A call whose accessor is not one of these shapes, or cannot be found, stays as it is.
class SyntheticAccess {
public:
    /// Classes are looked up in root's tree of member classes and then, at most
    /// kMaxLoadedClasses of them, through loader (which may be null). Nothing is owned but
    /// the classes loaded here.
    SyntheticAccess(ClassFile* root, Loader* loader);
    SyntheticAccess(const SyntheticAccess&) = delete;
    SyntheticAccess& operator=(const SyntheticAccess&) = delete;
    ~SyntheticAccess();

    /// Rewrites the calls in method's flat statement list (after the local variable analysis,
    /// before the expression passes). Constants the new nodes need are added to classFile's pool.
    void Rewrite(ClassFile& classFile, Method& method);

    /// Reads what accessor (a method of owner) does; false when it is no accessor of a known
    /// shape.
    static bool ReadAccessor(const ClassFile& owner, const Method& accessor, SyntheticAccessor& result);

    static constexpr uint32_t kMaxLoadedClasses = 32;
    static constexpr uint32_t kMaxCachedAccessors = 4096;

private:
    ClassFile* FindClass(const wxString& name);
    const SyntheticAccessor* FindAccessor(const wxString& className, const wxString& name,
                                          const wxString& descriptor);
    Instruction* RewriteAccessorCall(ClassFile& classFile, InvokeInstruction* call);
    void DropAccessTag(ClassFile& classFile, InvokeInstruction* call);

    StringToValueMap<ClassFile*> classes; ///< The tree's classes and the loaded ones, by name; not owned
    PtrList<ClassFile> loaded;            ///< Classes read through the loader, owned
    StringToValueMap<bool> missing;       ///< Names neither the tree nor the loader supplied
    StringToPtrMap<SyntheticAccessor> accessors; ///< By class, name and descriptor; null for no accessor
    Loader* loader;                              ///< May be null
};
