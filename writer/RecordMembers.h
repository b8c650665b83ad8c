// The members javac generates for a record, which its source does not declare.
#pragma once

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class Field;
class Method;
class RecordComponent;

/// Recognises a record's implicit members: the private final field of each component, the
/// accessors that only return it, the toString/hashCode/equals that javac routes through
/// the ObjectMethods bootstrap, and the canonical constructor that only assigns the fields.
/// Anything that does more is an explicit member of the source and is written.
class RecordMembers {
public:
    /// True when the class has a Record attribute.
    static bool IsRecord(const ClassFile& classFile);

    /// The component with that name and descriptor, or null.
    static const RecordComponent* FindComponent(const ClassFile& classFile, const wxString& name,
                                                const wxString& descriptor);

    /// The private final instance field that holds a component.
    static bool IsComponentField(const ClassFile& classFile, const Field& field);

    /// A member the source leaves to the compiler: a generated toString, hashCode or equals,
    /// a plain accessor, or a canonical constructor that only assigns the fields in order.
    static bool IsImplicitMethod(const ClassFile& classFile, const Method& method);

    /// True for the constructor whose parameters are the components, in order.
    static bool IsCanonicalConstructor(const ClassFile& classFile, const Method& method);

    /// For a canonical constructor whose analysed statements end with "this.c = c;" for every
    /// component in order: the number of those statements (the component count), which a
    /// compact constructor leaves out. 0 otherwise.
    static uint32_t CountFieldAssignments(const ClassFile& classFile, const Method& method);

private:
    static bool IsObjectMethodsCall(const ClassFile& classFile, const Method& method);
    static bool IsPlainAccessor(const ClassFile& classFile, const Method& method);
};
