// Conditional branches: inversion and the rebuilding of && and || conditions.
#include "structure/Conditions.h"

#include "util/DepthLimits.h"
#include "structure/ComplexBranchList.h"

namespace {

// Longer runs are left as separate ifs; the decomposition is quadratic in the run length.
constexpr uint32_t kMaxRunLength = 256;

BranchInstruction* AsBranch(Instruction* instruction) {
    return static_cast<BranchInstruction*>(instruction);
}

void InvertCondition(Instruction* instruction, int depth) {
    if (depth > kMaxConditionDepth)
        throw new Exception(wxS("InvertCondition: condition nested too deeply"));
    if (IsSimpleBranch(instruction)) {
        BranchInstruction* branch = AsBranch(instruction);
        branch->cmp = static_cast<uint8_t>(7 - branch->cmp);
        if (instruction->opcode == IFCMP)
            static_cast<IfCmp*>(instruction)->takenOnNaN = !static_cast<IfCmp*>(instruction)->takenOnNaN;
    } else if (instruction != nullptr && instruction->opcode == COMPLEXIF) {
        ComplexBranchList* list = static_cast<ComplexBranchList*>(instruction);
        list->cmp = static_cast<uint8_t>(2 - list->cmp);
        for (uint32_t i = list->branches.GetCount(); i > 0; --i)
            InvertCondition(list->branches[i - 1], depth + 1);
    }
}

// A target lands on the statement whose last byte is the first offset not below it:
// statements carry the offset of their last instruction, jumps the offset of their first.
bool LandsIn(int32_t target, int32_t after, int32_t upTo) {
    return after < target && target <= upTo;
}

// A run of branches [from, to] is a short-circuit condition with two exits: falling out
// after its last branch (to the element at fall) or jumping to the last branch's target. It
// splits into a prefix whose own jump exit is one of those two exits and whose every branch
// stays inside the prefix, and the rest. The prefix exit decides the operator:
//   prefix jumps where the whole jumps  => whole falls when prefix && rest
//   prefix jumps where the whole falls  => whole falls when !prefix || rest
// Returns the split index k (prefix = [from, k]) or -1.
int FindSplit(List<BranchInstruction*>& run, uint32_t from, uint32_t to, int32_t fall) {
    int32_t jump = GetBranchTarget(run[to]);
    for (uint32_t k = from; k < to; ++k) {
        int32_t prefixJump = GetBranchTarget(run[k]);
        if (prefixJump != jump && !LandsIn(prefixJump, run[to]->offset, fall))
            continue;
        int32_t prefixFall = run[k + 1]->offset;
        bool closed = true;
        for (uint32_t m = from; m < k && closed; ++m) {
            int32_t target = GetBranchTarget(run[m]);
            closed = target == prefixJump || LandsIn(target, run[m]->offset, prefixFall);
        }
        if (closed)
            return static_cast<int>(k);
    }
    return -1;
}

bool CanGroup(List<BranchInstruction*>& run, uint32_t from, uint32_t to, int32_t fall, int depth) {
    if (from == to)
        return true;
    if (depth > kMaxConditionDepth)
        return false;
    int k = FindSplit(run, from, to, fall);
    if (k < 0)
        return false;
    uint32_t split = static_cast<uint32_t>(k);
    return CanGroup(run, from, split, run[split + 1]->offset, depth + 1) &&
           CanGroup(run, split + 1, to, fall, depth + 1);
}

// Appends part to list, flattening a compound part of the same type into it.
void AddPart(ComplexBranchList* list, BranchInstruction* part) {
    if (part->opcode == COMPLEXIF && part->cmp == list->cmp) {
        ComplexBranchList* inner = static_cast<ComplexBranchList*>(part);
        inner->branches.MoveRangeTo(0, inner->branches.GetCount(), list->branches);
        delete inner;
    } else {
        list->branches.Add(part);
    }
}

} // namespace

bool IsSimpleBranch(const Instruction* instruction) {
    return instruction != nullptr &&
           (instruction->opcode == IF || instruction->opcode == IFCMP || instruction->opcode == IFXNULL);
}

