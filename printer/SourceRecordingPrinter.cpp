// Recording of printer calls into layout items, shared by the source and export printers.
#include "printer/SourceRecordingPrinter.h"

#include "printer/BufferPrinter.h"
#include "printer/EditorText.h"
#include "util/Exception.h"

namespace {

// Styles the printer chooses; the page defines their looks.
const int kStyleDefault = 0;
const int kStyleKeyword = 1;
const int kStylePseudoKeyword = 2;
const int kStyleFieldDeclaration = 3;
const int kStyleStaticField = 4;
const int kStyleStaticMethod = 5;
const int kStyleLiteral = 6;
const int kStyleTypeReference = 7;
const int kStyleAnnotation = 9;
const int kStyleComment = 11;
const int kStyleJavadoc = 12;
const int kStyleError = 13;

// Structural calls after which a comment, javadoc or annotation needs no blank line.
const uint32_t kNoBlankBeforeComment = 0x2A67;
const uint32_t kNoBlankBeforeClass = 0x2827;
const uint32_t kNoBlankBeforeField = 0x2927;
const uint32_t kNoBlankBeforeMethod = 0x2826;

const wxString kIndentUnit = wxS("  ");

bool IsOctalDigit(wxUniChar c) {
    return c >= '0' && c <= '7';
}

} // namespace

SourceRecordingPrinter::SourceRecordingPrinter(bool plain, const wxString& indentation)
    : indentation(indentation), styleStack(10), items(10), openOptionalBraces(10), plain(plain) {}

// Empties the item list, so currentItem has to be nulled with it or the next print would write
// into a block that is gone. lastKind keeps its value here; ResetDocument is the call that also
// puts it back to kDocumentStart.
void SourceRecordingPrinter::ClearRecording() {
    indentation.clear();
    styleStack.Clear();
    currentStyle = kStyleDefault;
    items.Clear();
    currentItem = nullptr;
    openOptionalBraces.Clear();
    openComments = 0;
}

void SourceRecordingPrinter::ResetDocument() {
    ClearRecording();
    lastKind = kDocumentStart;
}

void SourceRecordingPrinter::AppendItem(JavaSourceBufferBase* item) {
    items.Add(item);
    currentItem = item;
}

// Consecutive prints share one block as long as no structural item came between them. line and the
// present indentation count only when a block is created: an existing block keeps the indentation
// it was made with, so a later IndentMore does not reach it.
JavaSourceBufferBlock* SourceRecordingPrinter::CurrentBlock(uint16_t line) {
    if (currentItem != nullptr && currentItem->kind == TextBlock)
        return static_cast<JavaSourceBufferBlock*>(currentItem);
    JavaSourceBufferBlock* block = new JavaSourceBufferBlock(line, indentation);
    AppendItem(block);
    return block;
}

// Style runs hold lengths only and follow each other without gaps, so every piece of text added
// while styles are recorded must extend the last run or add one. An empty text adds no run. This
// method neither looks at a pending break nor counts lines; callers that put a newline into text
// answer for lineCount.
void SourceRecordingPrinter::AddRawText(JavaSourceBufferBlock* block, const wxString& text, int style) {
    uint32_t length = EditorText::Length(text);
    block->text += text;
    block->textLength += length;
    if (plain || length == 0)
        return;
    if (!block->styles.IsEmpty() && block->styles.GetLast().style == style)
        block->styles.GetLast().length += length;
    else
        block->styles.Add(StyleRange{style, length});
}

