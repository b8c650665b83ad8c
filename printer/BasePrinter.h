// The interface through which every source writer emits Java text: the text, the source
// line it belongs to and, by the choice of operation, its role.
#pragma once

#include "util/Failure.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

class BufferPrinter;

/// Receives a document as typed calls; implementations decide layout, styles and links.
///
/// Every `line` argument is the source line number the text belongs to, 0 when the class
/// file records none. Start and end operations come in pairs; text operations may come
/// anywhere between them. Implementations raise the program's exceptions (never catch).
class BasePrinter {
public:
    virtual ~BasePrinter() = default;

    /// Moves every item of buffer to the end of this printer; buffer is left empty but
    /// still belongs to the caller. buffer must come from this printer family's CreateBuffer.
    virtual void AppendBuffer(BufferPrinter* buffer) = 0;

    /// Text in the current style.
    virtual void Print(uint16_t line, const wxString& text) = 0;
    /// The first length characters of chars; nothing when chars is null.
    virtual void PrintBuffer(uint16_t line, const wchar_t* chars, int length) = 0;
    /// A NUL-terminated string; nothing when chars is null.
    virtual void PrintString(uint16_t line, const wchar_t* chars) = 0;
    /// A Java keyword; "do", "try", and "while" without a line become layout items.
    virtual void PrintKeyword(uint16_t line, const wxString& keyword) = 0;
    /// A built-in member printed like a keyword (the length of an array).
    virtual void PrintPseudoKeyword(uint16_t line, const wxString& text) = 0;
    virtual void PrintFieldDeclarationName(uint16_t line, const wxString& text) = 0;
    virtual void PrintStaticFieldName(uint16_t line, const wxString& text) = 0;
    virtual void PrintStaticMethodName(uint16_t line, const wxString& text) = 0;
    virtual void PrintNumber(uint16_t line, const wxString& text) = 0;
    virtual void PrintNumberChar(uint16_t line, wchar_t c) = 0;
    /// A string or character literal including its delimiters; the printer escapes it.
    virtual void PrintStringLiteral(uint16_t line, const wxString& quoted) = 0;
    /// A type name linking to target, the class-file path ("java/lang/String.class").
    virtual void PrintTypeReference(uint16_t line, const wxString& text, const wxString& target) = 0;
    /// The next text printed names a member: kind is VkLinkInfo::kMemberReference for a use
    /// (target the class-file path of the class the reference names) or kDeclaration (target
    /// the declaring class; name empty for the class itself). Printers without links ignore it.
    virtual void MarkNextMember(uint8_t /*kind*/, const wxString& /*target*/, const wxString& /*name*/,
                                const wxString& /*descriptor*/) {}

    virtual void EndOfStatement() = 0;
    virtual void StartOfComment() = 0;
    virtual void EndOfComment() = 0;
    virtual void NewCommentLine() = 0;
    virtual void StartOfJavadoc() = 0;
    virtual void EndOfJavadoc() = 0;
    virtual void NewJavadocLine() = 0;
    virtual void StartOfPackage() = 0;
    virtual void EndOfPackage() = 0;
    virtual void StartOfImports() = 0;
    virtual void EndOfImports() = 0;
    virtual void StartOfImport() = 0;
    virtual void EndOfImport() = 0;
    virtual void StartOfAnnotation() = 0;
    virtual void EndOfAnnotation() = 0;
    virtual void StartOfAnnotationName() = 0;
    virtual void EndOfAnnotationName() = 0;
    /// classFile is the class-file path of the declared class; major and minor its version.
    virtual void StartOfClass(const wxString& classFile, uint16_t major, uint16_t minor) = 0;
    virtual void EndOfClass() = 0;
    virtual void StartOfExtends() = 0;
    virtual void EndOfExtends() = 0;
    virtual void StartOfImplements() = 0;
    virtual void EndOfImplements() = 0;
    virtual void StartOfField() = 0;
    virtual void EndOfField() = 0;
    virtual void StartOfMethod() = 0;
    virtual void EndOfMethod() = 0;
    virtual void StartOfThrows() = 0;
    virtual void EndOfThrows() = 0;
    virtual void StartOfBlock() = 0;
    virtual void EndOfBlock() = 0;
    /// Braces that are printed only when the layout needs them (a single-statement body).
    virtual void StartOfSingleStatementBlock() = 0;
    virtual void EndOfSingleStatementBlock() = 0;
    virtual void Unindent() = 0;
    virtual void Indent() = 0;
    virtual void StartOfEnumValues() = 0;
    virtual void EndOfEnumValues() = 0;
    virtual void StartOfError() = 0;
    virtual void EndOfError() = 0;

    /// Source lines of the code whose text was printed so far, in any order (for the line
    /// marks of a method body); printers that keep no lines report none.
    /// True when the document's lines are placed on their source lines, so that members
    /// are best written in the order of their lines.
    virtual bool PlacesLines() const { return false; }
    virtual void CollectPrintedLines(List<uint16_t>& lines) { (void)lines; }
    /// Code of line with no text of its own ends here (the implicit return of a method at
    /// its closing brace): the line holding the current item is labelled with it. When
    /// floating, the code's place is not known: the label goes to the nearest line before
    /// that holds unlabelled code between the lines below and above line.
    virtual void PrintLineMark(uint16_t line, bool floating) {
        (void)line;
        (void)floating;
    }

    /// The error comment just printed stands for failure. It travels with the text: one
    /// reported into a buffer that is dropped unseen is dropped with it, so the failures a
    /// document ends with are those it shows. Printers that keep none ignore it.
    virtual void ReportFailure(const Failure& failure) { (void)failure; }
    /// Moves the failures reported so far (and not taken before) to the end of into.
    virtual void TakeReportedFailures(FailureLog& into) { (void)into; }

    /// A new, empty buffer of the same family starting at the current indentation.
    /// The caller owns it and deletes it (after AppendBuffer, or unseen on failure).
    virtual BufferPrinter* CreateBuffer() = 0;
};
