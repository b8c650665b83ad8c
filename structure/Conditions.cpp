// Conditional branches: inversion and the rebuilding of && and || conditions.
#include "structure/Conditions.h"

#include "util/DepthLimits.h"
#include "util/Exception.h"
#include "structure/ComplexBranchList.h"

#include <cstdint>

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
        // !(t ? a : b) is t ? !a : !b; the test keeps its sense.
        uint32_t first = 0;
        if (list->cmp == ComplexBranchList::kConditional)
            first = 1;
        else
            list->cmp = static_cast<uint8_t>(2 - list->cmp);
        for (uint32_t i = list->branches.GetCount(); i > first; --i)
            InvertCondition(list->branches[i - 1], depth + 1);
    }
}

// A target lands on the statement whose last byte is the first offset not below it:
// statements carry the offset of their last instruction, jumps the offset of their first.
bool LandsIn(int32_t target, int32_t after, int32_t upTo) {
    return after < target && target <= upTo;
}

bool IsGotoNode(const Instruction* instruction) {
    return instruction->opcode == kGoto;
}

// Whether every jump of run[from, to] goes to target or stays inside, up to the element at
// fall (the first offset after the part).
bool Closed(List<Instruction*>& run, uint32_t from, uint32_t to, int32_t target, int32_t fall) {
    for (uint32_t m = from; m <= to; ++m) {
        int32_t jump = GetBranchTarget(run[m]);
        if (jump != target && !LandsIn(jump, run[m]->offset, fall))
            return false;
    }
    return true;
}