void SourceRecordingPrinter::AddText(uint16_t line, const wxString& text, int style,
                                     const wxString* linkTarget) {
    JavaSourceBufferBlock* block = CurrentBlock(line);

    // Line handling: the whitespace joins the block's last style run.
    uint16_t previous = block->lastLine;
    wxString whitespace;
    if (block->newLinePending) {
        if (line != 0 && previous != 0) {
            if (line == previous) {
                whitespace = wxS(" ");
            } else if (uint32_t(line) == uint32_t(previous) + 1) {
                whitespace = wxS("\n") + block->indentation;
                block->lineCount += 1;
            } else {
                whitespace = wxS("\n\n") + block->indentation;
                block->lineCount += 2;
            }
        } else {
            // With either line unknown no distance can be worked out, so the statement simply
            // starts on the next line.
            whitespace = wxS("\n") + block->indentation;
            block->lineCount += 1;
        }
        block->newLinePending = false;
    } else if (line != 0 && previous != 0 && previous < line) {
        // No statement ended but the source line rose, so the statement itself goes on over
        // several lines and its continuation is indented one unit deeper. A line lower than the
        // last one adds no break here.
        whitespace = wxS("\n") + block->indentation + kIndentUnit;
        block->lineCount += 1;
    }
    // Whatever follows a line comment on its line would be part of the comment.
    if (whitespace.StartsWith(wxS("\n"))) {
        block->lineCommentOpen = false;
    } else if (block->lineCommentOpen && openComments == 0) {
        // This also replaces the single space chosen above for two statements of the same source
        // line, since a space would leave the second one inside the comment. While openComments is
        // above 0 the "//" is only part of a longer comment's text, such as a web address, and
        // forces nothing.
        whitespace = wxS("\n") + block->indentation;
        block->lineCount += 1;
        block->lineCommentOpen = false;
    }
    if (!whitespace.empty()) {
        // The character count can stand for editor positions here because newlines and indentation
        // are one byte each in UTF-8. Text from outside has to go through EditorText::Length
        // instead.
        uint32_t length = uint32_t(whitespace.length());
        block->text += whitespace;
        block->textLength += length;
        if (!plain) {
            if (block->styles.IsEmpty())
                block->styles.Add(StyleRange{kStyleDefault, length});
            else
                block->styles.GetLast().length += length;
        }
    }

    // Taken after the whitespace, so that links cover the printed name and not the break or
    // indentation before it.
    uint32_t start = block->textLength;
    AddRawText(block, text, style);
    // String and character literals are printed on their own, so "//" in any other print
    // starts a comment that runs to the end of the line.
    if (style != kStyleLiteral && text.find(wxS("//")) != wxString::npos)
        block->lineCommentOpen = true;
    if (linkTarget != nullptr && !plain)
        block->links.Add(new VkLinkInfo(start, block->textLength - start, *linkTarget, 0));
    // The member announced by MarkNextMember gets its range from this print, and the block takes
    // over ownership. Whatever is left is dropped by the reset below, so a mark serves the very
    // next AddText only, even when that text is empty.
    if (nextMember && !plain && block->textLength > start) {
        nextMember->start = start;
        nextMember->length = block->textLength - start;
        block->links.Add(nextMember.release());
    }
    nextMember.reset();

    if (block->firstLine == 0)
        block->firstLine = line;
    block->lastLine = line;
    // A mark is made only when the line differs from the last labelled one, so prints on 10, 10,
    // 0, 10 leave one mark, and 10, 12, 10 leave three. The offset is the end of the new text,
    // which lies past any newline put before it.
    if (line != 0 && line != block->lastLabelledLine) {
        // The export family keeps the marks too: placing lines needs them, not only labels.
        block->marks.Add(LineNumberInfo{line, block->textLength});
        block->lastLabelledLine = line;
    }
}

void SourceRecordingPrinter::BlankLine() {
    AppendItem(new JavaSourceBufferVariableSize(BlankLines, 2));
}

// The break is a flag and is written only when more text arrives, so ending a statement and a
// field in a row still costs one break. If the current item is structural, an empty block is
// created to carry the flag.
void SourceRecordingPrinter::SetNewLinePending() {
    CurrentBlock(0)->newLinePending = true;
}

void SourceRecordingPrinter::PushStyle(int style) {
    styleStack.Add(currentStyle);
    currentStyle = style;
}

// A pop without a matching push falls back to the default style.
void SourceRecordingPrinter::PopStyle() {
    currentStyle = styleStack.IsEmpty() ? kStyleDefault : styleStack.RemoveAt(styleStack.GetCount() - 1);
}

void SourceRecordingPrinter::IndentMore() {
    indentation += kIndentUnit;
}

// The length test makes an unmatched call on an empty indentation harmless.
void SourceRecordingPrinter::IndentLess() {
    if (indentation.length() > 1)
        indentation.RemoveLast(kIndentUnitLength);
}

