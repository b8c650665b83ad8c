// Alignment of layout items to source line numbers.
#include "printer/LineAlignment.h"

#include <wx/log.h>

#include <algorithm>

namespace {

JavaSourceBufferVariableSize* VariableSizeAt(LineAlignment::Items& items, uint32_t i) {
    return static_cast<JavaSourceBufferVariableSize*>(items[i]);
}

/// The item after a block that ends in a line comment must start a new line, or its brace
/// or text would be commented out: it is given the fewest line breaks that do, and the
/// alignment keeps it there.
void BreakAfterLineComments(LineAlignment::Items& items) {
    uint32_t count = items.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (items[i]->kind != TextBlock || !static_cast<JavaSourceBufferBlock*>(items[i])->lineCommentOpen)
            continue;
        uint32_t next = i + 1;
        while (next < count && (items[next]->kind == IndentMark || items[next]->kind == UnindentMark ||
                                (items[next]->kind == TextBlock &&
                                 static_cast<JavaSourceBufferBlock*>(items[next])->text.empty())))
            ++next;
        if (next >= count)
            break;
        JavaSourceBufferBase* item = items[next];
        uint16_t minimum = 0;
        switch (item->kind) {
        case ThrowsBreak:
            minimum = 1;
            break;
        case OpenBrace:
            minimum = 2;
            break;
        case CloseBrace: {
            JavaSourceBufferVariableSize* brace = static_cast<JavaSourceBufferVariableSize*>(item);
            minimum = brace->keepOnLine || brace->attachNext ? 1 : 2;
            break;
        }
        case OpenOptionalBrace:
        case CloseOptionalBrace:
            // Printed or not, a brace pair of two line breaks stands on lines of its own.
            static_cast<JavaSourceBufferSingleStatementCurlyBracket*>(item)->Need();
            minimum = 2;
            break;
        default:
            continue; // text, blank lines and keywords start new lines by themselves
        }
        JavaSourceBufferVariableSize* sized = static_cast<JavaSourceBufferVariableSize*>(item);
        sized->minLineBreaks = minimum;
        if (sized->lineBreaks < minimum)
            sized->lineBreaks = minimum;
    }
}

} // namespace

uint16_t LineAlignment::CountLines(Items& items, uint32_t from, uint32_t to) {
    bool afterBlock = items[from]->kind == TextBlock;
    uint16_t count = 0;
    for (uint32_t i = from + 1; i < to; ++i) {
        JavaSourceBufferBase* item = items[i];
        switch (item->kind) {
        case ThrowsBreak:
            count += static_cast<JavaSourceBufferVariableSize*>(item)->lineBreaks;
            afterBlock = false;
            break;
        case TextBlock:
            count += static_cast<JavaSourceBufferBlock*>(item)->lineCount - 1;
            afterBlock = true;
            break;
        case DoKeyword:
        case TryKeyword:
            if (afterBlock)
                count += 1;
            else
                afterBlock = true;
            break;
        default: {
            JavaSourceBufferVariableSize* sized = static_cast<JavaSourceBufferVariableSize*>(item);
            count += sized->trailingBlankLine + sized->lineBreaks - (afterBlock ? 0 : 1);
            afterBlock = false;
        }
        }
    }
    return count;
}

