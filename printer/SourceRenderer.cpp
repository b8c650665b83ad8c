// Rendering of layout items: whitespace, braces, keyword items and text blocks.
#include "printer/SourceRenderer.h"

#include "printer/EditorText.h"

namespace {

const int kStyleKeyword = 1;

/// Collects the text of a rendering and hands it to the target in one piece per text
/// block, keeping track of the absolute editor position.
class RenderOutput {
public:
    RenderOutput(RenderTarget& target) : target(target), bytes(4096), flushed(target.GetLength()) {}

    void Add(const char* text) {
        for (const char* c = text; *c != 0; ++c)
            bytes.Add(*c);
    }
    void Add(const wxString& text) { EditorText::AppendUtf8(text, bytes); }
    // The indentation holds spaces only; a deep nest repeats long runs of it on every line, so
    // the run is added as bytes rather than converted character by character.
    void LineBreak(const wxString& indentation) {
        bytes.Add('\n');
        for (size_t i = indentation.length(); i > 0; --i)
            bytes.Add(' ');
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

void Block(RenderOutput& out, JavaSourceBufferBlock& block, PtrList<VkLinkInfo>* links) {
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
}

} // namespace

uint16_t SourceRenderer::Render(PtrList<JavaSourceBufferBase>& items, RenderTarget& target,
                                PtrList<VkLinkInfo>* links) {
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
            Block(out, *block, links);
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
    }
    out.Flush();
    return largestLine;
}

wxString SourceRenderer::WidestLineLabel(uint16_t largestLine) {
    wxString label;
    uint32_t limit = 0;
    while (limit < largestLine) {
        label += wxS("9");
        limit = limit * 10 + 9;
    }
    return label;
}