void SourceRecordingPrinter::BreakBeforeAppended(JavaSourceBufferBlock& block, uint16_t line) {
    // The buffer's text starts where the next print would: a statement ended here, or a
    // line comment, puts it on a line of its own, as the print would have been.
    if (!block.newLinePending && (!block.lineCommentOpen || openComments > 0))
        return;
    bool twoLines = block.newLinePending && !block.lineCommentOpen && line != 0 && block.lastLine != 0 &&
                    uint32_t(line) > uint32_t(block.lastLine) + 1;
    bool sameLine = block.newLinePending && !block.lineCommentOpen && line != 0 && line == block.lastLine;
    wxString whitespace =
        sameLine ? wxString(wxS(" ")) : (twoLines ? wxS("\n\n") : wxS("\n")) + block.indentation;
    if (!sameLine)
        block.lineCount += twoLines ? 2 : 1;
    block.text += whitespace;
    block.textLength += uint32_t(whitespace.length());
    if (!plain) {
        if (block.styles.IsEmpty())
            block.styles.Add(StyleRange{kStyleDefault, uint32_t(whitespace.length())});
        else
            block.styles.GetLast().length += uint32_t(whitespace.length());
    }
    block.newLinePending = false;
    block.lineCommentOpen = false;
}

// Moves everything recorded in the buffer to the end of this recording: failures, items, open
// optional braces and the last kind. When text meets text at the seam, the two blocks are melted
// into one; the other items change owner unchanged. The buffer object stays with the caller, with
// no items left in it.
void SourceRecordingPrinter::AppendBuffer(BufferPrinter* buffer) {
    if (buffer == nullptr)
        return;
    SourceRecordingPrinter* other = dynamic_cast<SourceRecordingPrinter*>(buffer);
    if (other == nullptr)
        throw new Exception(
            wxS("SourceRecordingPrinter::AppendBuffer: The buffer belongs to another printer."));
    // Appending a printer to itself could merge a block into itself and then delete it.
    if (other == this)
        return;
    failures.MoveAllFrom(other->failures);

    PtrList<JavaSourceBufferBase>& source = other->items;
    uint32_t count = source.GetCount();
    uint32_t first = 0;
    if (count > 0 && currentItem != nullptr && currentItem->kind == TextBlock &&
        source[0]->kind == TextBlock) {
        JavaSourceBufferBlock* block = static_cast<JavaSourceBufferBlock*>(currentItem);
        JavaSourceBufferBlock* merged = static_cast<JavaSourceBufferBlock*>(source[0]);
        if (!merged->text.empty())
            BreakBeforeAppended(*block, merged->firstLine);
        // Must be read after BreakBeforeAppended, as the break moves the merged text too. If the
        // block is 40 long and the break adds 5, a mark at offset 12 of the buffer ends up at 57.
        uint32_t shift = block->textLength;
        block->text += merged->text;
        block->textLength += merged->textLength;
        // Runs are lengths, not positions, so they are appended without the shift that marks and
        // links need.
        for (const StyleRange& range : merged->styles)
            block->styles.Add(range);
        for (const LineNumberInfo& mark : merged->marks)
            block->marks.Add(LineNumberInfo{mark.lineNumber, mark.offset + shift});
        for (VkLinkInfo* link : merged->links) {
            link->start += shift;
            block->links.Add(link);
        }
        while (!merged->links.IsEmpty())
            merged->links.RemoveAt(merged->links.GetCount() - 1); // now owned by block
        if (block->firstLine == 0)
            block->firstLine = merged->firstLine;
        // From here the block takes on the buffer's end state, so the next print judges its
        // distance and its break from the last text of the buffer.
        block->lastLine = merged->lastLine;
        if (merged->lastLabelledLine != 0)
            block->lastLabelledLine = merged->lastLabelledLine;
        block->newLinePending = merged->newLinePending;
        block->lineCommentOpen = merged->lineCommentOpen;
        // The first line of the merged text continues the line the block stands on, so it must not
        // count twice: 3 lines and 4 lines make 6. Newlines added at the seam were already counted
        // by BreakBeforeAppended.
        block->lineCount += merged->lineCount - 1;
        for (uint16_t line : merged->floatingMarks)
            block->floatingMarks.Add(line);
        delete merged;
        // The slot must not keep the address of the deleted block while the list is emptied below.
        source.Set(0, nullptr);
        first = 1;
    }
    // Items are added one by one so the list grows by its usual steps; moving whole ranges
    // would resize it to fit on every method body.
    for (uint32_t i = first; i < count; ++i)
        AppendItem(source[i]);
    while (!source.IsEmpty())
        source.RemoveAt(source.GetCount() - 1); // now owned by this printer
    // The item it pointed to belongs to this printer now; a later print into the buffer must start
    // a block of its own.
    other->currentItem = nullptr;
    // Braces left open in the buffer are closed here, where their items now live.
    for (JavaSourceBufferStartSingleStatementCurlyBracket* open : other->openOptionalBraces)
        openOptionalBraces.Add(open);
    other->openOptionalBraces.Clear();
    lastKind = other->lastKind;
}