uint32_t LineAlignment::RemoveLines(Items& items, uint32_t from, uint32_t to, uint32_t target,
                                    uint32_t current) {
    uint32_t count = current;
    bool changed = true;
    // Reduces the items of one kind (and, optionally, only those kept on a line) by one
    // line break each, in the given direction, until the count reaches target.
    auto reduce = [&](bool downwards, auto accepts) {
        for (uint32_t k = from + 1; k < to && count > target; ++k) {
            uint32_t i = downwards ? to - 1 - (k - from - 1) : k;
            JavaSourceBufferBase* item = items[i];
            if (item->kind == TextBlock || item->kind == BlankLines || !accepts(item))
                continue;
            JavaSourceBufferVariableSize* sized = static_cast<JavaSourceBufferVariableSize*>(item);
            if (sized->lineBreaks > sized->minLineBreaks) {
                --sized->lineBreaks;
                --count;
                changed = true;
            }
        }
    };
    while (count > target && changed) {
        changed = false;
        reduce(true, [](JavaSourceBufferBase* item) { return item->kind == ThrowsBreak; });
        reduce(true, [](JavaSourceBufferBase* item) { return item->kind == OpenBrace; });
        reduce(true, [](JavaSourceBufferBase* item) { return item->kind == OpenOptionalBrace; });
        reduce(false, [](JavaSourceBufferBase* item) {
            return item->kind == CloseBrace && static_cast<JavaSourceBufferVariableSize*>(item)->keepOnLine;
        });
        reduce(false, [](JavaSourceBufferBase* item) {
            return item->kind == CloseBrace || item->kind == CloseOptionalBrace;
        });
    }
    return count;
}

uint32_t LineAlignment::AddLines(Items& items, uint32_t from, uint32_t to, uint32_t target,
                                 uint32_t current) {
    uint32_t count = current;
    if (count >= target || to <= from + 1)
        return count;

    // Blank-line items take every line they are given. Sweeping them one line at a time
    // would take as many sweeps as the gap has lines, so the sweeps are done at once: each
    // blank item gets the full sweeps, the first ones of the last, partial sweep one more.
    uint32_t blankItems = 0;
    for (uint32_t i = from + 1; i < to; ++i)
        if (items[i]->kind == BlankLines)
            ++blankItems;
    if (blankItems > 0) {
        uint32_t missing = target - count;
        uint32_t fullSweeps = missing / blankItems;
        uint32_t extra = missing % blankItems;
        for (uint32_t i = to - 1; i > from; --i) {
            if (items[i]->kind != BlankLines)
                continue;
            JavaSourceBufferVariableSize* blank = VariableSizeAt(items, i);
            blank->lineBreaks = uint16_t(blank->lineBreaks + fullSweeps + (extra > 0 ? 1 : 0));
            if (extra > 0)
                --extra;
        }
        count = target;
        return count;
    }

    bool changed = true;
    while (count < target && changed) {
        changed = false;
        for (uint32_t i = to - 1; i > from && count < target; --i) {
            JavaSourceBufferBase* item = items[i];
            if (item->kind != CloseBrace && item->kind != CloseOptionalBrace)
                continue;
            JavaSourceBufferVariableSize* brace = VariableSizeAt(items, i);
            if (!brace->keepOnLine && !brace->attachNext && brace->trailingBlankLine == 0) {
                brace->trailingBlankLine = 1;
                ++count;
                changed = true;
            }
        }
        for (uint32_t i = to - 1; i > from && count < target; --i) {
            JavaSourceBufferBase* item = items[i];
            if (item->kind == CloseBrace) {
                JavaSourceBufferVariableSize* brace = VariableSizeAt(items, i);
                if (!brace->attachNext && brace->lineBreaks < 2) {
                    ++brace->lineBreaks;
                    ++count;
                    changed = true;
                }
            } else if (item->kind == CloseOptionalBrace) {
                JavaSourceBufferEndSingleStatementCurlyBracket* brace =
                    static_cast<JavaSourceBufferEndSingleStatementCurlyBracket*>(item);
                if (brace->lineBreaks < 2) {
                    uint16_t before = brace->lineBreaks++;
                    ++count;
                    changed = true;
                    if (before == 1 && brace->Need())
                        ++count;
                }
            }
        }
        for (uint32_t i = from + 1; i < to && count < target; ++i) {
            JavaSourceBufferBase* item = items[i];
            if (item->kind == OpenBrace) {
                JavaSourceBufferVariableSize* brace = VariableSizeAt(items, i);
                if (brace->lineBreaks <= 1) {
                    ++brace->lineBreaks;
                    ++count;
                    changed = true;
                }
            } else if (item->kind == OpenOptionalBrace) {
                JavaSourceBufferStartSingleStatementCurlyBracket* brace =
                    static_cast<JavaSourceBufferStartSingleStatementCurlyBracket*>(item);
                if (brace->lineBreaks <= 1) {
                    uint16_t before = brace->lineBreaks++;
                    ++count;
                    changed = true;
                    if (before != 0)
                        brace->Need();
                }
            }
        }
    }
    return count;
}

