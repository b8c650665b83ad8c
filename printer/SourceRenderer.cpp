// Rendering of layout items: whitespace, braces, keyword items and text blocks.
#include "printer/SourceRenderer.h"

#include "printer/EditorText.h"
#include "printer/LineAlignment.h"

#include <algorithm>
#include <cstring>

namespace {

const int kStyleKeyword = 1;

/// Collects the text of a rendering and hands it to the target in one piece per text
/// block, keeping track of the absolute editor position.
class RenderOutput {
public:
    RenderOutput(RenderTarget& target) : target(target), bytes(4096), flushed(target.GetLength()) {}

    void Add(const char* text) { bytes.AddAll(text, uint32_t(std::strlen(text))); }
    void Add(const wxString& text) { EditorText::AppendUtf8(text, bytes); }
    // The indentation holds spaces only; a deep nest repeats long runs of it on every line, so
    // the run is added as bytes rather than converted character by character.
    void LineBreak(const wxString& indentation) {
        bytes.Add('\n');
        bytes.AddRepeated(' ', uint32_t(indentation.length()));
    }
    /// Editor position of the next byte.
    uint32_t Position() const { return flushed + bytes.GetCount(); }
    void Flush() {
        if (bytes.IsEmpty())
            return;
        target.AppendText(bytes.begin(), bytes.GetCount());
        flushed += bytes.GetCount();
        bytes.Clear();
    }

    RenderTarget& target;

private:
    List<char> bytes; ///< Not yet appended to the target
    uint32_t flushed; ///< Editor positions already appended
};

/// Keeps a whole rendering in memory, so that its lines can be placed before the real
/// target sees them.
class MemoryTarget : public RenderTarget {
public:
    struct Span {
        uint32_t start;
        uint32_t length;
        int style;
    };
    struct Label {
        uint32_t position;
        uint32_t order; ///< Order of the call, which breaks ties of position
        uint16_t sourceLine;
        uint32_t line = 0; ///< Rendered line holding position
    };

    MemoryTarget() : text(4096), spans(256), labels(256), floating(16) {}

    uint32_t GetLength() override { return text.GetCount(); }
    void AppendText(const char* utf8, uint32_t length) override { text.AddAll(utf8, length); }
    void SetStyle(uint32_t start, uint32_t length, int style) override {
        spans.Add(Span{start, length, style});
    }
    void LabelLine(uint16_t sourceLine, uint32_t position) override {
        if (sourceLine != 0)
            labels.Add(Label{position, labels.GetCount(), sourceLine});
    }
    void SetLineNumberMargin(const wxString&) override {}
    void Finish() override {}