// A semicolon, closing parenthesis or comma right after a block's closing brace belongs to the
// expression that holds the block, so the brace is told to keep it on its line. Only these exact
// strings match: a print of ");" in one piece does not. The brace has to be changed before
// AddText, which makes a new block the current item.
void SourceRecordingPrinter::Print(uint16_t line, const wxString& text) {
    if (lastKind == kEndOfBlock && currentItem != nullptr && currentItem->kind == CloseBrace &&
        (text == wxS(";") || text == wxS(")") || text == wxS(",") || text == wxS(", "))) {
        JavaSourceBufferVariableSize* brace = static_cast<JavaSourceBufferVariableSize*>(currentItem);
        brace->lineBreaks = 1;
        brace->keepOnLine = true;
        brace->attachNext = true;
    }
    AddText(line, text, currentStyle, nullptr);
    lastKind = kText;
}

// A null pointer prints nothing and leaves lastKind alone. A length of 0 or less prints an empty
// text, which still writes a pending break and counts as text.
void SourceRecordingPrinter::PrintBuffer(uint16_t line, const wchar_t* chars, int length) {
    if (chars == nullptr)
        return;
    Print(line, wxString(chars, length > 0 ? size_t(length) : 0));
}

void SourceRecordingPrinter::PrintString(uint16_t line, const wchar_t* chars) {
    if (chars == nullptr)
        return;
    Print(line, wxString(chars));
}

// "do", "try" and a "while" without a line become layout items of their own, and the text after
// them opens a new block; a line given for "do" or "try" is not recorded. The other keywords are
// ordinary text, and "else", "catch" and "finally" first ask the closing brace before them to stay
// on their line.
void SourceRecordingPrinter::PrintKeyword(uint16_t line, const wxString& keyword) {
    if (keyword == wxS("do") || keyword == wxS("try")) {
        AppendItem(new JavaSourceBufferVariableSize(keyword == wxS("do") ? DoKeyword : TryKeyword, 1));
    } else if (keyword == wxS("while") && line == 0) {
        AppendItem(new JavaSourceBufferVariableSize(WhileKeyword, 1));
    } else {
        if ((keyword == wxS("else") || keyword == wxS("catch") || keyword == wxS("finally")) &&
            currentItem != nullptr &&
            (currentItem->kind == CloseBrace || currentItem->kind == CloseOptionalBrace))
            static_cast<JavaSourceBufferVariableSize*>(currentItem)->keepOnLine = true;
        AddText(line, keyword, kStyleKeyword, nullptr);
    }
    lastKind = kText;
}

void SourceRecordingPrinter::PrintPseudoKeyword(uint16_t line, const wxString& text) {
    AddText(line, text, kStylePseudoKeyword, nullptr);
    lastKind = kText;
}

void SourceRecordingPrinter::PrintFieldDeclarationName(uint16_t line, const wxString& text) {
    AddText(line, text, kStyleFieldDeclaration, nullptr);
    lastKind = kText;
}

void SourceRecordingPrinter::PrintStaticFieldName(uint16_t line, const wxString& text) {
    AddText(line, text, kStyleStaticField, nullptr);
    lastKind = kText;
}

void SourceRecordingPrinter::PrintStaticMethodName(uint16_t line, const wxString& text) {
    AddText(line, text, kStyleStaticMethod, nullptr);
    lastKind = kText;
}

void SourceRecordingPrinter::PrintNumber(uint16_t line, const wxString& text) {
    AddText(line, text, kStyleLiteral, nullptr);
    lastKind = kText;
}

void SourceRecordingPrinter::PrintNumberChar(uint16_t line, wchar_t c) {
    AddText(line, wxString(c, 1), kStyleLiteral, nullptr);
    lastKind = kText;
}