// A run of branches [from, to] is a short-circuit condition with two exits: falling out
// after its last branch (to the element at fall) or jumping to the last branch's target. It
// splits into a prefix whose own jump exit is one of those two exits and whose every branch
// stays inside the prefix, and the rest. The prefix exit decides the operator:
//   prefix jumps where the whole jumps  => whole falls when prefix && rest
//   prefix jumps where the whole falls  => whole falls when !prefix || rest
// A goto of the run belongs to a conditional (FindConditionalSplit) and ends no prefix.
// Returns the split index k (prefix = [from, k]) or -1.
int FindSplit(List<Instruction*>& run, uint32_t from, uint32_t to, int32_t fall) {
    int32_t jump = GetBranchTarget(run[to]);
    for (uint32_t k = from; k < to; ++k) {
        if (IsGotoNode(run[k]))
            continue;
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

// A conditional whose values are conditions, t ? a : b, as javac and ecj jump through it:
//   t: jumps to b when it fails;  a: jumps to one exit of the whole;  goto (the other exit);
//   b: falls or jumps like the whole.
// The goto ends a; whichever exit it takes, a's own jump must take the other. Returns
// whether run[from, to] splits so, with t = [from, test], a = [test + 1, jump - 1] and
// b = [jump + 1, to].
struct ConditionalSplit {
    uint32_t test;
    uint32_t jump;
};

bool FindConditionalSplit(List<Instruction*>& run, uint32_t from, uint32_t to, int32_t fall,
                          ConditionalSplit& split) {
    int32_t whole = GetBranchTarget(run[to]);
    for (uint32_t g = from + 2; g < to; ++g) {
        if (!IsGotoNode(run[g]) || IsGotoNode(run[g - 1]))
            continue;
        int32_t gotoTarget = GetBranchTarget(run[g]);
        int32_t valueJump = GetBranchTarget(run[g - 1]);
        bool gotoFalls = LandsIn(gotoTarget, run[to]->offset, fall) && valueJump == whole;
        bool gotoJumps = gotoTarget == whole && LandsIn(valueJump, run[to]->offset, fall);
        if (!gotoFalls && !gotoJumps)
            continue;
        for (uint32_t k = from; k + 1 < g; ++k) {
            if (IsGotoNode(run[k]))
                continue;
            int32_t elseStart = GetBranchTarget(run[k]);
            if (!LandsIn(elseStart, run[g]->offset, run[g + 1]->offset) ||
                !Closed(run, from, k, elseStart, run[k + 1]->offset) ||
                !Closed(run, k + 1, g - 1, valueJump, run[g]->offset))
                continue;
            split.test = k;
            split.jump = g;
            return true;
        }
    }
    return false;
}

// The splits tried for one run: a run that fits no condition is given up after this many
// (each split is tried once for && and ||, then as a conditional).
constexpr uint32_t kGroupingBudget = 20000;

bool CanGroup(List<Instruction*>& run, uint32_t from, uint32_t to, int32_t fall, int depth,
              uint32_t& budget) {
    if (from == to)
        return !IsGotoNode(run[from]);
    if (depth > kMaxConditionDepth || budget == 0)
        return false;
    --budget;
    int k = FindSplit(run, from, to, fall);
    if (k >= 0) {
        uint32_t split = static_cast<uint32_t>(k);
        if (CanGroup(run, from, split, run[split + 1]->offset, depth + 1, budget) &&
            CanGroup(run, split + 1, to, fall, depth + 1, budget))
            return true;
    }
    ConditionalSplit conditional;
    if (!FindConditionalSplit(run, from, to, fall, conditional))
        return false;
    return CanGroup(run, from, conditional.test, run[conditional.test + 1]->offset, depth + 1, budget) &&
           CanGroup(run, conditional.test + 1, conditional.jump - 1, run[conditional.jump]->offset, depth + 1,
                    budget) &&
           CanGroup(run, conditional.jump + 1, to, fall, depth + 1, budget);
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
// run's nodes over and deletes its gotos. CanGroup must have accepted the same arguments.
BranchInstruction* GroupRun(List<Instruction*>& run, uint32_t from, uint32_t to, int32_t fall,
                            uint32_t& budget) {
    if (from == to) {
        InvertCondition(run[from]);
        return AsBranch(run[from]);
    }
    int k = FindSplit(run, from, to, fall);
    if (k >= 0) {
        uint32_t split = static_cast<uint32_t>(k);
        if (CanGroup(run, from, split, run[split + 1]->offset, 0, budget) &&
            CanGroup(run, split + 1, to, fall, 0, budget)) {
            bool isAnd = GetBranchTarget(run[split]) == GetBranchTarget(run[to]);
            BranchInstruction* prefix = GroupRun(run, from, split, run[split + 1]->offset, budget);
            if (!isAnd)
                InvertCondition(prefix);
            BranchInstruction* rest = GroupRun(run, split + 1, to, fall, budget);
            ComplexBranchList* list =
                new ComplexBranchList(prefix->lineNumber, run[to]->offset, AsBranch(run[to])->branch);
            list->cmp = isAnd ? ComplexBranchList::kAnd : ComplexBranchList::kOr;
            AddPart(list, prefix);
            AddPart(list, rest);
            return list;
        }
    }
    ConditionalSplit conditional{0, 0};
    if (!FindConditionalSplit(run, from, to, fall, conditional))
        throw new Exception(wxS("AggregateConditions: a condition split differently on the second pass"));
    bool gotoFalls = LandsIn(GetBranchTarget(run[conditional.jump]), run[to]->offset, fall);
    BranchInstruction* test =
        GroupRun(run, from, conditional.test, run[conditional.test + 1]->offset, budget);
    BranchInstruction* first =
        GroupRun(run, conditional.test + 1, conditional.jump - 1, run[conditional.jump]->offset, budget);
    // The first value falls to the goto; where the goto jumps instead, the whole falls when
    // the first value jumps.
    if (!gotoFalls)
        InvertCondition(first);
    BranchInstruction* second = GroupRun(run, conditional.jump + 1, to, fall, budget);
    delete run[conditional.jump];
    run[conditional.jump] = nullptr;
    ComplexBranchList* list =
        new ComplexBranchList(test->lineNumber, run[to]->offset, AsBranch(run[to])->branch);
    list->cmp = ComplexBranchList::kConditional;
    list->branches.Add(test);
    list->branches.Add(first);
    list->branches.Add(second);
    return list;
}

namespace {

// Whether candidate may belong to the run before a branch to target: a branch there too, or a
// forward branch or goto that stays inside the condition (up to the element at nextOffset).
bool IsRunPart(const Instruction* candidate, int32_t target, int32_t nextOffset) {
    bool isGoto = candidate->opcode == kGoto;
    if (!IsSimpleBranch(candidate) && !isGoto)
        return false;
    int32_t candidateTarget = GetBranchTarget(candidate);
    bool forward = isGoto ? static_cast<const Goto*>(candidate)->branch > 0
                          : static_cast<const BranchInstruction*>(candidate)->branch > 0;
    if (isGoto)
        return forward && (candidateTarget == target || candidateTarget <= nextOffset);
    return candidateTarget == target || (forward && candidateTarget <= nextOffset);
}

} // namespace

int MergeRun(PtrList<Instruction>& list, uint32_t index, int32_t nextOffset) {
    Instruction* last = list[index];
    int32_t target = GetBranchTarget(last);
    uint32_t first = index;
    while (first > 0 && index - first + 1 < kMaxRunLength) {
        Instruction* candidate = list[first - 1];
        if (!IsRunPart(candidate, target, nextOffset))
            break;
        --first;
    }
    if (first == index)
        return -1;

    List<Instruction*> run(index - first + 1);
    for (uint32_t i = first; i <= index; ++i)
        run.Add(list[i]);
    // The run's fall exit is the element after it, for a loop's bottom test as well; when
    // nothing follows (-1) only branches to the common target were collected.
    int32_t fall = nextOffset;

    // Leading branches that belong to earlier, empty ifs are left out of the condition.
    for (uint32_t start = 0; start + 1 < run.GetCount(); ++start) {
        uint32_t to = run.GetCount() - 1;
        uint32_t budget = kGroupingBudget;
        if (IsGotoNode(run[start]) || !CanGroup(run, start, to, fall, 0, budget))
            continue;
        for (uint32_t i = index + 1; i > first + start; --i)
            list.RemoveAt(i - 1);
        // The splits CanGroup accepted are found again on the way down.
        uint32_t unbounded = UINT32_MAX;
        BranchInstruction* condition = GroupRun(run, start, to, fall, unbounded);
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
            if (i > 0 && IsRunPart(list[i - 1], GetBranchTarget(p), nextOffset)) {
                {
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
