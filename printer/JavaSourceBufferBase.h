// The layout items a source printer records: text blocks and the structural items (blank
// lines, braces, optional braces, indentation marks, keyword items, throws breaks) whose
// line breaks the alignment adjusts. The export family records the same items.
#pragma once

#include "printer/VkLinkInfo.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

/// Item kinds, in the order the layout code switches on them.
enum JavaSourceBufferKind : uint16_t {
    BlankLines = 0,
    ThrowsBreak = 1,
    TextBlock = 2,
    OpenBrace = 3,
    CloseBrace = 4,
    OpenOptionalBrace = 5,
    CloseOptionalBrace = 6,
    UnindentMark = 7,
    IndentMark = 8,
    DoKeyword = 9,
    TryKeyword = 10,
    WhileKeyword = 11,
};

/// One run of a text block's styles.
struct StyleRange {
    int32_t style;   ///< Editor style id, 0 to 31
    uint32_t length; ///< Length of the run in editor positions
};

/// Where the text printed for one source line ends inside a text block.
struct LineNumberInfo {
    uint16_t lineNumber; ///< Source line number
    uint32_t offset;     ///< Editor positions from the start of the block's text
};

/// Base of every layout item.
class JavaSourceBufferBase {
public:
    JavaSourceBufferBase(uint16_t kind, uint16_t firstLine) : kind(kind), firstLine(firstLine) {}
    virtual ~JavaSourceBufferBase() = default;
    JavaSourceBufferBase(const JavaSourceBufferBase&) = delete;
    JavaSourceBufferBase& operator=(const JavaSourceBufferBase&) = delete;

    /// Source line of the item's last line; only text blocks have one.
    virtual uint16_t GetLastLine() const { return firstLine; }

    uint16_t kind;      ///< One of JavaSourceBufferKind
    uint16_t firstLine; ///< First source line of the item's text; 0 for structural items
};

/// A structural item standing for an adjustable number of line breaks.
class JavaSourceBufferVariableSize : public JavaSourceBufferBase {
public:
    JavaSourceBufferVariableSize(uint16_t kind, uint16_t lineBreaks)
        : JavaSourceBufferBase(kind, 0), lineBreaks(lineBreaks) {}

    uint16_t lineBreaks;            ///< Line breaks the item stands for; alignment changes it
    uint16_t trailingBlankLine = 0; ///< 0 or 1: a blank line after a closing brace
    bool keepOnLine = false;    ///< The following else/catch/finally, ";" or ")" stays on the brace's line
    bool attachNext = false;    ///< The following ";" or ")" comes right after the brace
    uint16_t minLineBreaks = 0; ///< Fewest line breaks the alignment may leave
    List<uint16_t> lineMarks;     ///< Lines of code without text that ends at this item
    List<uint16_t> floatingMarks; ///< Lines whose code has no known place (see PrintLineMark)
};

/// Common part of the two braces of a single-statement body, printed only when needed.
class JavaSourceBufferSingleStatementCurlyBracket : public JavaSourceBufferVariableSize {
public:
    using JavaSourceBufferVariableSize::JavaSourceBufferVariableSize;

    /// Marks the pair as needed; true when that added a line break.
    virtual bool Need() = 0;

    bool needed = false;                                            ///< The braces must be printed
    JavaSourceBufferSingleStatementCurlyBracket* partner = nullptr; ///< The other brace (not owned)
};

/// The opening brace of a single-statement body.
class JavaSourceBufferStartSingleStatementCurlyBracket : public JavaSourceBufferSingleStatementCurlyBracket {
public:
    JavaSourceBufferStartSingleStatementCurlyBracket()
        : JavaSourceBufferSingleStatementCurlyBracket(OpenOptionalBrace, 1) {}
    bool Need() override;
};

/// The closing brace of a single-statement body.
class JavaSourceBufferEndSingleStatementCurlyBracket : public JavaSourceBufferSingleStatementCurlyBracket {
public:
    JavaSourceBufferEndSingleStatementCurlyBracket()
        : JavaSourceBufferSingleStatementCurlyBracket(CloseOptionalBrace, 1) {}
    bool Need() override;
};

/// A run of printed text with its styles, links and line marks.
class JavaSourceBufferBlock : public JavaSourceBufferBase {
public:
    JavaSourceBufferBlock(uint16_t line, const wxString& indentation);

    uint16_t GetLastLine() const override { return lastLine; }

    wxString text;                 ///< The block's text, line breaks and indentation included
    uint32_t textLength = 0;       ///< Length of text in editor positions
    List<StyleRange> styles;       ///< Style runs covering text from its start
    PtrList<VkLinkInfo> links;     ///< Links with starts relative to the block (owned)
    List<LineNumberInfo> marks;    ///< Line marks in printing order
    wxString indentation;          ///< Written after each line break inside the block
    uint16_t lastLine;             ///< Line of the last print into the block, 0 included
    uint16_t lastLabelledLine = 0; ///< Line of the last mark
    bool newLinePending = false;   ///< The next print starts a new line
    bool lineCommentOpen = false;  ///< The text ends inside a "//" comment
    uint16_t lineCount = 1;        ///< Text lines in the block
    List<uint16_t> floatingMarks;  ///< Lines whose code has no known place (see PrintLineMark)
};

/// The open optional braces, innermost last (not owned).
using JavaSourceBufferStartSingleStatementCurlyBracketStack =
    List<JavaSourceBufferStartSingleStatementCurlyBracket*>;

// The export printers record the very same items; they only leave styles, links and
// line marks empty.
using JarSourceBufferBase = JavaSourceBufferBase;
using JarSourceBufferVariableSize = JavaSourceBufferVariableSize;
using JarSourceBufferBlock = JavaSourceBufferBlock;
using JarSourceBufferStartSingleStatementCurlyBracket = JavaSourceBufferStartSingleStatementCurlyBracket;
using JarSourceBufferEndSingleStatementCurlyBracket = JavaSourceBufferEndSingleStatementCurlyBracket;
using JarSourceBufferStartSingleStatementCurlyBracketStack =
    JavaSourceBufferStartSingleStatementCurlyBracketStack;