bool IsConditionalBranch(const Instruction* instruction) {
    return IsSimpleBranch(instruction) || (instruction != nullptr && instruction->opcode == COMPLEXIF);
}

int32_t GetBranchTarget(const Instruction* instruction) {
    if (instruction->opcode == kGoto)
        return instruction->offset + static_cast<const Goto*>(instruction)->branch;
    return instruction->offset + static_cast<const BranchInstruction*>(instruction)->branch;
}

void InvertCondition(Instruction* instruction) {
    InvertCondition(instruction, 0);
}

// Builds the condition under which control falls out of run[from, to] at fall; takes the
// run's nodes over. CanGroup must have accepted the same arguments.
BranchInstruction* GroupRun(List<BranchInstruction*>& run, uint32_t from, uint32_t to, int32_t fall) {
    if (from == to) {
        InvertCondition(run[from]);
        return run[from];
    }
    uint32_t split = static_cast<uint32_t>(FindSplit(run, from, to, fall));
    bool isAnd = GetBranchTarget(run[split]) == GetBranchTarget(run[to]);
    BranchInstruction* prefix = GroupRun(run, from, split, run[split + 1]->offset);
    if (!isAnd)
        InvertCondition(prefix);
    BranchInstruction* rest = GroupRun(run, split + 1, to, fall);
    ComplexBranchList* list = new ComplexBranchList(prefix->lineNumber, run[to]->offset, run[to]->branch);
    list->cmp = isAnd ? ComplexBranchList::kAnd : ComplexBranchList::kOr;
    AddPart(list, prefix);
    AddPart(list, rest);
    return list;
}

int MergeRun(PtrList<Instruction>& list, uint32_t index, int32_t nextOffset) {
    Instruction* last = list[index];
    int32_t target = GetBranchTarget(last);
    uint32_t first = index;
    while (first > 0 && index - first + 1 < kMaxRunLength) {
        Instruction* candidate = list[first - 1];
        if (!IsSimpleBranch(candidate))
            break;
        int32_t candidateTarget = GetBranchTarget(candidate);
        if (candidateTarget != target && !(AsBranch(candidate)->branch > 0 && candidateTarget <= nextOffset))
            break;
        --first;
    }
    if (first == index)
        return -1;

    List<BranchInstruction*> run(index - first + 1);
    for (uint32_t i = first; i <= index; ++i)
        run.Add(AsBranch(list[i]));
    // The run's fall exit is the element after it, for a loop's bottom test as well; when
    // nothing follows (-1) only branches to the common target were collected.
    int32_t fall = nextOffset;

    // Leading branches that belong to earlier, empty ifs are left out of the condition.
    for (uint32_t start = 0; start + 1 < run.GetCount(); ++start) {
        uint32_t to = run.GetCount() - 1;
        if (!CanGroup(run, start, to, fall, 0))
            continue;
        for (uint32_t i = index + 1; i > first + start; --i)
            list.RemoveAt(i - 1);
        BranchInstruction* condition = GroupRun(run, start, to, fall);
        if (AsBranch(last)->branch < 0)
            InvertCondition(condition);
        list.Insert(first + start, condition);
        return static_cast<int>(first + start);
    }
    return -1;
}

void AggregateConditions(PtrList<Instruction>& list) {
    int32_t nextOffset = -1;
    for (uint32_t i = list.GetCount(); i > 0;) {
        --i;
        Instruction* p = list[i];
        if (IsSimpleBranch(p)) {
            bool merged = false;
            if (i > 0 && IsSimpleBranch(list[i - 1])) {
                Instruction* q = list[i - 1];
                int32_t qTarget = GetBranchTarget(q);
                if (qTarget == GetBranchTarget(p) || (AsBranch(q)->branch > 0 && qTarget <= nextOffset)) {
                    int at = MergeRun(list, i, nextOffset);
                    if (at >= 0) {
                        i = static_cast<uint32_t>(at);
                        merged = true;
                    }
                }
            }
            if (!merged && AsBranch(p)->branch > 0)
                InvertCondition(p);
        }
        nextOffset = list[i]->offset;
    }
}