namespace {

// Characters a literal shows as Unicode escapes: delete and the C1 controls, unpaired
// surrogates (which UTF-8 cannot carry), the invisible format characters (zero-width marks,
// the line and paragraph separators, bidirectional embeddings and isolates, which make text
// read differently from what it holds), private-use characters and the noncharacters.
// None of them is a line terminator or a delimiter.
bool IsInvisibleInLiteral(uint32_t c) {
    return c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xD800 && c <= 0xF8FF) ||
           c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF);
}

} // namespace

// Expects the raw characters between two delimiters and leaves the first and last character as
// they are. Escaping is not repeatable: a second pass would double the backslashes of the first.
// Anything shorter than two characters comes back unchanged.
wxString SourceRecordingPrinter::EscapeStringLiteral(const wxString& quoted) {
    size_t length = quoted.length();
    if (length < 2)
        return quoted;
    wxUniChar delimiter = quoted[0];
    wxString result;
    result.reserve(length + 8);
    result += delimiter;
    for (size_t i = 1; i + 1 < length; ++i) {
        wxUniChar c = quoted[i];
        switch (static_cast<uint32_t>(c.GetValue())) {
        case '\b':
            result += wxS("\\b");
            break;
        case '\t':
            result += wxS("\\t");
            break;
        case '\n':
            result += wxS("\\n");
            break;
        case '\f':
            result += wxS("\\f");
            break;
        case '\r':
            result += wxS("\\r");
            break;
        case '"':
            // Only the quote that would end the literal needs a backslash, so an apostrophe stays
            // bare in a string and a double quote stays bare in a character literal.
            result += delimiter == '"' ? wxS("\\\"") : wxS("\"");
            break;
        case '\'':
            result += delimiter == '\'' ? wxS("\\'") : wxS("'");
            break;
        case '\\':
            result += wxS("\\\\");
            break;
        default:
            if (c.GetValue() < 32) {
                // An octal escape takes up to three digits, so a following digit would be
                // read as part of it: pad to three digits then.
                bool digitFollows = i + 2 < length && IsOctalDigit(quoted[i + 1]);
                // Character 1 followed by the digit 7 becomes \0017; without the padding it would
                // be \17, which reads as the single character 15. The bound on i keeps the closing
                // delimiter out of the test.
                result += digitFollows ? wxString::Format(wxS("\\%03o"), unsigned(c.GetValue()))
                                       : wxString::Format(wxS("\\%o"), unsigned(c.GetValue()));
            } else if (IsInvisibleInLiteral(c.GetValue())) {
                result += wxString::Format(wxS("\\u%04X"), unsigned(c.GetValue()));
            } else {
                result += c;
            }
        }
    }
    result += quoted[length - 1];
    return result;
}

// The literal style matters beyond its looks: AddText does not search such text for "//", so a
// string holding a web address does not force a line break after it.
void SourceRecordingPrinter::PrintStringLiteral(uint16_t line, const wxString& quoted) {
    if (!quoted.empty())
        AddText(line, EscapeStringLiteral(quoted), kStyleLiteral, nullptr);
    lastKind = kText;
}

// Becomes a link only in default or annotation style. Inside comments, javadoc and errors the name
// keeps the surrounding style and gets no link.
void SourceRecordingPrinter::PrintTypeReference(uint16_t line, const wxString& text, const wxString& target) {
    if (!plain && (currentStyle == kStyleDefault || currentStyle == kStyleAnnotation))
        AddText(line, text, currentStyle == kStyleDefault ? kStyleTypeReference : kStyleAnnotation, &target);
    else
        AddText(line, text, currentStyle, nullptr);
    lastKind = kText;
}

// Range 0, 0 is filled in by the next AddText, so this must be called directly before the member's
// name is printed. A second call before that replaces the first.
void SourceRecordingPrinter::MarkNextMember(uint8_t kind, const wxString& target, const wxString& name,
                                            const wxString& descriptor) {
    if (plain)
        return;
    nextMember.reset(new VkLinkInfo(0, 0, target));
    nextMember->kind = static_cast<VkLinkInfo::Kind>(kind);
    nextMember->memberName = name;
    nextMember->memberDescriptor = descriptor;
}

