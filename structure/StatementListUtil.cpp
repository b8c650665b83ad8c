// Statement list helpers: search by offset, moving ranges, placing labels.
#include "structure/StatementListUtil.h"

#include "classfile/LocalVariables.h"
#include "structure/FastInstructions.h"

namespace {


bool InsertLabel(PtrList<Instruction>& list, int32_t offset, int depth);

bool InsertLabelInside(Instruction* statement, int32_t offset, int depth) {
    List<NestedList> lists(4);
    statement->CollectStatementLists(lists);
    // The lists in order, except that a run of cases or catches is searched from its last one.
    for (uint32_t i = 0; i < lists.GetCount();) {
        uint32_t end = i + 1;
        if (lists[i].part == NestedList::kCase || lists[i].part == NestedList::kCatch)
            while (end < lists.GetCount() && lists[end].part == lists[i].part)
                ++end;
        for (uint32_t k = end; k > i; --k)
            if (InsertLabel(*lists[k - 1].list, offset, depth))
                return true;
        i = end;
    }
    return false;
}

bool InsertLabel(PtrList<Instruction>& list, int32_t offset, int depth) {
    if (depth > kMaxStatementWalkDepth)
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
    if (statement->opcode == FAST_LABEL) {
        Instruction* inner = static_cast<FastLabel*>(statement)->instruction;
        return inner != nullptr && InsertLoopLabelInside(inner, loopOffset, label, depth + 1);
    }
    List<NestedList> lists(4);
    statement->CollectStatementLists(lists);
    for (const NestedList& nested : lists)
        if (InsertLoopLabel(*nested.list, loopOffset, label, depth))
            return true;
    return false;
}

bool InsertLoopLabel(PtrList<Instruction>& list, int32_t loopOffset, int32_t label, int depth) {
    if (depth > kMaxStatementWalkDepth)
        throw new Exception(wxS("InsertLoopLabel: statements nested too deeply"));
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        Instruction* statement = list[i];
        // Labels already on the loop stay outermost-first: labelA: labelB: while ... A label
        // continued to (a target inside the loop, up to its closing jump) must label the loop
        // itself, so it goes innermost; a label broken to (after the loop) outermost.
        Instruction* target = statement;
        FastLabel* innermost = nullptr;
        while (target->opcode == FAST_LABEL && static_cast<FastLabel*>(target)->instruction != nullptr) {
            innermost = static_cast<FastLabel*>(target);
            target = innermost->instruction;
        }
        if (IsLoop(target->opcode) && target->offset == loopOffset) {
            if (innermost != nullptr && label <= loopOffset)
                innermost->instruction = new FastLabel(FAST_LABEL, target->lineNumber, label, target);
            else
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
    if (depth > kMaxStatementWalkDepth)
        throw new Exception(wxS("InsertBlockLabel: statements nested too deeply"));
    if (statement->opcode == FAST_LABEL) {
        Instruction* inner = static_cast<FastLabel*>(statement)->instruction;
        if (inner != nullptr)
            CollectSubLists(inner, lists, depth + 1);
        return;
    }
    CollectNestedLists(statement, lists, false);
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
    if (depth > kMaxStatementWalkDepth)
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
    if (depth > kMaxStatementWalkDepth)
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
    if (statement->opcode == FAST_LABEL) {
        Instruction* inner = static_cast<FastLabel*>(statement)->instruction;
        if (throughLabels && inner != nullptr)
            CollectNestedLists(inner, lists, true);
        return;
    }
    List<NestedList> nested(4);
    statement->CollectStatementLists(nested);
    for (const NestedList& entry : nested)
        lists.Add(entry.list);
}
