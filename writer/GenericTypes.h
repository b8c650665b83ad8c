// Generic types as the writer needs them to decide where erasure has to be undone by a cast.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

class ClassFile;
class Field;
class Method;

/// Queries on generic type signatures ("TT;", "[TT;", "Ljava/util/List<TT;>;") and on the
/// descriptors they erase to. Malformed signatures never raise: they count as not generic.
class GenericTypes {
public:
    /// Bounds followed from one type variable to the next before the erasure gives up on
    /// Object.
    static constexpr uint32_t kMaxBoundHops = 16;

    /// A type erasure changes: a type variable, or a class type with type arguments, or an
    /// array of either.
    static bool IsGeneric(const wxString& type);

    /// The type is a type variable or an array of one ("TT;", "[[TE;").
    static bool IsTypeVariable(const wxString& type);

    /// The return type of a method signature or descriptor; empty when it has none.
    static wxString GetReturnType(const wxString& methodSignature);

    /// The parameter types of a method signature or descriptor, appended to types; false when
    /// the signature does not parse.
    static bool GetParameterTypes(const wxString& methodSignature, wxArrayString& types);

    /// The generic signature of a method (its Signature attribute), empty without one.
    static wxString GetMethodSignature(const ClassFile& classFile, const Method& method);

    /// The generic type of a field (its Signature attribute), or its descriptor.
    static wxString GetFieldType(const ClassFile& classFile, const Field& field);

    /// The descriptor a type erases to. A type variable erases to its first bound, looked up
    /// in the method signature's type parameters and then in the class's; one declared
    /// elsewhere (an enclosing class's) erases to Object.
    static wxString GetErasure(const wxString& type, const wxString& methodSignature,
                               const wxString& classSignature);
};