// After a closing brace or another structural call no break is asked for, since that item brings
// its own line breaks.
void SourceRecordingPrinter::EndOfStatement() {
    if (lastKind == kText)
        SetNewLinePending();
}

// Comments and javadoc both count in openComments, which keeps a "//" inside them from being taken
// for a line comment. Start and end must pair up, for the style stack as well as for the count.
void SourceRecordingPrinter::StartOfComment() {
    if ((lastKind & kNoBlankBeforeComment) == 0)
        BlankLine();
    PushStyle(kStyleComment);
    ++openComments;
}

void SourceRecordingPrinter::EndOfComment() {
    SetNewLinePending();
    PopStyle();
    if (openComments > 0)
        --openComments;
    lastKind = kEndOfComment;
}

void SourceRecordingPrinter::NewCommentLine() {
    SetNewLinePending();
}

void SourceRecordingPrinter::StartOfJavadoc() {
    if ((lastKind & kNoBlankBeforeComment) == 0)
        BlankLine();
    PushStyle(kStyleJavadoc);
    ++openComments;
}

void SourceRecordingPrinter::EndOfJavadoc() {
    SetNewLinePending();
    PopStyle();
    if (openComments > 0)
        --openComments;
    lastKind = kEndOfJavadoc;
}

void SourceRecordingPrinter::NewJavadocLine() {
    SetNewLinePending();
}

void SourceRecordingPrinter::StartOfPackage() {}

void SourceRecordingPrinter::EndOfPackage() {
    lastKind = kEndOfPackage;
}

void SourceRecordingPrinter::StartOfImports() {
    if (lastKind != kDocumentStart)
        BlankLine();
}

void SourceRecordingPrinter::EndOfImports() {
    lastKind = kEndOfImports;
}

void SourceRecordingPrinter::StartOfImport() {}

void SourceRecordingPrinter::EndOfImport() {}

void SourceRecordingPrinter::StartOfAnnotation() {
    if ((lastKind & kNoBlankBeforeComment) == 0)
        BlankLine();
}

void SourceRecordingPrinter::EndOfAnnotation() {
    lastKind = kEndOfAnnotation;
    SetNewLinePending();
}

void SourceRecordingPrinter::StartOfAnnotationName() {
    PushStyle(kStyleAnnotation);
}

void SourceRecordingPrinter::EndOfAnnotationName() {
    PopStyle();
}

void SourceRecordingPrinter::StartOfClass(const wxString&, uint16_t, uint16_t) {
    if ((lastKind & kNoBlankBeforeClass) == 0)
        BlankLine();
    lastKind = kStartOfClass;
}

void SourceRecordingPrinter::EndOfClass() {}

void SourceRecordingPrinter::StartOfExtends() {
    Print(0, wxS(" "));
}

void SourceRecordingPrinter::EndOfExtends() {}

void SourceRecordingPrinter::StartOfImplements() {
    // The break belongs to the block's text: the block keeps its line count. Placed lines
    // keep the header on one line, the line its label stands for.
    JavaSourceBufferBlock* block = CurrentBlock(0);
    AddRawText(block, linePlacement ? wxString(wxS(" ")) : wxS("\n") + kIndentUnit, currentStyle);
    block->lineCommentOpen = false;
}

void SourceRecordingPrinter::EndOfImplements() {}

void SourceRecordingPrinter::StartOfField() {
    if ((lastKind & kNoBlankBeforeField) == 0)
        BlankLine();
    lastKind = kStartOfField;
}

void SourceRecordingPrinter::EndOfField() {
    SetNewLinePending();
    lastKind = kEndOfField;
}

void SourceRecordingPrinter::StartOfMethod() {
    if ((lastKind & kNoBlankBeforeMethod) == 0)
        BlankLine();
    lastKind = kStartOfMethod;
}

// A method without a body ends in text and needs the break, while one with a body has just closed
// its brace. lastKind is left as it is, so the next member decides about its blank line from how
// this method ended.
void SourceRecordingPrinter::EndOfMethod() {
    if ((lastKind & (kEndOfBlock | kEndOfSingleStatementBlock)) == 0)
        SetNewLinePending();
}

void SourceRecordingPrinter::StartOfThrows() {
    AppendItem(new JavaSourceBufferVariableSize(ThrowsBreak, 1));
}

void SourceRecordingPrinter::EndOfThrows() {}

