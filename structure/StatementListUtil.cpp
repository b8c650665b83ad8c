// Statement list helpers: search by offset, moving ranges, placing labels.
#include "structure/StatementListUtil.h"

#include "structure/FastInstructions.h"

namespace {

constexpr int kMaxStatementDepth = 512;

bool InsertLabel(PtrList<Instruction>& list, int32_t offset, int depth);

bool InsertLabelInside(Instruction* statement, int32_t offset, int depth) {
    switch (statement->opcode) {
    case FAST_IF_ELSE: {
        FastTest2Lists* ifElse = static_cast<FastTest2Lists*>(statement);
        return InsertLabel(ifElse->instructions, offset, depth) ||
               InsertLabel(ifElse->instructions2, offset, depth);
    }
    case FAST_SWITCH: {
        FastSwitch* fastSwitch = static_cast<FastSwitch*>(statement);
        for (uint32_t i = fastSwitch->pairs.GetCount(); i > 0; --i)
            if (InsertLabel(fastSwitch->pairs[i - 1]->instructions, offset, depth))
                return true;
        return false;
    }
    case FAST_TRY: {
        FastTry* fastTry = static_cast<FastTry*>(statement);
        if (InsertLabel(fastTry->instructions, offset, depth))
            return true;
        for (uint32_t i = fastTry->catches.GetCount(); i > 0; --i)
            if (InsertLabel(fastTry->catches[i - 1]->instructions, offset, depth))
                return true;
        return InsertLabel(fastTry->finallyInstructions, offset, depth);
    }
    case FAST_WHILE:
    case FAST_DO_WHILE:
    case FAST_INFINITE_LOOP:
    case FAST_FOR:
    case FAST_IF_SIMPLE:
    case FAST_SYNCHRONIZED:
        return InsertLabel(static_cast<FastList*>(statement)->instructions, offset, depth);
    default:
        return false;
    }
}

bool InsertLabel(PtrList<Instruction>& list, int32_t offset, int depth) {
    if (depth > kMaxStatementDepth)
        throw new Exception(wxS("InsertLabel: statements nested too deeply"));
    int index = FindStatementIndex(list, offset);
    if (index < 0)
        return false;
    uint32_t at = static_cast<uint32_t>(index);
    Instruction* statement = list[at];
    if (InsertLabelInside(statement, offset, depth + 1))
        return true;
    list.Set(at, new FastLabel(FAST_LABEL, statement->lineNumber, offset, statement));
    return true;
}

bool IsLoop(uint16_t opcode) {
    return opcode == FAST_WHILE || opcode == FAST_DO_WHILE || opcode == FAST_INFINITE_LOOP ||
           opcode == FAST_FOR;
}

bool InsertLoopLabel(PtrList<Instruction>& list, int32_t loopOffset, int32_t label, int depth);

// The statement lists directly inside statement, through labels.
bool InsertLoopLabelInside(Instruction* statement, int32_t loopOffset, int32_t label, int depth) {
    switch (statement->opcode) {
    case FAST_IF_ELSE: {
        FastTest2Lists* ifElse = static_cast<FastTest2Lists*>(statement);
        return InsertLoopLabel(ifElse->instructions, loopOffset, label, depth) ||
               InsertLoopLabel(ifElse->instructions2, loopOffset, label, depth);
    }
    case FAST_SWITCH: {
        FastSwitch* fastSwitch = static_cast<FastSwitch*>(statement);
        for (FastSwitchPair* pair : fastSwitch->pairs)
            if (InsertLoopLabel(pair->instructions, loopOffset, label, depth))
                return true;
        return false;
    }
    case FAST_TRY: {
        FastTry* fastTry = static_cast<FastTry*>(statement);
        if (InsertLoopLabel(fastTry->instructions, loopOffset, label, depth))
            return true;
        for (FastCatch* fastCatch : fastTry->catches)
            if (InsertLoopLabel(fastCatch->instructions, loopOffset, label, depth))
                return true;
        return InsertLoopLabel(fastTry->finallyInstructions, loopOffset, label, depth);
    }
    case FAST_LABEL: {
        Instruction* inner = static_cast<FastLabel*>(statement)->instruction;
        return inner != nullptr && InsertLoopLabelInside(inner, loopOffset, label, depth + 1);
    }
    case FAST_WHILE:
    case FAST_DO_WHILE:
    case FAST_INFINITE_LOOP:
    case FAST_FOR:
    case FAST_IF_SIMPLE:
    case FAST_SYNCHRONIZED:
        return InsertLoopLabel(static_cast<FastList*>(statement)->instructions, loopOffset, label, depth);
    default:
        return false;
    }
}

bool InsertLoopLabel(PtrList<Instruction>& list, int32_t loopOffset, int32_t label, int depth) {
    if (depth > kMaxStatementDepth)
        throw new Exception(wxS("InsertLoopLabel: statements nested too deeply"));
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        Instruction* statement = list[i];
        // Labels already on the loop stay outermost-first: labelA: labelB: while ...
        Instruction* target = statement;
        while (target->opcode == FAST_LABEL && static_cast<FastLabel*>(target)->instruction != nullptr)
            target = static_cast<FastLabel*>(target)->instruction;
        if (IsLoop(target->opcode) && target->offset == loopOffset) {
            list.Set(i, new FastLabel(FAST_LABEL, statement->lineNumber, label, statement));
            return true;
        }
        if (InsertLoopLabelInside(statement, loopOffset, label, depth + 1))
            return true;
    }
    return false;
}

} // namespace

int FindStatementIndex(const PtrList<Instruction>& list, int32_t offset) {
    uint32_t count = list.GetCount();
    if (count == 0)
        return -1;
    if (list[0]->offset >= offset)
        return 0;
    if (count == 1)
        return -1;
    if (list[count - 1]->offset < offset)
        return static_cast<int>(count - 1);
    // Invariant: list[low] is below offset, list[high] is not.
    uint32_t low = 0;
    uint32_t high = count - 1;
    while (high - low > 1) {
        uint32_t middle = low + (high - low) / 2;
        if (list[middle]->offset < offset)
            low = middle;
        else
            high = middle;
    }
    return static_cast<int>(high);
}

void MoveRange(PtrList<Instruction>& list, uint32_t from, uint32_t to, PtrList<Instruction>& destination) {
    list.MoveRangeTo(from, to, destination);
}

bool InsertLabel(PtrList<Instruction>& list, int32_t offset) {
    return InsertLabel(list, offset, 0);
}

bool InsertLoopLabel(PtrList<Instruction>& list, int32_t loopOffset, int32_t label) {
    return InsertLoopLabel(list, loopOffset, label, 0);
}
