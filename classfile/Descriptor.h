// The one reader of field and method descriptors and of generic signatures.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>

/// Splits the type strings of the class-file format. Descriptors ("(I[Ljava/lang/String;)V")
/// and generic signatures ("<T:Ljava/lang/Object;>(TT;Ljava/util/List<+TT;>;)TT;^TE;") have
/// two grammars: a descriptor form rejects what only a signature may hold (type arguments,
/// type variables, inner-class suffixes). Malformed text never raises and never reads past
/// the string: the operations report it (an end equal to the start, or false).
class Descriptor {
public:
    enum Form {
        kDescriptor, ///< a field or method descriptor
        kSignature,  ///< a generic signature (Signature attribute)
    };

    /// The end of the one field type starting at position (a base type, an array, a class
    /// type, in signature form also a type variable), or position when no well-formed type
    /// starts there. "V" counts only when allowVoid is set (a return type).
    static size_t SkipFieldType(const wxString& text, size_t position, Form form, bool allowVoid = false);

    /// The text is exactly one field type.
    static bool IsFieldType(const wxString& text, Form form);

    /// Splits a method descriptor, or in signature form a method signature, whose formal
    /// type parameters ("<T:...>") before "(" and throws clauses ("^...") after the return
    /// type are checked and skipped. parameters receives the parameter types, returned the
    /// return type. False when the text is malformed; then both are left empty.
    static bool SplitMethod(const wxString& text, Form form, wxArrayString& parameters, wxString& returned);

    /// The local-variable slots a value of the field type takes: two for long and double.
    static unsigned SlotCount(const wxString& fieldType);
};
