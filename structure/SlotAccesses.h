// The loads and stores of one local slot anywhere in a structured method body.
#pragma once

#include "structure/FastInstructions.h"
#include "util/Exception.h"

#include <algorithm>

inline bool IsStore(const Instruction* node) {
    return node->opcode == kAstore || node->opcode == kIstore || node->opcode == STORE;
}

// The slot a node reads or writes, -1 for other nodes.
inline int32_t AccessedSlot(const Instruction* node) {
    switch (node->opcode) {
    case kIload:
    case kAload:
    case LOAD:
    case kIstore:
    case kAstore:
    case STORE:
    case kIinc:
        return static_cast<const IndexInstruction*>(node)->index;
    default:
        return -1;
    }
}

/// Every access of one slot in a method body, nodes not owned.
struct SlotAccesses {
    int32_t slot;
    List<Instruction*> nodes;
    int32_t maxOffset = -1;         ///< Highest offset of any node seen
    int32_t minOffset = 0x7fffffff; ///< Lowest offset of any node seen
    /// Where the catches that store the caught exception in the slot begin: writes that the
    /// tree has no store node for.
    List<int32_t> catchStores;

    /// True when the first access after offset (in offset order) writes the slot, or there is
    /// none. Accesses listed in ignored do not count.
    bool NextIsStore(int32_t offset, const List<Instruction*>* ignored = nullptr) const {
        Instruction* next = nullptr;
        for (Instruction* node : nodes) {
            bool skip = false;
            if (ignored != nullptr)
                for (Instruction* own : *ignored)
                    skip = skip || own == node;
            if (!skip && node->offset > offset && (next == nullptr || node->offset < next->offset))
                next = node;
        }
        for (int32_t start : catchStores)
            if (start > offset && (next == nullptr || start <= next->offset))
                return true;
        return next == nullptr || IsStore(next);
    }

    void Statements(PtrList<Instruction>& list, int depth) {
        for (Instruction* statement : list)
            if (statement != nullptr)
                Node(statement, depth);
    }

    void Node(Instruction* root, int depth) {
        if (depth > kMaxStatementWalkDepth)
            throw new Exception(wxS("SlotAccesses: statements nested too deeply"));
        List<Instruction*> work(8);
        List<Instruction**> slots(4);
        work.Add(root);
        while (!work.IsEmpty()) {
            Instruction* node = work.RemoveAt(work.GetCount() - 1);
            if (AccessedSlot(node) == slot)
                nodes.Add(node);
            maxOffset = std::max(maxOffset, node->offset);
            minOffset = std::min(minOffset, node->offset);
            Lists(node, depth);
            slots.Clear();
            node->CollectOperandSlots(slots);
            for (Instruction** operand : slots)
                if (*operand != nullptr)
                    work.Add(*operand);
        }
    }

    void Lists(Instruction* statement, int depth) {
        if (statement->opcode == FAST_TRY) {
            for (FastCatch* handler : static_cast<FastTry*>(statement)->catches)
                if (handler != nullptr && handler->index == slot && !handler->instructions.IsEmpty()) {
                    // A try node's offset need not be its first byte's.
                    SlotAccesses first{-2, List<Instruction*>(1), -1, 0x7fffffff, List<int32_t>(1)};
                    first.Statements(handler->instructions, depth + 1);
                    catchStores.Add(first.minOffset - 1);
                }
        }
        List<NestedList> lists(4);
        statement->CollectStatementLists(lists);
        for (const NestedList& nested : lists)
            Statements(*nested.list, depth + 1);
    }
};