void LineAlignment::Align(Items& items) {
    BreakAfterLineComments(items);
    bool havePrevious = false;
    uint32_t previous = 0;
    uint16_t lastLine = 0;
    uint32_t itemCount = items.GetCount();
    // Each step works on the items since the last block that ended on a line. Usually
    // these ranges follow each other and add up to the document once, but blocks whose
    // last print has no line (an "if (...)" whose ")" has none, before "break;") leave the
    // start behind, and a long run of them would make every step rework the whole run.
    // Past a budget of a few times the document the rest keeps the default layout.
    uint64_t budget = uint64_t(itemCount) * 8 + 100000;
    for (uint32_t i = 0; i < itemCount; ++i) {
        JavaSourceBufferBase* item = items[i];
        uint16_t firstLine = item->firstLine;
        if (firstLine == 0)
            continue;
        if (havePrevious && lastLine != 0 && firstLine >= lastLine) {
            uint64_t cost = i - previous;
            if (cost > budget) {
                wxLogDebug(wxS("LineAlignment::Align: Alignment stopped after item %u of %u."), i, itemCount);
                return;
            }
            budget -= cost;
            uint32_t target = uint32_t(firstLine - lastLine);
            uint32_t current = CountLines(items, previous, i);
            if (target < current)
                RemoveLines(items, previous, i, target, current);
            else if (current < target)
                AddLines(items, previous, i, target, current);
            uint32_t recount = CountLines(items, previous, i);
            if (recount != current) {
                if (target < recount)
                    RemoveLines(items, previous, i, target, recount);
                else if (recount < target)
                    AddLines(items, previous, i, target, recount);
            }
        }
        if (item->GetLastLine() != 0) {
            havePrevious = true;
            previous = i;
            lastLine = item->GetLastLine();
        }
    }
}

namespace {

/// The anchors: the longest run of labelled lines whose labels never fall, in order (two
/// lines of one source line are both anchors, and share an editor line).
void FindAnchors(const List<PlacedLine>& lines, List<uint32_t>& anchors) {
    uint32_t count = lines.GetCount();
    List<uint32_t> tails(64);        // tails[k]: line ending the best run of length k + 1
    List<uint32_t> previous(count); // line before each line in its best run
    for (uint32_t i = 0; i < count; ++i) {
        previous.Add(LineAlignment::kDroppedLine);
        const PlacedLine& line = lines[i];
        if (line.blank || line.label == 0)
            continue;
        uint32_t low = 0;
        uint32_t high = tails.GetCount();
        while (low < high) {
            uint32_t middle = (low + high) / 2;
            if (lines[tails[middle]].label <= line.label)
                low = middle + 1;
            else
                high = middle;
        }
        if (low > 0)
            previous[i] = tails[low - 1];
        if (low == tails.GetCount())
            tails.Add(i);
        else
            tails[low] = i;
    }
    if (tails.IsEmpty())
        return;
    uint32_t length = tails.GetCount();
    for (uint32_t k = 0; k < length; ++k)
        anchors.Add(0);
    uint32_t at = tails.GetLast();
    for (uint32_t k = length; k > 0; --k) {
        anchors[k - 1] = at;
        at = previous[at];
    }
}

/// A place between two lines of a segment where they may be joined.
struct Boundary {
    uint32_t index; ///< Between members index and index + 1
    int score;      ///< Lower joins first
};

} // namespace

