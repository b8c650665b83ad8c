// The recording half shared by the source and the export printers: every BasePrinter call
// becomes layout items, laid out and rendered only when the document ends.
#pragma once

#include "printer/BasePrinter.h"
#include "printer/JavaSourceBufferBase.h"
#include "printer/VkLinkInfo.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>

/// Bits of lastKind: the last structural call, exactly one bit set.
enum PrinterLastKind : uint32_t {
    kDocumentStart = 0x0001,
    kEndOfComment = 0x0002,
    kEndOfJavadoc = 0x0004,
    kEndOfPackage = 0x0008,
    kEndOfImports = 0x0010,
    kEndOfAnnotation = 0x0020,
    kStartOfClass = 0x0040,
    kStartOfField = 0x0080,
    kEndOfField = 0x0100,
    kStartOfMethod = 0x0200,
    kEndOfEnumValues = 0x0400,
    kStartOfBlock = 0x0800,
    kEndOfBlock = 0x1000,
    kStartOfSingleStatementBlock = 0x2000,
    kEndOfSingleStatementBlock = 0x4000,
    kText = 0x8000,
};

/// The style stack of a printer.
using JavaSourceStyleStack = List<int>;

/// Records all 54 BasePrinter operations as layout items. The source family records
/// styles, links and line marks as well; the export family (plain) records text only.
/// Both lay out and render their items with the same code, so their texts agree.
class SourceRecordingPrinter : public virtual BasePrinter {
public:
    ~SourceRecordingPrinter() override = default;

    void AppendBuffer(BufferPrinter* buffer) override;
    void ReportFailure(const Failure& failure) override { failures.Add(new Failure(failure)); }
    void TakeReportedFailures(FailureLog& into) override { into.MoveAllFrom(failures); }
    void Print(uint16_t line, const wxString& text) override;
    void PrintBuffer(uint16_t line, const wchar_t* chars, int length) override;
    void PrintString(uint16_t line, const wchar_t* chars) override;
    void PrintKeyword(uint16_t line, const wxString& keyword) override;
    void PrintPseudoKeyword(uint16_t line, const wxString& text) override;
    void PrintFieldDeclarationName(uint16_t line, const wxString& text) override;
    void PrintStaticFieldName(uint16_t line, const wxString& text) override;
    void PrintStaticMethodName(uint16_t line, const wxString& text) override;
    void PrintNumber(uint16_t line, const wxString& text) override;
    void PrintNumberChar(uint16_t line, wchar_t c) override;
    void PrintStringLiteral(uint16_t line, const wxString& quoted) override;
    void PrintTypeReference(uint16_t line, const wxString& text, const wxString& target) override;
    void MarkNextMember(uint8_t kind, const wxString& target, const wxString& name,
                        const wxString& descriptor) override;
    void EndOfStatement() override;
    void StartOfComment() override;
    void EndOfComment() override;
    void NewCommentLine() override;
    void StartOfJavadoc() override;
    void EndOfJavadoc() override;
    void NewJavadocLine() override;
    void StartOfPackage() override;
    void EndOfPackage() override;
    void StartOfImports() override;
    void EndOfImports() override;
    void StartOfImport() override;
    void EndOfImport() override;
    void StartOfAnnotation() override;
    void EndOfAnnotation() override;
    void StartOfAnnotationName() override;
    void EndOfAnnotationName() override;
    void StartOfClass(const wxString& classFile, uint16_t major, uint16_t minor) override;
    void EndOfClass() override;
    void StartOfExtends() override;
    void EndOfExtends() override;
    void StartOfImplements() override;
    void EndOfImplements() override;
    void StartOfField() override;
    void EndOfField() override;
    void StartOfMethod() override;
    void EndOfMethod() override;
    void StartOfThrows() override;
    void EndOfThrows() override;
    void StartOfBlock() override;
    void EndOfBlock() override;
    void StartOfSingleStatementBlock() override;
    void EndOfSingleStatementBlock() override;
    void Unindent() override;
    void Indent() override;
    void StartOfEnumValues() override;
    void EndOfEnumValues() override;
    void StartOfError() override;
    void EndOfError() override;
    void CollectPrintedLines(List<uint16_t>& lines) override;
    bool PlacesLines() const override { return linePlacement; }
    /// Places each statement on the editor line of its source line (on), or keeps the
    /// layout of the structural alignment alone (off, the default). Buffers created
    /// afterwards take the setting.
    void SetLinePlacement(bool on) { linePlacement = on; }
    void PrintLineMark(uint16_t line, bool floating) override;

    /// The recorded items, in printing order.
    PtrList<JavaSourceBufferBase>& GetItems() { return items; }
    uint32_t GetLastKind() const { return lastKind; }
    const wxString& GetIndentation() const { return indentation; }

    /// Escapes the characters between a literal's delimiters.
    static wxString EscapeStringLiteral(const wxString& quoted);

protected:
    SourceRecordingPrinter(bool plain, const wxString& indentation);

    /// Forgets the items, the indentation and the styles; lastKind stays.
    void ClearRecording();
    /// A buffer made between members goes on from what this printer printed last, so that a
    /// whole member written into it is spaced as if it had been printed here directly. One
    /// made after text (a body after its header) starts as a document does.
    void ContinueIn(SourceRecordingPrinter& buffer) const {
        if (lastKind != kText)
            buffer.lastKind = lastKind;
    }
    /// Back to the state of a new document.
    void ResetDocument();

    static const uint32_t kIndentUnitLength = 2;

    wxString indentation;                                                     ///< Grows and shrinks by "  "
    uint32_t lastKind = kDocumentStart;                                       ///< One PrinterLastKind bit
    JavaSourceStyleStack styleStack;                                          ///< Styles to return to
    int currentStyle = 0;                                                     ///< Style of Print
    PtrList<JavaSourceBufferBase> items;                                      ///< Owned, in printing order
    FailureLog failures; ///< Reported with the text recorded so far, until taken
    JavaSourceBufferBase* currentItem = nullptr;                              ///< The last item appended
    JavaSourceBufferStartSingleStatementCurlyBracketStack openOptionalBraces; ///< Not owned
    bool linePlacement = false;                                               ///< See SetLinePlacement

private:
    JavaSourceBufferBlock* CurrentBlock(uint16_t line);
    void AddText(uint16_t line, const wxString& text, int style, const wxString* linkTarget);
    void AddRawText(JavaSourceBufferBlock* block, const wxString& text, int style);
    void AppendItem(JavaSourceBufferBase* item);
    void BreakBeforeAppended(JavaSourceBufferBlock& block, uint16_t line);
    void BlankLine();
    void SetNewLinePending();
    void PushStyle(int style);
    void PopStyle();
    void IndentMore();
    void IndentLess();

    uint32_t openComments = 0; ///< Comments and javadocs started and not yet ended
    bool plain;                ///< Records text only: no styles, links or line marks
    /// The member the next text names (MarkNextMember), kept until that text is added.
    std::unique_ptr<VkLinkInfo> nextMember;
};
