// Switch statements: case pairs from the jump tables, statements moved into the cases.
#include "structure/SwitchStructurer.h"

#include "structure/Conditions.h"
#include "util/Exception.h"
#include "util/List.h"

#include <algorithm>
#include <memory>

namespace {

// The default goes before the first case that starts after it, so that fall-through into
// and out of a default in the middle keeps its place.
void AddDefault(PtrList<FastSwitchPair>& pairs, int32_t defaultOffset) {
    FastSwitchPair* pair = new FastSwitchPair(true, 0, defaultOffset);
    for (uint32_t i = 0; i < pairs.GetCount(); ++i) {
        if (pairs[i]->offset > defaultOffset) {
            pairs.Insert(i, pair);
            return;
        }
    }
    pairs.Add(pair);
}

bool PairBefore(const FastSwitchPair* a, const FastSwitchPair* b) {
    if (a->offset != b->offset)
        return a->offset < b->offset;
    if (a->isDefault != b->isDefault)
        return !a->isDefault;
    return a->key < b->key;
}

// Equal pairs must keep their order, so the sort is stable; a merge sort keeps a table of
// thousands of cases in any order fast.
void SortPairs(PtrList<FastSwitchPair>& pairs) {
    if (pairs.GetCount() < 2)
        return;
    std::stable_sort(pairs.begin(), pairs.end(), PairBefore);
}

int32_t ClosingGotoTarget(FastSwitchPair* pair) {
    if (pair->instructions.IsEmpty() || pair->instructions.GetLast()->opcode != kGoto)
        return -1;
    const Instruction* last = pair->instructions.GetLast();
    return last->offset + static_cast<const Goto*>(last)->branch;
}

// A closing jump of a case to the switch's exit: goto X => break;
void ReplaceClosingGoto(FastSwitchPair* pair, int32_t exitOffset) {
    if (exitOffset < 0 || ClosingGotoTarget(pair) != exitOffset)
        return;
    Instruction* last = pair->instructions.GetLast();
    uint32_t at = pair->instructions.GetCount() - 1;
    delete pair->instructions.Set(
        at, new FastInstruction(FAST_GOTO_BREAK, last->lineNumber, last->offset, nullptr));
}

// Moves the statements from index from on whose offsets lie below limit to destination.
// The moved run is found first and taken out in one piece.
void MoveBelow(PtrList<Instruction>& list, uint32_t from, int32_t limit, PtrList<Instruction>& destination) {
    uint32_t to = from;
    while (to < list.GetCount() && list[to]->offset < limit)
        ++to;
    if (to > from)
        list.MoveRangeTo(from, to, destination);
}

// Each case must be entered only at its label: a jump from one case into the code of another
// (the Eclipse compiler's string switch tests the strings in the cases and jumps to bodies
// placed after the last label) has no switch form, so the method fails instead of printing
// cases that do not match the code. A case may still leave to the exit or to an enclosing loop,
// or jump to the label of the case that follows its code, which is where it falls through to
// (`case 1: if (c) x(); case 2:`): such a case is marked in fallsThrough.
void CheckCaseJumps(const PtrList<FastSwitchPair>& pairs, int32_t exitOffset, List<uint8_t>& fallsThrough) {
    // The code span of each case with statements, in offset order; the pairs are sorted by
    // offset, so the spans do not overlap and a jump's span is found by binary search.
    struct Span {
        int32_t start;
        int32_t end;
        uint32_t pair;
    };
    uint32_t count = pairs.GetCount();
    List<Span> spans(count);
    for (uint32_t j = 0; j < count; ++j) {
        if (pairs[j]->instructions.IsEmpty())
            continue;
        int32_t end = pairs[j]->instructions.GetLast()->offset;
        if (j + 1 < count)
            end = pairs[j + 1]->offset - 1;
        else if (exitOffset > 0)
            end = exitOffset - 1;
        spans.Add(Span{pairs[j]->offset, end, j});
    }
    fallsThrough.Clear();
    for (uint32_t i = 0; i < count; ++i)
        fallsThrough.Add(0);
    for (uint32_t i = 0; i < count; ++i) {
        for (const Instruction* statement : pairs[i]->instructions) {
            if (statement->opcode != kGoto && !IsConditionalBranch(statement))
                continue;
            int32_t target = GetBranchTarget(statement);
            auto after = std::upper_bound(spans.begin(), spans.end(), target,
                                          [](int32_t value, const Span& span) { return value < span.start; });
            if (after == spans.begin())
                continue;
            const Span& span = *(after - 1);
            if (span.pair == i || target > span.end)
                continue;
            // The label of the next case with code, right after this case's own.
            bool next = target == span.start && after - 1 != spans.begin() && (after - 2)->pair == i;
            if (!next)
                throw new UnexpectedInstructionException(
                    wxS("MakeSwitch: a case jumps into the code of another case"));
            fallsThrough[i] = 1;
        }
    }
}

} // namespace