void LineAlignment::PlaceLines(List<PlacedLine>& lines) {
    uint32_t count = lines.GetCount();
    List<uint32_t> anchors(64);
    FindAnchors(lines, anchors);

    List<uint32_t> members(64);  // the segment's non-blank lines: the previous anchor, those between, the anchor
    List<bool> blankBefore(64);  // a blank line lay between member k and k + 1
    List<bool> joined(64);       // member k + 1 joins member k's line
    List<Boundary> boundaries(64);
    // An opening brace alone on its line goes to the end of the line before (a header, a
    // condition, "try"), as the source most likely had it; it never takes a line of its own.
    List<bool> glued(count);
    for (uint32_t i = 0; i < count; ++i)
        glued.Add(i > 0 && lines[i].braceOnly && lines[i].label == 0 && !lines[i - 1].blank &&
                  !lines[i - 1].lineComment);

    bool haveAnchor = false;
    uint32_t previousAnchor = 0;
    uint32_t previousEditorLine = 0;
    for (uint32_t anchor : anchors) {
        members.Clear();
        blankBefore.Clear();
        bool blankSeen = false;
        uint32_t first = haveAnchor ? previousAnchor : 0;
        for (uint32_t i = first; i <= anchor; ++i) {
            if (glued[i])
                continue;
            if (lines[i].blank && i != anchor && !(haveAnchor && i == previousAnchor)) {
                lines[i].editorLine = kDroppedLine;
                blankSeen = true;
                continue;
            }
            if (!members.IsEmpty())
                blankBefore.Add(blankSeen);
            blankSeen = false;
            members.Add(i);
        }
        uint32_t memberCount = members.GetCount();
        uint32_t base = haveAnchor ? previousEditorLine : 0;
        uint32_t target = uint32_t(lines[anchor].label) - 1;
        uint32_t wanted = target > base ? target - base : 0;
        uint32_t spread = memberCount - 1; // editor lines after the first without any join
        uint32_t joins = spread > wanted ? spread - wanted : 0;

        joined.Clear();
        boundaries.Clear();
        for (uint32_t k = 0; k + 1 < memberCount; ++k) {
            joined.Add(false);
            const PlacedLine& before = lines[members[k]];
            const PlacedLine& after = lines[members[k + 1]];
            if (before.lineComment)
                continue;
            int score = after.closesBlock || after.braceOnly ? 0 : before.opensBlock ? 1 : 2;
            boundaries.Add(Boundary{k, score});
        }
        if (joins > 0) {
            std::stable_sort(boundaries.begin(), boundaries.end(),
                             [](const Boundary& a, const Boundary& b) { return a.score < b.score; });
            for (uint32_t b = 0; b < boundaries.GetCount() && joins > 0; ++b, --joins)
                joined[boundaries[b].index] = true;
        }
        uint32_t offset = 0;
        for (uint32_t k = 0; k + 1 < memberCount; ++k)
            if (!joined[k])
                ++offset;
        uint32_t padding = wanted > offset ? wanted - offset : 0;
        // The missing lines go where the document had a blank line, the last one of the
        // segment; without one, right before the anchor.
        uint32_t padAfter = kDroppedLine;
        bool padAtBlank = false;
        for (uint32_t k = 0; k + 1 < memberCount; ++k) {
            if (joined[k] || (padAtBlank && !blankBefore[k]))
                continue;
            padAfter = k;
            padAtBlank = blankBefore[k];
        }
        uint32_t editorLine = base;
        if (!haveAnchor && padAfter == kDroppedLine)
            editorLine += padding; // the anchor is the document's first line
        lines[members[0]].editorLine = editorLine;
        for (uint32_t k = 0; k + 1 < memberCount; ++k) {
            if (!joined[k])
                editorLine += 1 + (k == padAfter ? padding : 0);
            lines[members[k + 1]].editorLine = editorLine;
        }
        for (uint32_t i = first + 1; i <= anchor; ++i)
            if (glued[i])
                lines[i].editorLine = lines[i - 1].editorLine;
        haveAnchor = true;
        previousAnchor = anchor;
        previousEditorLine = editorLine;
    }
    uint32_t editorLine = haveAnchor ? previousEditorLine : 0;
    for (uint32_t i = haveAnchor ? previousAnchor + 1 : 0; i < count; ++i) {
        if (haveAnchor || i > 0)
            ++editorLine;
        lines[i].editorLine = editorLine;
    }
}
