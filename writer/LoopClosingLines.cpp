// Loop extents measured bottom-up in one walk, and the backward gotos of the line table.
#include "writer/LoopClosingLines.h"

#include "classfile/Instruction.h"
#include "classfile/Method.h"
#include "classfile/Opcodes.h"

#include <algorithm>
#include <functional>

uint16_t LoopClosingLines::Find(const Method& method, Instruction* loop) {
    if (method.code == nullptr || method.lineNumbers == nullptr)
        return 0;
    if (this->method != &method) {
        this->method = &method;
        extents.Clear();
        LoadJumps(method);
    }
    const Extent* extent = Lookup(loop);
    if (extent == nullptr) {
        Measure(loop);
        extent = Lookup(loop);
    }
    if (extent == nullptr || extent->highest < 0)
        return 0;
    // The first goto past the loop's code (by offset, then by row) that jumps back into it
    // from a later line.
    const BackJump* first =
        std::upper_bound(jumps.begin(), jumps.end(), int64_t(extent->highest),
                         [](int64_t pc, const BackJump& jump) { return pc < int64_t(jump.pc); });
    for (const BackJump* jump = first; jump != jumps.end(); ++jump)
        if (jump->line > extent->lastLine && jump->target >= extent->lowest)
            return jump->line;
    return 0;
}

void LoopClosingLines::LoadJumps(const Method& method) {
    jumps.Clear();
    const AttributeCode::Code& code = *method.code;
    for (uint32_t i = 0; i < method.lineNumbers->GetSize(); ++i) {
        const LineNumber* row = (*method.lineNumbers)[i];
        if (row == nullptr || row->startPc + 2 >= code.GetSize() || code[row->startPc] != kGoto)
            continue;
        int16_t branch = int16_t(uint16_t(code[row->startPc + 1] << 8 | code[row->startPc + 2]));
        int64_t target = int64_t(row->startPc) + branch;
        if (target < int64_t(row->startPc))
            jumps.Add({row->startPc, target, row->lineNumber});
    }
    std::stable_sort(jumps.begin(), jumps.end(),
                     [](const BackJump& a, const BackJump& b) { return a.pc < b.pc; });
}

void LoopClosingLines::Measure(Instruction* root) {
    // A walk without recursion (trees may be deeper than the stack allows) that lists every
    // node after its parent; folding the list from the end gives each node what lies under it.
    struct Visit {
        Instruction* node;
        int32_t parent;  ///< Index of the parent's visit, -1 for the root
        int32_t lowest;  ///< Of the nodes under node
        int32_t highest; ///< Of the nodes under node
        uint16_t line;   ///< Highest line under node
        bool compound;   ///< node holds statement lists
    };
    struct Pending {
        Instruction* node;
        int32_t parent;
    };
    List<Visit> order(64);
    List<Pending> work(16);
    List<Instruction**> slots(8);
    List<NestedList> lists(4);
    work.Add({root, -1});
    while (!work.IsEmpty()) {
        Pending next = work.RemoveAt(work.GetCount() - 1);
        int32_t index = int32_t(order.GetCount());
        lists.Clear();
        next.node->CollectStatementLists(lists);
        order.Add({next.node, next.parent, INT32_MAX, -1, 0, !lists.IsEmpty()});
        for (const NestedList& nested : lists)
            for (Instruction* statement : *nested.list)
                if (statement != nullptr)
                    work.Add({statement, index});
        slots.Clear();
        next.node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            if (*slot != nullptr)
                work.Add({*slot, index});
    }
    extents.Clear();
    for (uint32_t i = order.GetCount(); i > 0; --i) {
        const Visit& visit = order[i - 1];
        if (visit.compound)
            extents.Add(
                {visit.node, visit.lowest, visit.highest, std::max(visit.line, visit.node->lineNumber)});
        if (visit.parent < 0)
            continue;
        Visit& parent = order[uint32_t(visit.parent)];
        parent.lowest = std::min({parent.lowest, visit.lowest, visit.node->offset});
        parent.highest = std::max({parent.highest, visit.highest, visit.node->offset});
        parent.line = std::max({parent.line, visit.line, visit.node->lineNumber});
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) {
        return std::less<const Instruction*>()(a.statement, b.statement);
    });
}

const LoopClosingLines::Extent* LoopClosingLines::Lookup(const Instruction* statement) const {
    const Extent* found = std::lower_bound(extents.begin(), extents.end(), statement,
                                           [](const Extent& extent, const Instruction* key) {
                                               return std::less<const Instruction*>()(extent.statement, key);
                                           });
    return found != extents.end() && found->statement == statement ? found : nullptr;
}
