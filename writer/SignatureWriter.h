// Printing JVM descriptors and generic signatures as Java types, class headers and method
// headers.
#pragma once

#include "printer/BasePrinter.h"

#include <wx/string.h>

#include <cstdint>

class ClassFile;
class Method;
class ReferenceMap;

/// Writes types through a printer. Type names go through ReferenceWriter::GetWrittenClassName
/// and become type references; nothing here changes the class file.
class SignatureWriter {
public:

    /// Prints the one type starting at position (of a signature of length characters) and
    /// returns the position after it. A character that starts no type prints nothing.
    static uint32_t WriteSignature(BasePrinter& printer, const ReferenceMap& referenceMap,
                                   const ClassFile& classFile, const wxString& signature, uint32_t length,
                                   uint32_t position, uint32_t depth = 0);

    /// Formal type parameters ("<T:...>") when the signature has them at position; returns the
    /// position after ">" (position itself when there are none).
    static uint32_t WriteTypeParameters(const wxString& signature, BasePrinter& printer,
                                        const ReferenceMap& referenceMap, const ClassFile& classFile,
                                        uint32_t position = 0);

    /// The class name, type parameters and super types from a class Signature attribute.
    static void WriteClassSignature(BasePrinter& printer, const ReferenceMap& referenceMap,
                                    const ClassFile& classFile, const wxString& signature);

    /// Type parameters, return type, name and parameter list of a method; signature is the
    /// method's Signature attribute text or its descriptor. Raises SignatureFormatException
    /// when the signature has no "(" where one belongs.
    static void WriteMethodHeader(BasePrinter& printer, const ReferenceMap& referenceMap,
                                  const ClassFile& classFile, const Method& method,
                                  const wxString& signature);

    /// The throws clause of a generic method signature ("^TX;^Ljava/io/IOException;" after
    /// the return type), types separated by ", "; false, printing nothing, when it has none.
    static bool WriteThrowsSignature(BasePrinter& printer, const ReferenceMap& referenceMap,
                                     const ClassFile& classFile, const wxString& signature);

    /// The part of the class name after its last "$" (or "/"), as declared in the source.
    static wxString GetSimpleClassName(const wxString& internalName);
    /// The name a class's declaration and constructors print: its local name, its simple name
    /// as a nested class, or for a top-level class all of it after the package.
    static wxString GetDeclaredName(const ClassFile& classFile);

    /// The name of the variable a method's local slot holds at the method's start, or empty.
    static wxString FindParameterName(const ClassFile& classFile, const Method& method, uint32_t slot);
};