    List<char> text;
    List<Span> spans;
    List<Label> labels;
    List<Label> floating; ///< Marks of code without a known place, at the end of their body
};

void Shrink(wxString& indentation) {
    if (indentation.length() >= 2)
        indentation.RemoveLast(2);
    else
        indentation.clear();
}

void OpeningBrace(RenderOutput& out, uint16_t lineBreaks, const wxString& indentation, bool& lineOpen) {
    if (lineBreaks == 0) {
        out.Add(" { ");
        lineOpen = false;
    } else if (lineBreaks == 1) {
        out.Add(" {");
        lineOpen = true;
    } else {
        out.LineBreak(indentation);
        out.Add("{");
        lineOpen = true;
    }
}

void ClosingBrace(RenderOutput& out, const JavaSourceBufferVariableSize& brace, const wxString& indentation,
                  bool& lineOpen) {
    if (brace.lineBreaks == 0) {
        out.Add(" } ");
        lineOpen = false;
    } else if (brace.lineBreaks == 1 && brace.attachNext) {
        out.LineBreak(indentation);
        out.Add("}");
        lineOpen = false;
    } else if (brace.lineBreaks == 1 && brace.keepOnLine) {
        out.LineBreak(indentation);
        out.Add("} ");
        lineOpen = false;
    } else if (brace.lineBreaks == 1) {
        out.Add(" }");
        lineOpen = true;
    } else {
        out.LineBreak(indentation);
        out.Add("}");
        lineOpen = true;
    }
}

void TrailingBlankLine(RenderOutput& out, const JavaSourceBufferVariableSize& brace) {
    if (brace.keepOnLine)
        return;
    for (uint16_t i = 0; i < brace.trailingBlankLine; ++i)
        out.Add("\n");
}

/// The line marks of code without text that ends at an item, placed on the line the output
/// has reached; only line placement knows what to do with them.
void ItemMarks(RenderOutput& out, const List<uint16_t>& fixed, const List<uint16_t>& floating,
               MemoryTarget* memory) {
    if (memory == nullptr || (fixed.IsEmpty() && floating.IsEmpty()))
        return;
    out.Flush();
    uint32_t position = out.Position() > 0 ? out.Position() - 1 : 0;
    while (position > 0 && memory->text[position] == '\n' && memory->text[position - 1] != '\n')
        --position;
    for (uint16_t line : fixed)
        memory->LabelLine(line, position);
    for (uint16_t line : floating)
        memory->floating.Add(MemoryTarget::Label{position, memory->floating.GetCount(), line});
}

void Block(RenderOutput& out, JavaSourceBufferBlock& block, PtrList<VkLinkInfo>* links, MemoryTarget* memory) {
    uint32_t start = out.Position();
    out.Add(block.text);
    out.Flush();
    if (links != nullptr) {
        while (!block.links.IsEmpty()) {
            VkLinkInfo* link = block.links.RemoveAt(block.links.GetCount() - 1);
            link->start += start;
            links->Add(link);
        }
    }
    for (uint32_t i = block.marks.GetCount(); i > 0; --i) {
        const LineNumberInfo& mark = block.marks[i - 1];
        out.target.LabelLine(mark.lineNumber, start + mark.offset);
    }
    if (block.lastLine != 0)
        out.target.LabelLine(block.lastLine, out.Position());
    uint32_t position = start;
    for (const StyleRange& range : block.styles) {
        out.target.SetStyle(position, range.length, range.style);
        position += range.length;
    }
    ItemMarks(out, List<uint16_t>(), block.floatingMarks, memory);
}


/// Where a rendered line went: its text from copyFrom on starts at newStart.
struct LineCopy {
    uint32_t start;     ///< First byte of the rendered line
    uint32_t end;       ///< Its line break, or the end of the text
    uint32_t copyFrom;  ///< First byte copied: the start, or the first non-blank when joined
    uint32_t newStart;  ///< Where copyFrom landed in the placed text
    bool dropped;       ///< A blank line left out
};

/// Which rendered lines end inside a "//" comment, through strings, characters and block
/// comments that may hold the two characters as well.
/// The first position from i on (up to end) that is not a space; indentation is most of the
/// text of a deep nest, so it is skipped eight bytes at a time.
uint32_t SkipSpaces(const char* text, uint32_t i, uint32_t end) {
    constexpr uint64_t kSpaces = 0x2020202020202020ull;
    while (end - i >= 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (word != kSpaces)
            break;
        i += 8;
    }
    while (i < end && text[i] == ' ')
        ++i;
    return i;
}

void FindLineComments(const List<char>& text, const List<LineCopy>& lines, List<PlacedLine>& placed) {
    enum { kCode, kString, kChar, kBlockComment } state = kCode;
    for (uint32_t l = 0; l < lines.GetCount(); ++l) {
        uint32_t end = lines[l].end;
        if (state == kString || state == kChar)
            state = kCode;
        for (uint32_t i = lines[l].start; i < end; ++i) {
            if (state == kCode)
                i = SkipSpaces(text.begin(), i, end);
            if (i >= end)
                break;
            char c = text[i];
            char next = i + 1 < end ? text[i + 1] : 0;
            if (state == kCode) {
                if (c == '/' && next == '/') {
                    placed[l].lineComment = true;
                    break;
                }
                if (c == '/' && next == '*') {
                    state = kBlockComment;
                    ++i;
                } else if (c == '"') {
                    state = kString;
                } else if (c == '\'') {
                    state = kChar;
                }
            } else if (state == kBlockComment) {
                if (c == '*' && next == '/') {
                    state = kCode;
                    ++i;
                }
            } else if (c == '\\') {
                ++i;
            } else if ((state == kString && c == '"') || (state == kChar && c == '\'')) {
                state = kCode;
            }
        }
    }
}

/// Labels for code whose place is not known (lines the writers printed nothing with, such
/// as a declaration without its line, or a jump at a closing brace): from the end of the
/// body, the closest unlabelled line (but an opening brace alone) before the lines labelled
/// above the line, when one lies after the lines labelled below it; otherwise the first line
/// labelled above it, or the end of the body itself.
/// Higher lines first, so that two unplaced lines in a row take two lines in order.
void PlaceFloatingMarks(MemoryTarget& memory, const List<LineCopy>& lines,
                        const List<uint32_t>& starts, List<PlacedLine>& placed) {
    List<MemoryTarget::Label>& floating = memory.floating;
    std::stable_sort(floating.begin(), floating.end(), [](const MemoryTarget::Label& a, const MemoryTarget::Label& b) {
        return a.sourceLine > b.sourceLine;
    });
    const uint32_t kSearchLimit = 20000; // lines looked at for one mark
    // A line printed anywhere in the document (a static initialiser's value written in its
    // field's declaration) has its place already.
    List<uint16_t> printed(memory.labels.GetCount());
    for (const MemoryTarget::Label& label : memory.labels)
        printed.Add(label.sourceLine);
    std::sort(printed.begin(), printed.end());
    for (const MemoryTarget::Label& mark : floating) {
        if (std::binary_search(printed.begin(), printed.end(), mark.sourceLine))
            continue;
        uint32_t at = uint32_t(std::upper_bound(starts.begin(), starts.end(), mark.position) - starts.begin()) - 1;
        uint32_t best = at;
        bool haveUnlabelled = false;
        bool known = false;
        uint32_t unlabelled = 0;
        for (uint32_t j = at; j > 0 && at - j < kSearchLimit;) {
            --j;
            uint16_t label = placed[j].label;
            if (label != 0) {
                if (label == mark.sourceLine)
                    known = true;
                if (label <= mark.sourceLine)
                    break;
                best = j;
                haveUnlabelled = false;
            } else if (placed[j].blank) {
                if (haveUnlabelled)
                    break;
            } else if (!haveUnlabelled && !placed[j].braceOnly) {
                unlabelled = j;
                haveUnlabelled = true;
            }
        }
        if (known)
            continue;
        uint32_t line = haveUnlabelled ? unlabelled : best;
        if (placed[line].label == 0)
            placed[line].label = mark.sourceLine;
        memory.labels.Add(MemoryTarget::Label{lines[line].end, 0xFFFFFFFFu, mark.sourceLine, line});
    }
}

/// Line placement of a whole rendering held in memory, written into target.
void PlaceAndWrite(MemoryTarget& memory, RenderTarget& target, PtrList<VkLinkInfo>& links,
                   PtrList<VkLinkInfo>* finalLinks) {
    const List<char>& text = memory.text;
    uint32_t length = text.GetCount();
    List<LineCopy> lines(256);
    List<uint32_t> starts(256);
    for (uint32_t start = 0;;) {
        const void* lineEnd = start < length ? std::memchr(text.begin() + start, '\n', length - start) : nullptr;
        uint32_t end = lineEnd == nullptr ? length : uint32_t(static_cast<const char*>(lineEnd) - text.begin());
        lines.Add(LineCopy{start, end, start, 0, false});
        starts.Add(start);
        if (end >= length)
            break;
        start = end + 1;
    }
    List<PlacedLine> placed(lines.GetCount());
    for (const LineCopy& line : lines) {
        PlacedLine entry;
        uint32_t first = SkipSpaces(text.begin(), line.start, line.end);
        uint32_t last = line.end;
        while (last > first && text[last - 1] == ' ')
            --last;
        entry.blank = first == line.end;
        entry.closesBlock = !entry.blank && text[first] == '}';
        entry.opensBlock = !entry.blank && text[last - 1] == '{';
        entry.braceOnly = last == first + 1 && text[first] == '{';
        placed.Add(entry);
    }
    FindLineComments(text, lines, placed);

    // Labels in the order their code stands on each line; the first of a line is its label.
    List<MemoryTarget::Label>& labels = memory.labels;
    for (MemoryTarget::Label& label : labels)
        label.line = uint32_t(std::upper_bound(starts.begin(), starts.end(), label.position) - starts.begin()) - 1;
    std::sort(labels.begin(), labels.end(), [](const MemoryTarget::Label& a, const MemoryTarget::Label& b) {
        if (a.line != b.line)
            return a.line < b.line;
        if (a.position != b.position)
            return a.position < b.position;
        return a.order < b.order;
    });
    for (const MemoryTarget::Label& label : labels)
        if (placed[label.line].label == 0)
            placed[label.line].label = label.sourceLine;
    PlaceFloatingMarks(memory, lines, starts, placed);
    std::stable_sort(labels.begin(), labels.end(), [](const MemoryTarget::Label& a, const MemoryTarget::Label& b) {
        return a.line < b.line;
    });

    LineAlignment::PlaceLines(placed);

    List<char> out(length + 1024);
    bool started = false;
    uint32_t current = 0;
    for (uint32_t l = 0; l < lines.GetCount(); ++l) {
        LineCopy& line = lines[l];
        uint32_t editorLine = placed[l].editorLine;
        if (editorLine == LineAlignment::kDroppedLine) {
            line.dropped = true;
            line.newStart = out.GetCount();
            continue;
        }
        if (started && editorLine <= current) {
            uint32_t first = SkipSpaces(text.begin(), line.start, line.end);
            if (first < line.end)
                out.Add(' ');
            line.copyFrom = first;
        } else {
            for (uint32_t k = started ? current : 0; k < editorLine; ++k)
                out.Add('\n');
            current = editorLine;
        }
        started = true;
        line.newStart = out.GetCount();
        out.AddAll(text.begin() + line.copyFrom, line.end - line.copyFrom);
    }
    auto map = [&](uint32_t position) -> uint32_t {
        uint32_t l = uint32_t(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
        const LineCopy& line = lines[l];
        if (line.dropped || position < line.copyFrom)
            return line.newStart;
        return line.newStart + std::min(position, line.end) - line.copyFrom;
    };

    uint32_t base = target.GetLength();
    target.AppendText(out.begin(), out.GetCount());

    if (!memory.spans.IsEmpty()) {
        List<unsigned char> oldStyles(length);
        oldStyles.AddRepeated(0, length);
        for (const MemoryTarget::Span& span : memory.spans)
            for (uint32_t i = span.start; i < span.start + span.length && i < length; ++i)
                oldStyles[i] = static_cast<unsigned char>(span.style);
        List<unsigned char> styles(out.GetCount());
        styles.AddRepeated(0, out.GetCount());
        for (const LineCopy& line : lines)
            if (!line.dropped && line.end > line.copyFrom)
                std::memcpy(styles.begin() + line.newStart, oldStyles.begin() + line.copyFrom,
                            line.end - line.copyFrom);
        uint32_t runStart = 0;
        for (uint32_t i = 1; i <= styles.GetCount(); ++i) {
            if (i < styles.GetCount() && styles[i] == styles[runStart])
                continue;
            target.SetStyle(base + runStart, i - runStart, styles[runStart]);
            runStart = i;
        }
    }

    // One label a placed line, the first source line of its code; the others are entries.
    uint32_t labelledLine = LineAlignment::kDroppedLine;
    List<uint16_t> onLine(8); // source lines already given to labelledLine
    for (const MemoryTarget::Label& label : labels) {
        if (lines[label.line].dropped)
            continue;
        uint32_t editorLine = placed[label.line].editorLine;
        uint32_t position = base + map(label.position);
        if (editorLine != labelledLine) {
            target.LabelLine(label.sourceLine, position);
            labelledLine = editorLine;
            onLine.Clear();
        } else if (onLine.IndexOf(label.sourceLine) < 0) {
            target.AddLineEntry(label.sourceLine, position);
        }
        onLine.Add(label.sourceLine);
    }

    for (uint32_t i = 0; i < links.GetCount(); ++i) {
        VkLinkInfo* link = links[i];
        link->start = base + map(link->start);
        if (finalLinks != nullptr) {
            finalLinks->Add(link);
            links.Set(i, nullptr); // now owned by finalLinks
        }
    }
}
/// Render without or, when memory is the target, before line placement.
uint16_t RenderItems(PtrList<JavaSourceBufferBase>& items, RenderTarget& target, PtrList<VkLinkInfo>* links,
                     MemoryTarget* memory);

} // namespace

uint16_t SourceRenderer::Render(PtrList<JavaSourceBufferBase>& items, RenderTarget& target,
                                PtrList<VkLinkInfo>* links, bool placeLines) {
    if (!placeLines)
        return RenderItems(items, target, links, nullptr);
    MemoryTarget memory;
    PtrList<VkLinkInfo> rendered(64);
    uint16_t largest = RenderItems(items, memory, links != nullptr ? &rendered : nullptr, &memory);
    PlaceAndWrite(memory, target, rendered, links);
    return largest;
}

namespace {

uint16_t RenderItems(PtrList<JavaSourceBufferBase>& items, RenderTarget& target, PtrList<VkLinkInfo>* links,
                     MemoryTarget* memory) {
    RenderOutput out(target);
    wxString indentation;
    bool lineOpen = false;
    uint16_t largestLine = 0;
    for (JavaSourceBufferBase* item : items) {
        if (item->GetLastLine() > largestLine)
            largestLine = item->GetLastLine();
        JavaSourceBufferVariableSize* sized =
            item->kind == TextBlock ? nullptr : static_cast<JavaSourceBufferVariableSize*>(item);
        switch (item->kind) {
        case BlankLines:
            if (lineOpen)
                out.Add("\n");
            lineOpen = true;
            break;
        case ThrowsBreak:
            if (sized->lineBreaks != 0) {
                out.LineBreak(indentation);
                out.Add("  ");
            } else {
                out.Add(" ");
            }
            lineOpen = false;
            break;
        case TextBlock: {
            JavaSourceBufferBlock* block = static_cast<JavaSourceBufferBlock*>(item);
            if (block->text.empty())
                break;
            if (lineOpen)
                out.LineBreak(indentation);
            Block(out, *block, links, memory);
            lineOpen = true;
            break;
        }
        case OpenBrace:
            OpeningBrace(out, sized->lineBreaks, indentation, lineOpen);
            indentation += wxS("  ");
            break;
        case CloseBrace:
            Shrink(indentation);
            ClosingBrace(out, *sized, indentation, lineOpen);
            ItemMarks(out, sized->lineMarks, sized->floatingMarks, memory);
            TrailingBlankLine(out, *sized);
            break;
        case OpenOptionalBrace:
            if (static_cast<JavaSourceBufferSingleStatementCurlyBracket*>(item)->needed) {
                OpeningBrace(out, sized->lineBreaks, indentation, lineOpen);
            } else if (sized->lineBreaks != 0) {
                lineOpen = true;
            } else {
                out.Add(" ");
                lineOpen = false;
            }
            indentation += wxS("  ");
            break;
        case CloseOptionalBrace:
            Shrink(indentation);
            if (static_cast<JavaSourceBufferSingleStatementCurlyBracket*>(item)->needed) {
                ClosingBrace(out, *sized, indentation, lineOpen);
            } else if (sized->lineBreaks != 0) {
                lineOpen = true;
            } else {
                out.Add(" ");
                lineOpen = false;
            }
            ItemMarks(out, sized->lineMarks, sized->floatingMarks, memory);
            TrailingBlankLine(out, *sized);
            break;
        case UnindentMark:
            Shrink(indentation);
            break;
        case IndentMark:
            indentation += wxS("  ");
            break;
        case DoKeyword:
        case TryKeyword:
        case WhileKeyword: {
            if (lineOpen)
                out.LineBreak(indentation);
            const char* keyword = item->kind == DoKeyword ? "do" : item->kind == TryKeyword ? "try" : "while";
            uint32_t start = out.Position();
            out.Add(keyword);
            out.Flush();
            out.target.SetStyle(start, out.Position() - start, kStyleKeyword);
            lineOpen = false;
            break;
        }
        default:
            break;
        }
        // Braces that close take their marks before a trailing blank line, above.
        if (sized != nullptr && item->kind != CloseBrace && item->kind != CloseOptionalBrace)
            ItemMarks(out, sized->lineMarks, sized->floatingMarks, memory);
    }
    out.Flush();
    return largestLine;
}

} // namespace

wxString SourceRenderer::WidestLineLabel(uint16_t largestLine) {
    wxString label;
    uint32_t limit = 0;
    while (limit < largestLine) {
        label += wxS("9");
        limit = limit * 10 + 9;
    }
    return label;
}
