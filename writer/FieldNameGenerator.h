// New names for fields whose names collide within one class.
#pragma once

#include <wx/string.h>

#include <cstdint>

class ClassFile;

/// Builds a field name from its old name and its type, and renames the fields (and the
/// field references) of a class whose names would not compile side by side.
class FieldNameGenerator {
public:
    /// "vkField_" + name + "_of_type" + the type words ("_Int", "_ArrayOfString", ...).
    static wxString GenerateFieldName(const wxString& name, const wxString& descriptor);

    /// Gives every non-public, non-protected field that shares its name with another such
    /// field a generated name (a new or existing UTF-8 constant of the pool).
    static void ResolveDuplicateFieldNames(ClassFile& classFile);

    /// Renames, per referenced class, the field references whose name occurs in more than
    /// one name-and-type entry, so that they match the renamed declarations.
    static void ResolveDuplicateFieldReferenceNames(ClassFile& classFile);

private:
    static uint32_t AppendTypeWords(wxString& words, const wxString& descriptor, uint32_t position,
                                    uint32_t depth);
};
