// The sorted local-variable table and its searches.
#include "classfile/LocalVariables.h"

#include <algorithm>

namespace {

// Both slots are compared by their low 16 bits, so a slot of -1 sorts as 65535, after the small
// ones. Equal pairs sort before neither way, which lets UpperBound step past duplicates.
bool SortsBefore(int32_t slotA, int32_t startA, int32_t slotB, int32_t startB) {
    uint16_t a = static_cast<uint16_t>(slotA);
    uint16_t b = static_cast<uint16_t>(slotB);
    return a < b || (a == b && startA < startB);
}

} // namespace

// Returns 0 for an empty table and the row count when nothing sorts after the key, so callers look
// at position - 1 for the last row at or before it.
uint32_t LocalVariables::UpperBound(int32_t slot, int32_t startPc) const {
    // Binary search keeps the per-access lookups logarithmic on methods with thousands of
    // rows; the rows are always kept in this order.
    uint32_t low = 0;
    uint32_t high = localVariables.GetCount();
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        const LocalVariable* row = localVariables.Get(mid);
        if (SortsBefore(slot, startPc, row->index, row->startPc))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// A row equal in slot and start goes after the existing ones, so the backward searches meet the
// newest first.
void LocalVariables::Add(LocalVariable* row) {
    uint32_t position = UpperBound(row->index, row->startPc);
    localVariables.Insert(position, row);
    // The 0 only keeps reach parallel to the rows; UpdateReach always overwrites the entry at its
    // starting position.
    reach.Insert(position, 0);
    UpdateReach(position);
}

void LocalVariables::UpdateReach(uint32_t position) {
    for (uint32_t i = position; i < localVariables.GetCount(); ++i) {
        const LocalVariable* row = localVariables.Get(i);
        int64_t end = int64_t(row->startPc) + int64_t(row->length);
        // Reach carries over only within a slot. Rows [0,10) and [4,6) of one slot both get reach
        // 10; the first row of the next slot starts afresh from its own end.
        if (i > 0 && static_cast<uint16_t>(localVariables.Get(i - 1)->index) == static_cast<uint16_t>(row->index))
            end = std::max(end, reach[i - 1]);
        // Past the changed row, an unchanged reach leaves every later one as it is.
        if (i > position && reach[i] == end)
            return;
        reach[i] = end;
    }
}

// Unlike UpdateReach this cannot stop early, since several rows may have changed. It refreshes
// reach only and moves no row, so the rows must still be in sorted order.
void LocalVariables::RangesChanged() {
    for (uint32_t i = 0; i < localVariables.GetCount(); ++i) {
        const LocalVariable* row = localVariables.Get(i);
        int64_t end = int64_t(row->startPc) + int64_t(row->length);
        if (i > 0 && static_cast<uint16_t>(localVariables.Get(i - 1)->index) == static_cast<uint16_t>(row->index))
            end = std::max(end, reach[i - 1]);
        reach[i] = end;
    }
}

LocalVariable* LocalVariables::SearchLocalVariableWithIndexAndOffset(int32_t slot, int32_t offset) const {
    // Rows of the slot that start after offset cannot contain it; the search starts at the
    // last row of the slot starting at or before offset and goes back through the slot.
    uint16_t wanted = static_cast<uint16_t>(slot);
    for (uint32_t i = UpperBound(slot, offset); i > 0; --i) {
        LocalVariable* row = localVariables.Get(i - 1);
        // With rows [0,10) and [4,6), offset 8 misses the second row, but its reach of 10 keeps
        // the search going to the first; offset 12 stops at once.
        if (static_cast<uint16_t>(row->index) != wanted || reach[i - 1] <= int64_t(offset))
            break;
        // Rows are grouped by 16-bit slot, so the full index is compared here to pass over a row
        // that only shares the low bits.
        if (row->index == slot && row->startPc <= offset &&
            int64_t(offset) < int64_t(row->startPc) + int64_t(row->length))
            return row;
    }
    return nullptr;
}

// Ignores row lengths and therefore reach: a row that ended before offset still matches.
LocalVariable* LocalVariables::SearchLocalVariable(int32_t slot, int32_t offset) const {
    uint16_t wanted = static_cast<uint16_t>(slot);
    for (uint32_t i = UpperBound(slot, offset); i > 0; --i) {
        LocalVariable* row = localVariables.Get(i - 1);
        if (static_cast<uint16_t>(row->index) != wanted)
            break;
        if (row->index == slot && row->startPc <= offset)
            return row;
    }
    return nullptr;
}

void LocalVariables::RemoveLocalVariableWithIndexAndOffset(int32_t slot, int32_t offset) {
    LocalVariable* row = SearchLocalVariableWithIndexAndOffset(slot, offset);
    if (row == nullptr)
        return;
    int position = localVariables.IndexOf(row);
    if (position >= 0)
        RemoveAt(static_cast<uint32_t>(position));
}

// The row that moves into position i has a new predecessor, so its reach is recomputed; after
// removing the last row there is nothing to update.
void LocalVariables::RemoveAt(uint32_t i) {
    delete localVariables.RemoveAt(i);
    reach.RemoveAt(i);
    if (i < reach.GetCount())
        UpdateReach(i);
}

void LocalVariables::Extend(LocalVariable* row, int32_t offset) {
    if (offset < row->startPc) {
        int position = localVariables.IndexOf(row);
        // The end stays put: start 10 and length 5 extended to offset 7 become start 7 and length
        // 8, still ending at 15.
        row->length += row->startPc - offset;
        row->startPc = offset;
        if (position >= 0) {
            // The row is taken out without being deleted before Add searches, because with its new
            // start it would break the order UpperBound relies on. A row that is not in the table
            // only has its range changed.
            localVariables.RemoveAt(static_cast<uint32_t>(position));
            reach.RemoveAt(static_cast<uint32_t>(position));
            if (static_cast<uint32_t>(position) < reach.GetCount())
                UpdateReach(static_cast<uint32_t>(position));
            Add(row);
        }
    } else if (int64_t(offset) >= int64_t(row->startPc) + int64_t(row->length)) {
        // The end is exclusive, hence the + 1: start 10 extended to offset 20 gets length 11.
        row->length = offset - row->startPc + 1;
        // The row's position: among the rows of its slot and start, found from the search.
        for (uint32_t i = UpperBound(row->index, row->startPc); i > 0; --i) {
            if (localVariables.Get(i - 1) == row) {
                UpdateReach(i - 1);
                return;
            }
            if (localVariables.Get(i - 1)->startPc != row->startPc)
                break;
        }
        // Reached when the row was not found under its slot and start; every reach is then
        // rebuilt.
        RangesChanged();
    }
}

// Slots 0, 1 and 5 give 6; three rows all in slot 0 give 3, the row count; an empty table gives 0.
int32_t LocalVariables::GetFreshSlot() const {
    int32_t slot = int32_t(GetCount());
    for (uint32_t i = 0; i < GetCount(); ++i)
        slot = std::max(slot, Get(i)->index + 1);
    return slot;
}
