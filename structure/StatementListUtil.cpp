// Statement list helpers: search by offset, moving ranges, placing labels.
#include "structure/StatementListUtil.h"

#include "analysis/LocalVariables.h"
#include "structure/FastInstructions.h"

namespace {

constexpr int kMaxStatementDepth = kMaxStatementWalkDepth;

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
    case FAST_BLOCK:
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
    case FAST_BLOCK:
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

// The statement lists directly inside statement, through labels.
void CollectSubLists(Instruction* statement, List<PtrList<Instruction>*>& lists, int depth) {
    if (depth > kMaxStatementDepth)
        throw new Exception(wxS("InsertBlockLabel: statements nested too deeply"));
    switch (statement->opcode) {
    case FAST_IF_ELSE:
        lists.Add(&static_cast<FastTest2Lists*>(statement)->instructions);
        lists.Add(&static_cast<FastTest2Lists*>(statement)->instructions2);
        return;
    case FAST_SWITCH:
        for (FastSwitchPair* pair : static_cast<FastSwitch*>(statement)->pairs)
            lists.Add(&pair->instructions);
        return;
    case FAST_TRY: {
        FastTry* fastTry = static_cast<FastTry*>(statement);
        lists.Add(&fastTry->instructions);
        for (FastCatch* fastCatch : fastTry->catches)
            lists.Add(&fastCatch->instructions);
        lists.Add(&fastTry->finallyInstructions);
        return;
    }
    case FAST_LABEL: {
        Instruction* inner = static_cast<FastLabel*>(statement)->instruction;
        if (inner != nullptr)
            CollectSubLists(inner, lists, depth + 1);
        return;
    }
    case FAST_WHILE:
    case FAST_DO_WHILE:
    case FAST_INFINITE_LOOP:
    case FAST_FOR:
    case FAST_IF_SIMPLE:
    case FAST_SYNCHRONIZED:
    case FAST_BLOCK:
        lists.Add(&static_cast<FastList*>(statement)->instructions);
        return;
    default:
        return;
    }
}

int32_t LabelledJumpTarget(const Instruction* statement) {
    if (statement->opcode != FAST_IF_LABELED_BREAK && statement->opcode != FAST_GOTO_LABELED_BREAK)
        return -1;
    const Instruction* jump = static_cast<const FastInstruction*>(statement)->instruction;
    if (jump == nullptr)
        return -1;
    if (jump->opcode == kGoto)
        return jump->offset + static_cast<const Goto*>(jump)->branch;
    return jump->offset + static_cast<const BranchInstruction*>(jump)->branch;
}

// The offsets of the first and the last labelled break to label within list.
void FindLabelledBreaks(PtrList<Instruction>& list, int32_t label, int32_t& first, int32_t& last, int depth) {
    if (depth > kMaxStatementDepth)
        throw new Exception(wxS("InsertBlockLabel: statements nested too deeply"));
    for (Instruction* statement : list) {
        if (LabelledJumpTarget(statement) == label) {
            if (first < 0 || statement->offset < first)
                first = statement->offset;
            if (statement->offset > last)
                last = statement->offset;
            continue;
        }
        List<PtrList<Instruction>*> lists(4);
        CollectSubLists(statement, lists, depth + 1);
        for (PtrList<Instruction>* inner : lists)
            FindLabelledBreaks(*inner, label, first, last, depth + 1);
    }
}

// Index of the statement that holds the byte at offset: a statement's offset is that of the
// last instruction it stands for, so it is the first statement not below offset. Declarations
// without value sit at the top of a list out of offset order and hold no code.
uint32_t StatementHolding(const PtrList<Instruction>& list, int32_t offset) {
    uint32_t i = 0;
    while (i < list.GetCount() && ((list[i]->opcode == FAST_DECLARE &&
                                    static_cast<FastDeclaration*>(list[i])->instruction == nullptr) ||
                                   list[i]->offset < offset))
        ++i;
    return i;
}

// A variable declared in the new block but still used after it is declared before the block:
//   { T x = v; ... } use(x) => T x; { x = v; ... } use(x)
void HoistDeclarations(PtrList<Instruction>& list, uint32_t& at, PtrList<Instruction>& block,
                       LocalVariables& variables) {
    int32_t blockEnd = block.GetLast()->offset;
    for (uint32_t i = 0; i < block.GetCount(); ++i) {
        if (block[i]->opcode != FAST_DECLARE)
            continue;
        FastDeclaration* declaration = static_cast<FastDeclaration*>(block[i]);
        LocalVariable* variable =
            variables.SearchLocalVariableWithIndexAndOffset(declaration->index, declaration->offset);
        if (variable == nullptr && declaration->instruction != nullptr)
            variable = variables.SearchLocalVariable(declaration->index, declaration->offset + 4);
        if (variable == nullptr || variable->startPc + variable->length - 1 <= blockEnd)
            continue;
        if (declaration->instruction != nullptr) {
            block.Set(i, declaration->instruction);
            declaration->instruction = nullptr;
        } else {
            block.RemoveAt(i--);
        }
        declaration->lineNumber = 0;
        declaration->offset = variable->startPc;
        list.Insert(at++, declaration);
    }
}

bool InsertBlockLabel(PtrList<Instruction>& list, int32_t label, int32_t first, int32_t last,
                      LocalVariables& variables, int depth) {
    if (depth > kMaxStatementDepth)
        throw new Exception(wxS("InsertBlockLabel: statements nested too deeply"));
    uint32_t from = StatementHolding(list, first);
    uint32_t to = StatementHolding(list, last);
    uint32_t target = StatementHolding(list, label);
    if (from == to && to == target && target < list.GetCount()) {
        List<PtrList<Instruction>*> lists(4);
        CollectSubLists(list[target], lists, depth + 1);
        for (PtrList<Instruction>* inner : lists) {
            if (inner->IsEmpty() || inner->GetLast()->offset < label)
                continue;
            if (StatementHolding(*inner, first) == inner->GetCount())
                continue;
            return InsertBlockLabel(*inner, label, first, last, variables, depth + 1);
        }
        return false;
    }
    // A break leaves the block to the statement at the label; it must hold every break and
    // none may lie behind the label.
    if (to >= target || target >= list.GetCount() || from >= target)
        return false;
    FastList* block = new FastList(FAST_BLOCK, 0, list[target - 1]->offset);
    MoveRange(list, from, target, block->instructions);
    uint32_t at = from;
    HoistDeclarations(list, at, block->instructions, variables);
    list.Insert(at, new FastLabel(FAST_LABEL, 0, label, block));
    return true;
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

uint32_t LowerBoundOffset(const PtrList<Instruction>& list, uint32_t from, uint32_t to, int32_t offset) {
    while (from < to) {
        uint32_t middle = from + (to - from) / 2;
        if (list[middle]->offset < offset)
            from = middle + 1;
        else
            to = middle;
    }
    return from;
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

bool InsertBlockLabel(PtrList<Instruction>& list, int32_t label, LocalVariables& variables) {
    int32_t first = -1;
    int32_t last = -1;
    FindLabelledBreaks(list, label, first, last, 0);
    if (first < 0 || first >= label)
        return false;
    return InsertBlockLabel(list, label, first, last, variables, 0);
}

void CollectNestedLists(Instruction* statement, List<PtrList<Instruction>*>& lists, bool throughLabels) {
    switch (statement->opcode) {
    case FAST_WHILE:
    case FAST_DO_WHILE:
    case FAST_INFINITE_LOOP:
    case FAST_FOR:
    case FAST_IF_SIMPLE:
    case FAST_SYNCHRONIZED:
    case FAST_BLOCK:
        lists.Add(&static_cast<FastList*>(statement)->instructions);
        break;
    case FAST_IF_ELSE:
        lists.Add(&static_cast<FastTest2Lists*>(statement)->instructions);
        lists.Add(&static_cast<FastTest2Lists*>(statement)->instructions2);
        break;
    case FAST_TRY: {
        auto* node = static_cast<FastTry*>(statement);
        lists.Add(&node->instructions);
        for (FastCatch* handler : node->catches)
            if (handler != nullptr)
                lists.Add(&handler->instructions);
        lists.Add(&node->finallyInstructions);
        break;
    }
    case FAST_SWITCH:
        for (FastSwitchPair* pair : static_cast<FastSwitch*>(statement)->pairs)
            if (pair != nullptr)
                lists.Add(&pair->instructions);
        break;
    case FAST_LABEL: {
        Instruction* inner = static_cast<FastLabel*>(statement)->instruction;
        if (throughLabels && inner != nullptr)
            CollectNestedLists(inner, lists, true);
        break;
    }
    default:
        break;
    }
}