// Indentation changes only what is created afterwards: text after this brace gets a new block one
// unit deeper, and EndOfBlock takes the unit away again for the text behind the closing brace.
void SourceRecordingPrinter::StartOfBlock() {
    AppendItem(new JavaSourceBufferVariableSize(OpenBrace, 2));
    IndentMore();
    lastKind = kStartOfBlock;
}

void SourceRecordingPrinter::EndOfBlock() {
    AppendItem(new JavaSourceBufferVariableSize(CloseBrace, 2));
    IndentLess();
    lastKind = kEndOfBlock;
}

// The item is also kept on a stack until its end arrives, which may happen in another printer:
// AppendBuffer hands braces still open to the receiving one.
void SourceRecordingPrinter::StartOfSingleStatementBlock() {
    JavaSourceBufferStartSingleStatementCurlyBracket* open =
        new JavaSourceBufferStartSingleStatementCurlyBracket();
    AppendItem(open);
    openOptionalBraces.Add(open);
    IndentMore();
    lastKind = kStartOfSingleStatementBlock;
}

void SourceRecordingPrinter::EndOfSingleStatementBlock() {
    JavaSourceBufferEndSingleStatementCurlyBracket* close =
        new JavaSourceBufferEndSingleStatementCurlyBracket();
    AppendItem(close);
    // An unbalanced end has no partner and is laid out on its own.
    if (!openOptionalBraces.IsEmpty()) {
        // The innermost open brace is closed first. Both ends get a pointer to each other, so each
        // can be laid out knowing its partner.
        JavaSourceBufferStartSingleStatementCurlyBracket* open =
            openOptionalBraces.RemoveAt(openOptionalBraces.GetCount() - 1);
        if (open->partner != close) {
            open->partner = close;
            close->partner = open;
        }
    }
    IndentLess();
    lastKind = kEndOfSingleStatementBlock;
}

// The mark goes into the list without becoming currentItem. A text block that was current
// therefore stays current, and further text joins it, ahead of the mark; its new indentation
// applies to breaks written from now on, not to text already there.
void SourceRecordingPrinter::Unindent() {
    items.Add(new JavaSourceBufferVariableSize(UnindentMark, 1));
    IndentLess();
    CurrentBlock(0)->indentation = indentation;
}

// Works like Unindent in the other direction, but also asks for a break, so the next text starts
// on a new line at the deeper indentation.
void SourceRecordingPrinter::Indent() {
    items.Add(new JavaSourceBufferVariableSize(IndentMark, 1));
    IndentMore();
    JavaSourceBufferBlock* block = CurrentBlock(0);
    block->indentation = indentation;
    block->newLinePending = true;
}

void SourceRecordingPrinter::StartOfEnumValues() {}

void SourceRecordingPrinter::EndOfEnumValues() {
    SetNewLinePending();
    lastKind = kEndOfEnumValues;
}

void SourceRecordingPrinter::StartOfError() {
    PushStyle(kStyleError);
}

void SourceRecordingPrinter::EndOfError() {
    PopStyle();
}

// Lines come in item order and can repeat. Floating marks, and marks held by structural items, are
// not included.
void SourceRecordingPrinter::CollectPrintedLines(List<uint16_t>& lines) {
    for (JavaSourceBufferBase* item : items) {
        if (item == nullptr || item->kind != TextBlock)
            continue;
        for (const LineNumberInfo& mark : static_cast<JavaSourceBufferBlock*>(item)->marks)
            lines.Add(mark.lineNumber);
    }
}

void SourceRecordingPrinter::PrintLineMark(uint16_t line, bool floating) {
    if (line == 0 || currentItem == nullptr)
        return;
    if (currentItem->kind == TextBlock) {
        JavaSourceBufferBlock* block = static_cast<JavaSourceBufferBlock*>(currentItem);
        if (floating)
            block->floatingMarks.Add(line);
        else
            block->marks.Add(LineNumberInfo{line, block->textLength});
        return;
    }
    // The cast relies on every item that is not a text block being a JavaSourceBufferVariableSize,
    // so a new kind of item has to derive from it.
    JavaSourceBufferVariableSize* item = static_cast<JavaSourceBufferVariableSize*>(currentItem);
    (floating ? item->floatingMarks : item->lineMarks).Add(line);
}