void MakeTableSwitch(PtrList<Instruction>& list, uint32_t index, Method* method, LabelSet& labels,
                     const StructureRegionBounds& bounds, int depth) {
    TableSwitch* table = static_cast<TableSwitch*>(list[index]);
    PtrList<FastSwitchPair> pairs;
    int64_t count = static_cast<int64_t>(table->high) - table->low + 1;
    if (count < 0 || count > static_cast<int64_t>(table->offsets.GetSize()))
        throw new UnexpectedInstructionException(wxS("MakeTableSwitch: key range does not match its table"));
    for (int64_t i = 0; i < count; ++i)
        pairs.Add(new FastSwitchPair(false, static_cast<int32_t>(table->low + i),
                                     table->offset + table->offsets[static_cast<uint32_t>(i)]));
    AddDefault(pairs, table->offset + table->defaultOffset);
    Instruction* selector = table->key;
    table->key = nullptr;
    MakeSwitch(list, index, method, labels, bounds, depth, table->offset, table->lineNumber, selector, pairs);
}

void MakeLookupSwitch(PtrList<Instruction>& list, uint32_t index, Method* method, LabelSet& labels,
                      const StructureRegionBounds& bounds, int depth) {
    LookupSwitch* lookup = static_cast<LookupSwitch*>(list[index]);
    if (lookup->keys.GetSize() != lookup->offsets.GetSize())
        throw new UnexpectedInstructionException(wxS("MakeLookupSwitch: keys and offsets differ in number"));
    PtrList<FastSwitchPair> pairs;
    for (uint32_t i = 0; i < lookup->keys.GetSize(); ++i)
        pairs.Add(new FastSwitchPair(false, lookup->keys[i], lookup->offset + lookup->offsets[i]));
    AddDefault(pairs, lookup->offset + lookup->defaultOffset);
    Instruction* selector = lookup->key;
    lookup->key = nullptr;
    MakeSwitch(list, index, method, labels, bounds, depth, lookup->offset, lookup->lineNumber, selector,
               pairs);
}

void MakeSwitch(PtrList<Instruction>& list, uint32_t index, Method* method, LabelSet& labels,
                const StructureRegionBounds& bounds, int depth, int32_t switchOffset, uint16_t lineNumber,
                Instruction* selector, PtrList<FastSwitchPair>& pairs) {
    std::unique_ptr<Instruction> selectorOwner(selector);
    SortPairs(pairs);
    uint32_t from = index + 1;
    int32_t lastMoved = -1;
    int32_t lastLabel = pairs.IsEmpty() ? switchOffset : pairs.GetLast()->offset;
    // The exit is the nearest target of a closing jump that lies past every case label: a
    // closing jump elsewhere continues or leaves an enclosing loop instead.
    int32_t exitOffset = -1;
    for (uint32_t i = 0; i + 1 < pairs.GetCount(); ++i) {
        FastSwitchPair* pair = pairs[i];
        MoveBelow(list, from, pairs[i + 1]->offset, pair->instructions);
        if (!pair->instructions.IsEmpty())
            lastMoved = pair->instructions.GetLast()->offset;
        int32_t target = ClosingGotoTarget(pair);
        if (target >= lastLabel && (exitOffset < 0 || target < exitOffset))
            exitOffset = target;
    }
    if (!pairs.IsEmpty() && exitOffset > 0) {
        FastSwitchPair* pair = pairs.GetLast();
        MoveBelow(list, from, exitOffset, pair->instructions);
        if (!pair->instructions.IsEmpty())
            lastMoved = pair->instructions.GetLast()->offset;
    }
    List<uint8_t> fallsThrough;
    CheckCaseJumps(pairs, exitOffset, fallsThrough);
    for (FastSwitchPair* pair : pairs)
        ReplaceClosingGoto(pair, exitOffset);

    // A jump to the exit inside a case is a break of this switch; a jump that leaves an
    // enclosing loop needs that loop's label, which the loop scope below provides.
    int32_t regionEnd = from < list.GetCount() ? list[from]->offset : bounds.regionEnd;
    LoopScope scope{bounds.continueFrom, bounds.continueTo, bounds.loopStart, switchOffset,
                    exitOffset,          switchOffset,      bounds.loop};
    int32_t previous = selector != nullptr ? selector->offset : switchOffset;
    for (uint32_t p = 0; p < pairs.GetCount(); ++p) {
        FastSwitchPair* pair = pairs[p];
        StructureRegionBounds inner = bounds;
        inner.regionStart = previous;
        inner.regionEnd = regionEnd;
        // The cases share the switch's block: a variable still read after the switch (by the
        // statement at regionEnd) is declared around it.
        if (lastMoved >= 0)
            inner.declarationEnd = lastMoved;
        if (exitOffset > 0) {
            inner.breakFrom = switchOffset;
            inner.breakTo = exitOffset;
            inner.loop = &scope;
        }
        // The closing break of a case that also jumps to the next case is one of its branches
        // and stays among its statements.
        Instruction* closing = nullptr;
        if (!pair->instructions.IsEmpty() && pair->instructions.GetLast()->opcode == FAST_GOTO_BREAK &&
            fallsThrough[p] == 0)
            closing = pair->instructions.RemoveAt(pair->instructions.GetCount() - 1);
        std::unique_ptr<Instruction> closingOwner(closing);
        if (!pair->instructions.IsEmpty()) {
            previous = pair->instructions.GetLast()->offset;
            StructureRegion(pair->instructions, method, labels, inner, depth + 1);
        }
        if (closing != nullptr)
            pair->instructions.Add(closingOwner.release());
    }

    FastSwitch* node = new FastSwitch(FAST_SWITCH, lineNumber, lastMoved >= 0 ? lastMoved : switchOffset,
                                      selectorOwner.release());
    node->pairs.MoveAllFrom(pairs);
    delete list.Set(index, node);
}
