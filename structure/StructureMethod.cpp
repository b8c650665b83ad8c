// Loops, if/else and jumps: the driver of structuring and its recognisers.
#include "structure/StructureMethod.h"

#include "classfile/LocalVariables.h"
#include "structure/StatementListExpressions.h"
#include "classfile/ClassFile.h"
#include "classfile/Method.h"
#include "structure/ComplexBranchList.h"
#include "structure/Conditions.h"
#include "structure/ExceptionStructurer.h"
#include "structure/FastInstructions.h"
#include "structure/StatementListUtil.h"
#include "structure/SwitchStructurer.h"
#include "structure/TryClassLiterals.h"
#include "util/StringToValueMap.h"

#include <memory>

namespace {

struct Context {
    Method* method;
    LabelSet& labels;
};

void CheckDepth(int depth) {
    if (depth > kMaxStatementNesting)
        throw new Exception(wxS("StructureRegion: statements nested too deeply"));
}

bool IsGoto(const Instruction* instruction) {
    return instruction != nullptr && instruction->opcode == kGoto;
}

int32_t GotoBranch(const Instruction* instruction) {
    return static_cast<const Goto*>(instruction)->branch;
}

int32_t BranchOf(const Instruction* instruction) {
    return static_cast<const BranchInstruction*>(instruction)->branch;
}

bool IsReturn(const Instruction* instruction) {
    return instruction != nullptr && (instruction->opcode == kReturn || instruction->opcode == XRETURN);
}

bool IsLocalStore(const Instruction* instruction) {
    return instruction != nullptr &&
           (instruction->opcode == kIstore || instruction->opcode == kAstore || instruction->opcode == STORE);
}

int32_t SlotOf(const Instruction* instruction) {
    return static_cast<const IndexInstruction*>(instruction)->index;
}

// A statement that may stand in a for header: a plain expression statement, no jump,
// return or compound statement.
bool IsForPart(const Instruction* instruction) {
    if (instruction == nullptr || IsFastOpcode(instruction->opcode) || IsConditionalBranch(instruction))
        return false;
    switch (instruction->opcode) {
    case kGoto:
    case kReturn:
    case XRETURN:
    case kAthrow:
    case kTableswitch:
    case kLookupswitch:
    case kMonitorenter:
    case kMonitorexit:
    case kJsr:
    case kRet:
        return false;
    default:
        return true;
    }
}

bool InRange(int32_t target, int32_t from, int32_t to) {
    return from < target && target <= to;
}

int32_t RegionEnd(const PtrList<Instruction>& list, const StructureRegionBounds& bounds) {
    if (bounds.regionEnd != -1)
        return bounds.regionEnd;
    return list.IsEmpty() ? -1 : list[list.GetCount() - 1]->offset;
}

// The variable a store writes: its range usually starts at the instruction after the store.
LocalVariable* FindStoredVariable(LocalVariables& variables, int32_t slot, int32_t offset) {
    LocalVariable* variable = variables.SearchLocalVariableWithIndexAndOffset(slot, offset);
    if (variable != nullptr)
        return variable;
    LocalVariable* best = nullptr;
    for (uint32_t i = 0; i < variables.GetCount(); ++i) {
        LocalVariable* candidate = variables.Get(i);
        if (candidate->index != slot || candidate->startPc <= offset || candidate->startPc > offset + 4)
            continue;
        if (best == nullptr || candidate->startPc < best->startPc)
            best = candidate;
    }
    return best;
}

// What is known of a list when it is structured. A then- or else-list is cut out of a list
// whose loops, try blocks, switches and boolean returns are rebuilt already, under the same loop
// bounds, so those steps would find nothing in it: skipping them, and finding the ends of
// blocks by binary search, keeps the work of a nest proportional to its size.
struct ListFacts {
    bool ordered = false;  ///< The offsets never decrease along the list
    bool prepared = false; ///< Loops, try blocks, switches and boolean returns are done
};

void StructureRegionAt(PtrList<Instruction>& list, Context& context, const StructureRegionBounds& bounds,
                       int depth, ListFacts facts);

bool OffsetsAscending(const PtrList<Instruction>& list) {
    for (uint32_t i = 1; i < list.GetCount(); ++i)
        if (list[i]->offset < list[i - 1]->offset)
            return false;
    return true;
}

// Index of the first element of list[from, to) whose offset is not below limit, or to when
// there is none; in an ordered list the elements below limit come first.
uint32_t FirstNotBelow(const PtrList<Instruction>& list, uint32_t from, uint32_t to, int32_t limit,
                       bool ordered) {
    if (ordered)
        return LowerBoundOffset(list, from, to, limit);
    while (from < to && list[from]->offset < limit)
        ++from;
    return from;
}

// Start of the run of elements just before index whose offsets are not below start.
uint32_t RunStart(const PtrList<Instruction>& list, uint32_t index, int32_t start, bool ordered) {
    if (ordered)
        return FirstNotBelow(list, 0, index, start, true);
    uint32_t first = index;
    while (first > 0 && list[first - 1]->offset >= start)
        --first;
    return first;
}

bool Continues(int32_t target, int32_t continueFrom, int32_t continueTo, int32_t loopStart) {
    return InRange(target, continueFrom, continueTo) || (loopStart >= 0 && target == loopStart);
}

bool ContinuesSomeLoop(int32_t target, const StructureRegionBounds& bounds) {
    if (Continues(target, bounds.continueFrom, bounds.continueTo, bounds.loopStart))
        return true;
    for (const LoopScope* scope = bounds.loop; scope != nullptr; scope = scope->outer)
        if (Continues(target, scope->continueFrom, scope->continueTo, scope->loopStart))
            return true;
    return false;
}

// The enclosing loop (beyond the innermost) that a jump to target continues (continues is
// set) or leaves; null when none does.
const LoopScope* FindOuterLoop(int32_t target, const StructureRegionBounds& bounds, bool& continues) {
    for (const LoopScope* scope = bounds.loop != nullptr ? bounds.loop->outer : nullptr; scope != nullptr;
         scope = scope->outer) {
        if (Continues(target, scope->continueFrom, scope->continueTo, scope->loopStart)) {
            continues = true;
            return scope;
        }
        if (InRange(target, scope->breakFrom, scope->breakTo)) {
            continues = false;
            return scope;
        }
    }
    return nullptr;
}

void AddLabel(LabelSet& labels, int32_t target, int32_t loopOffset) {
    LabelSet::Entry* entry = labels.GetEntry(target);
    if (entry == nullptr)
        labels.Put(target, loopOffset);
    else if (loopOffset != kLabelAtTarget)
        entry->GetValue() = loopOffset;
}

// Removes forward gotos that land on the element right after them:
//   goto L; L: x => x
void RemoveGotosToNext(PtrList<Instruction>& list, uint32_t keepLast) {
    if (list.GetCount() <= keepLast)
        return;
    for (uint32_t i = list.GetCount() - keepLast; i > 0; --i) {
        uint32_t at = i - 1;
        Instruction* element = list[at];
        if (!IsGoto(element) || GotoBranch(element) <= 0 || at + 1 >= list.GetCount())
            continue;
        if (GetBranchTarget(element) <= list[at + 1]->offset)
            delete list.RemoveAt(at);
    }
}

Instruction* NewReturn(uint16_t lineNumber, int32_t offset) {
    return new Return(lineNumber, offset);
}

// Takes the statements [from, to) out of list into a fresh list.
std::unique_ptr<PtrList<Instruction>> Cut(PtrList<Instruction>& list, uint32_t from, uint32_t to) {
    auto part = std::make_unique<PtrList<Instruction>>();
    if (from < to)
        MoveRange(list, from, to, *part);
    return part;
}

void MoveAll(PtrList<Instruction>& from, PtrList<Instruction>& to) {
    if (!from.IsEmpty())
        MoveRange(from, 0, from.GetCount(), to);
}

// The first statement of a loop body, past declarations without initialiser.
int FirstBodyStatement(const PtrList<Instruction>& body) {
    for (uint32_t i = 0; i < body.GetCount(); ++i) {
        const Instruction* statement = body[i];
        if (statement->opcode == FAST_DECLARE &&
            static_cast<const FastDeclaration*>(statement)->instruction == nullptr)
            continue;
        return static_cast<int>(i);
    }
    return -1;
}

// The shape of a loop whose exit test javac put at the top: a leading if-break (or an
// if-return when the loop is followed by the same return). Returns the index of that
// statement in the body, or -1.
int FindTopExitTest(const PtrList<Instruction>& body, const PtrList<Instruction>& list, uint32_t gotoIndex) {
    int first = FirstBodyStatement(body);
    if (first < 0)
        return -1;
    const Instruction* statement = body[static_cast<uint32_t>(first)];
    const Instruction* afterLoop = gotoIndex + 1 < list.GetCount() ? list[gotoIndex + 1] : nullptr;
    if (statement->opcode == FAST_IF_SIMPLE) {
        const FastTestList* ifStatement = static_cast<const FastTestList*>(statement);
        // Only a return without value can be moved behind the loop unchanged.
        if (ifStatement->instructions.GetCount() == 1 && ifStatement->instructions[0]->opcode == kReturn &&
            afterLoop != nullptr && afterLoop->opcode == kReturn)
            return first;
        return -1;
    }
    if (statement->opcode == FAST_IF_BREAK) {
        const Instruction* branch = static_cast<const FastInstruction*>(statement)->instruction;
        int32_t target = GetBranchTarget(branch);
        int32_t gotoOffset = list[gotoIndex]->offset;
        if (target > gotoOffset && (afterLoop == nullptr || target <= afterLoop->offset))
            return first;
    }
    return -1;
}

// Takes the exit condition out of the statement at index of body and deletes the statement;
// the condition is inverted so that it states when the loop goes on.
Instruction* TakeExitTest(PtrList<Instruction>& body, uint32_t index) {
    Instruction* statement = body.RemoveAt(index);
    Instruction* test;
    if (statement->opcode == FAST_IF_SIMPLE) {
        FastTestList* ifStatement = static_cast<FastTestList*>(statement);
        test = ifStatement->test;
        ifStatement->test = nullptr;
    } else {
        FastInstruction* ifBreak = static_cast<FastInstruction*>(statement);
        test = ifBreak->instruction;
        ifBreak->instruction = nullptr;
    }
    delete statement;
    InvertCondition(test);
    return test;
}

} // namespace
void CollectJumpTargets(const Instruction* element, List<int32_t>& targets, int depth);
namespace {

// The statement before a loop starting at start can be the loop's for initialiser only when
// every way into the loop runs it: no jump of list but the loop's own (at loopIndex) goes to
// the start. (if (c) n += 8; while (t) ... jumps over n += 8 straight to the test.)
bool RunsBeforeEveryEntry(const PtrList<Instruction>& list, uint32_t loopIndex, int32_t start) {
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        if (i == loopIndex)
            continue;
        const Instruction* element = list[i];
        if ((IsGoto(element) || IsConditionalBranch(element)) && GetBranchTarget(element) == start)
            return false;
        List<int32_t> targets;
        CollectJumpTargets(element, targets, 0);
        for (int32_t target : targets)
            if (target == start)
                return false;
    }
    return true;
}

// Whether a branch of list, or of a condition list made of several, goes to target.
bool BranchesTo(const PtrList<Instruction>& list, int32_t target) {
    for (const Instruction* element : list) {
        if (element->opcode == COMPLEXIF) {
            for (const BranchInstruction* part : static_cast<const ComplexBranchList*>(element)->branches)
                if (part != nullptr && GetBranchTarget(part) == target)
                    return true;
        } else if ((IsGoto(element) || IsConditionalBranch(element)) && GetBranchTarget(element) == target) {
            return true;
        }
    }
    return false;
}

// A for loop runs its update before every test but the first; a branch of the body that goes
// straight to the test skips the last statement, so that statement cannot be the update.
int KeepUpdateInBody(int decision) {
    return decision == 3 ? 1 : decision == 2 ? 0 : decision;
}

// Builds the for or while node for a loop with test at the top. list[loopIndex] is where the
// loop goes; the init candidate, when used, is at loopIndex - 1 and is taken over.
// bodyBranchesToTest: the body had a branch back to the test.
Instruction* MakeTopTestLoop(PtrList<Instruction>& list, uint32_t& loopIndex,
                             std::unique_ptr<PtrList<Instruction>> body, Instruction* test,
                             int32_t loopOffset, int32_t loopStart, bool bodyBranchesToTest) {
    Instruction* init =
        loopIndex > 0 && RunsBeforeEveryEntry(list, loopIndex, loopStart) ? list[loopIndex - 1] : nullptr;
    Instruction* inc = body->IsEmpty() ? nullptr : body->GetLast();
    int decision = 0;
    if (init != nullptr && inc != nullptr && IsForPart(init) && IsForPart(inc)) {
        uint16_t previousLine = body->GetCount() >= 2 ? (*body)[body->GetCount() - 2]->lineNumber : 0;
        decision = DecideForLoop(test, inc, init, previousLine);
        if (bodyBranchesToTest)
            decision = KeepUpdateInBody(decision);
    }
    Instruction* loop;
    if (decision == 0) {
        FastTestList* whileLoop = new FastTestList(FAST_WHILE, test->lineNumber, loopOffset, test);
        MoveAll(*body, whileLoop->instructions);
        loop = whileLoop;
    } else {
        Instruction* forInit = nullptr;
        Instruction* forInc = nullptr;
        if (decision == 1 || decision == 3) {
            forInit = list.RemoveAt(loopIndex - 1);
            --loopIndex;
        }
        if (decision == 2 || decision == 3)
            forInc = body->RemoveAt(body->GetCount() - 1);
        uint16_t line = forInit != nullptr ? forInit->lineNumber : test->lineNumber;
        FastFor* forLoop = new FastFor(FAST_FOR, line, loopOffset, forInit, test, forInc);
        MoveAll(*body, forLoop->instructions);
        loop = forLoop;
    }
    return loop;
}

// Backward goto at index: the loop body is the run of elements from the goto's target on.
//   S: body; goto S => while (true) { body }
//   S: if (!c) break; body; goto S => while (c) { body } (or for)
// Returns the index of the new loop node.
uint32_t MakeLoopFromGoto(PtrList<Instruction>& list, uint32_t index, Context& context,
                          const StructureRegionBounds& outer, int depth, bool ordered) {
    Instruction* jump = list[index];
    int32_t start = GetBranchTarget(jump);
    uint32_t first = RunStart(list, index, start, ordered);
    int32_t gotoOffset = jump->offset;
    // A jump from just before the loop into its body enters it in the middle (ecj's loop
    // whose test ends in a constant: goto T; S: body; T: if (!c) break; goto S): taken as a
    // loop from S, the body would run once before the first test.
    Instruction* before = first > 0 ? list[first - 1] : nullptr;
    if (before != nullptr && IsGoto(before) && GotoBranch(before) > 0 && GetBranchTarget(before) > start &&
        GetBranchTarget(before) < gotoOffset)
        throw new UnexpectedInstructionException(wxS("MakeLoopFromGoto: jump into the loop body"));
    std::unique_ptr<PtrList<Instruction>> body = Cut(list, first, index);
    index = first;

    StructureRegionBounds bounds;
    bounds.returnOffset = outer.returnOffset;
    bounds.continueFrom = body->IsEmpty() ? gotoOffset - 1 : body->GetLast()->offset;
    bounds.continueTo = gotoOffset;
    bounds.loopStart = start;
    bool branchesToTest = BranchesTo(*body, start);
    // A for loop's continue jumps to its increment, the body's last element: foresee it
    // when the raw body already has the shape of a counting loop.
    if (!branchesToTest && body->GetCount() >= 2 && first > 0 && IsConditionalBranch((*body)[0]) && BranchOf((*body)[0]) > 0 &&
        IsForPart(list[first - 1]) && IsForPart(body->GetLast()) && RunsBeforeEveryEntry(list, index, start)) {
        uint16_t previousLine = (*body)[body->GetCount() - 2]->lineNumber;
        int decision = DecideForLoop((*body)[0], body->GetLast(), list[first - 1], previousLine);
        if (decision == 2 || decision == 3)
            bounds.continueFrom = (*body)[body->GetCount() - 2]->offset;
    }
    bounds.regionStart = first > 0 ? list[first - 1]->offset : outer.regionStart;
    // A variable first assigned in the exit test, while ((x = f()) != null), is read by the
    // loop's header and so is declared outside the body.
    if (!body->IsEmpty() && IsConditionalBranch((*body)[0]) && (*body)[0]->offset > bounds.regionStart)
        bounds.regionStart = (*body)[0]->offset;
    bounds.breakFrom = gotoOffset;
    bounds.breakTo = index + 1 < list.GetCount() ? list[index + 1]->offset : RegionEnd(list, outer);
    bounds.regionEnd = gotoOffset;
    LoopScope scope{bounds.continueFrom, bounds.continueTo, bounds.loopStart, bounds.breakFrom,
                    bounds.breakTo,      gotoOffset,        outer.loop};
    bounds.loop = &scope;
    StructureRegionAt(*body, context, bounds, depth + 1, ListFacts{ordered, false});

    int exitTest = FindTopExitTest(*body, list, index);
    Instruction* loop;
    if (exitTest >= 0) {
        Instruction* test = TakeExitTest(*body, static_cast<uint32_t>(exitTest));
        loop = MakeTopTestLoop(list, index, std::move(body), test, gotoOffset, start, branchesToTest);
    } else {
        FastList* endless = new FastList(FAST_INFINITE_LOOP, 0, gotoOffset);
        MoveAll(*body, endless->instructions);
        loop = endless;
    }
    delete list.Set(index, loop);
    return index;
}

// Whether a jump of list, outside the statement at target itself, goes to target.
bool JumpsTo(const PtrList<Instruction>& list, int32_t target) {
    for (const Instruction* element : list)
        if (element->offset != target && (IsGoto(element) || IsConditionalBranch(element)) &&
            GetBranchTarget(element) == target)
            return true;
    return false;
}


// Backward conditional branch at index: a loop whose test is at the bottom.
//   S: body; if (c) goto S => do { body } while (c);
//   goto T; S: body; T: if (c) goto S => while (c) { body } (or for)
uint32_t MakeLoopFromBranch(PtrList<Instruction>& list, uint32_t index, Context& context,
                            const StructureRegionBounds& outer, int depth, bool ordered) {
    Instruction* branch = list[index];
    int32_t start = GetBranchTarget(branch);
    int32_t branchOffset = branch->offset;
    uint32_t first = RunStart(list, index, start, ordered);

    StructureRegionBounds bounds;
    bounds.returnOffset = outer.returnOffset;
    bounds.breakFrom = branchOffset;
    bounds.breakTo = index + 1 < list.GetCount() ? list[index + 1]->offset : RegionEnd(list, outer);

    Instruction* before = first > 0 ? list[first - 1] : nullptr;
    int32_t bodyEnd = first < index ? list[index - 1]->offset : (before != nullptr ? before->offset : start);
    if (before != nullptr && IsGoto(before) && GotoBranch(before) > 0 && GetBranchTarget(before) > bodyEnd &&
        GetBranchTarget(before) <= branchOffset) {
        // while or for compiled with a jump to the test at the bottom.
        int32_t gotoOffset = before->offset;
        int32_t testOffset = GetBranchTarget(before);
        uint16_t gotoLine = before->lineNumber;
        delete list.RemoveAt(first - 1);
        --first;
        --index;
        std::unique_ptr<PtrList<Instruction>> body = Cut(list, first, index);
        index = first;
        // The loop is entered at its jump to the test (now gone) or at the test itself.
        Instruction* init = first > 0 && RunsBeforeEveryEntry(list, first, gotoOffset) &&
                                    RunsBeforeEveryEntry(list, first, testOffset)
                                ? list[first - 1]
                                : nullptr;
        Instruction* inc = body->IsEmpty() ? nullptr : body->GetLast();
        int decision = 0;
        if (init != nullptr && inc != nullptr && IsForPart(init) && IsForPart(inc)) {
            uint16_t previousLine = body->GetCount() >= 2 ? (*body)[body->GetCount() - 2]->lineNumber : 0;
            decision = DecideForLoop(branch, inc, init, previousLine);
            // A jump to the increment is a continue, which only the increment in the header
            // keeps: left in the body, the continue would skip it.
            if (decision == 1 && JumpsTo(*body, inc->offset))
                decision = 3;
            if (BranchesTo(*body, testOffset))
                decision = JumpsTo(*body, inc->offset) ? 0 : KeepUpdateInBody(decision);
        }
        bounds.regionStart = gotoOffset;
        Instruction* loop;
        if (decision != 0) {
            bounds.continueFrom = body->GetCount() >= 2 ? (*body)[body->GetCount() - 2]->offset : gotoOffset;
            bounds.continueTo = inc->offset;
            bounds.regionEnd = inc->offset;
            LoopScope scope{bounds.continueFrom, bounds.continueTo, -1,        bounds.breakFrom,
                            bounds.breakTo,      branchOffset,      outer.loop};
            bounds.loop = &scope;
            StructureRegionAt(*body, context, bounds, depth + 1, ListFacts{ordered, false});
            Instruction* forInit = nullptr;
            Instruction* forInc = nullptr;
            if ((decision == 2 || decision == 3) && !body->IsEmpty() && body->GetLast() == inc)
                forInc = body->RemoveAt(body->GetCount() - 1);
            if (decision == 1 || decision == 3) {
                forInit = list.RemoveAt(index - 1);
                --index;
            }
            uint16_t line = forInit != nullptr ? forInit->lineNumber : branch->lineNumber;
            FastFor* forLoop = new FastFor(FAST_FOR, line, branchOffset, forInit, branch, forInc);
            MoveAll(*body, forLoop->instructions);
            loop = forLoop;
        } else {
            bounds.continueFrom = body->IsEmpty() ? gotoOffset : body->GetLast()->offset;
            bounds.continueTo = branchOffset;
            bounds.regionEnd = branchOffset;
            // The test after the body belongs to the loop's header: a variable it assigns first,
            // while ((x = f()) != null && ...), is declared around the loop.
            bounds.declarationEnd = testOffset - 1;
            LoopScope scope{bounds.continueFrom, bounds.continueTo, -1,        bounds.breakFrom,
                            bounds.breakTo,      branchOffset,      outer.loop};
            bounds.loop = &scope;
            StructureRegionAt(*body, context, bounds, depth + 1, ListFacts{ordered, false});
            FastTestList* whileLoop = new FastTestList(FAST_WHILE, gotoLine, branchOffset, branch);
            MoveAll(*body, whileLoop->instructions);
            loop = whileLoop;
        }
        list.Set(index, loop);
        return index;
    }

    // A jump from before the loop into its body enters a loop whose test was not found as one
    // condition (a while test with a conditional expression in it): as a do-while, the code
    // before the entry would run first.
    if (before != nullptr && IsGoto(before) && GotoBranch(before) > 0 && GetBranchTarget(before) > start &&
        GetBranchTarget(before) <= branchOffset)
        throw new UnexpectedInstructionException(wxS("MakeLoopFromBranch: jump into the loop body"));
    std::unique_ptr<PtrList<Instruction>> body = Cut(list, first, index);
    index = first;
    bounds.continueFrom = body->IsEmpty() ? branchOffset - 1 : body->GetLast()->offset;
    bounds.continueTo = branchOffset;
    bounds.regionStart = first > 0 ? list[first - 1]->offset : outer.regionStart;
    bounds.regionEnd = branchOffset;
    // The test of a do-while lies outside the body's block: a variable it reads is declared
    // around the loop.
    if (!body->IsEmpty())
        bounds.declarationEnd = body->GetLast()->offset;
    LoopScope scope{bounds.continueFrom, bounds.continueTo, -1,        bounds.breakFrom,
                    bounds.breakTo,      branchOffset,      outer.loop};
    bounds.loop = &scope;
    StructureRegionAt(*body, context, bounds, depth + 1, ListFacts{ordered, false});
    FastTestList* doWhile = new FastTestList(FAST_DO_WHILE, 0, branchOffset, branch);
    MoveAll(*body, doWhile->instructions);
    list.Set(index, doWhile);
    return index;
}

StructureRegionBounds Inner(const StructureRegionBounds& outer, int32_t regionStart, int32_t regionEnd) {
    StructureRegionBounds bounds = outer;
    bounds.regionStart = regionStart;
    bounds.regionEnd = regionEnd;
    bounds.declarationEnd = -1;
    return bounds;
}

// Bounds of the else-block list[begin, end): javac's gotos jump straight to the end of a whole
// if-else chain, so the block's region may reach past the statements after it, while its
// declarations must stay within the block.
StructureRegionBounds ElseBounds(const PtrList<Instruction>& list, uint32_t end,
                                 const StructureRegionBounds& outer, int32_t regionStart, int32_t regionEnd) {
    StructureRegionBounds bounds = Inner(outer, regionStart, regionEnd);
    if (end > 0)
        bounds.declarationEnd = list[end - 1]->offset;
    return bounds;
}

// Whether a jump among list[from, to) lands in [start, end): no jump enters the else-block of
// an if-else from its then-block, so such a goto closes an if without else.
bool JumpsInto(const PtrList<Instruction>& list, uint32_t from, uint32_t to, int32_t start, int32_t end) {
    for (uint32_t i = from; i < to && i < list.GetCount(); ++i) {
        if (!IsGoto(list[i]) && !IsConditionalBranch(list[i]))
            continue;
        int32_t target = GetBranchTarget(list[i]);
        if (target >= start && target < end)
            return true;
    }
    return false;
}

// Forward conditional branch at index whose condition states when the code after it runs:
//   if (c) goto T; A; T: => if (c) { A }
//   if (c) goto E; A; goto T; E: B; T: => if (c) { A } else { B }
void MakeIf(PtrList<Instruction>& list, uint32_t index, Context& context, const StructureRegionBounds& outer,
            int depth, bool ordered) {
    // The blocks are parts of this list, whose loops, switches and boolean returns are done.
    ListFacts blockFacts{ordered, true};
    Instruction* branch = list[index];
    int32_t target = GetBranchTarget(branch);
    if (target > RegionEnd(list, outer))
        return;
    uint16_t line = branch->lineNumber;
    int32_t branchOffset = branch->offset;
    if (index + 1 == list.GetCount()) {
        list.Set(index, new FastTestList(FAST_IF_SIMPLE, line, branchOffset, branch));
        return;
    }
    uint32_t thenEnd = FirstNotBelow(list, index + 1, list.GetCount(), target, ordered);
    if (thenEnd > index + 1 && IsGoto(list[thenEnd - 1])) {
        Instruction* jump = list[thenEnd - 1];
        int32_t elseTarget = GetBranchTarget(jump);
        int32_t regionEnd = RegionEnd(list, outer);
        if (elseTarget <= regionEnd && GotoBranch(jump) > 0) {
            uint32_t elseEnd = FirstNotBelow(list, thenEnd, list.GetCount(), elseTarget, ordered);
            if (elseEnd > thenEnd && !JumpsInto(list, index + 1, thenEnd - 1, jump->offset + 1, elseTarget)) {
                int32_t gotoOffset = jump->offset;
                if (thenEnd == index + 2) {
                    // An empty then-part: if (c) {} else { B } => if (!c) { B }
                    StructureRegionBounds elseBounds =
                        ElseBounds(list, elseEnd, outer, gotoOffset, elseTarget);
                    std::unique_ptr<PtrList<Instruction>> elseList = Cut(list, thenEnd, elseEnd);
                    delete list.RemoveAt(index + 1);
                    StructureRegionAt(*elseList, context, elseBounds, depth + 1, blockFacts);
                    InvertCondition(branch);
                    int32_t offset = elseList->IsEmpty() ? gotoOffset : elseList->GetLast()->offset;
                    FastTestList* ifStatement = new FastTestList(FAST_IF_SIMPLE, line, offset, branch);
                    MoveAll(*elseList, ifStatement->instructions);
                    list.Set(index, ifStatement);
                    return;
                }
                StructureRegionBounds elseBounds = ElseBounds(list, elseEnd, outer, gotoOffset, elseTarget);
                std::unique_ptr<PtrList<Instruction>> elseList = Cut(list, thenEnd, elseEnd);
                std::unique_ptr<PtrList<Instruction>> thenList = Cut(list, index + 1, thenEnd - 1);
                delete list.RemoveAt(index + 1);
                // The then-block ends at its goto: a variable still used in the else-block is
                // declared around both.
                StructureRegionBounds thenBounds = Inner(outer, branchOffset, elseTarget);
                thenBounds.declarationEnd = gotoOffset;
                StructureRegionAt(*thenList, context, thenBounds, depth + 1, blockFacts);
                StructureRegionAt(*elseList, context, elseBounds, depth + 1, blockFacts);
                int32_t offset = elseList->IsEmpty() ? gotoOffset : elseList->GetLast()->offset;
                FastTest2Lists* ifElse = new FastTest2Lists(FAST_IF_ELSE, line, offset, branch);
                MoveAll(*thenList, ifElse->instructions);
                MoveAll(*elseList, ifElse->instructions2);
                list.Set(index, ifElse);
                return;
            }
        }
    }
    // A then-block that closes the list (the last if of a switch case) has a target beyond
    // the list, maybe past the cases after it: its declarations end with its statements.
    StructureRegionBounds thenBounds = Inner(outer, branchOffset, target);
    if (thenEnd == list.GetCount() && thenEnd > index + 1)
        thenBounds.declarationEnd = list[thenEnd - 1]->offset;
    std::unique_ptr<PtrList<Instruction>> thenList = Cut(list, index + 1, thenEnd);
    StructureRegionAt(*thenList, context, thenBounds, depth + 1, blockFacts);
    int32_t offset = thenList->IsEmpty() ? branchOffset : thenList->GetLast()->offset;
    FastTestList* ifStatement = new FastTestList(FAST_IF_SIMPLE, line, offset, branch);
    MoveAll(*thenList, ifStatement->instructions);
    list.Set(index, ifStatement);
}

bool IsBooleanConstantReturn(const Instruction* instruction) {
    if (instruction == nullptr || instruction->opcode != XRETURN)
        return false;
    const Instruction* value = static_cast<const ReturnInstruction*>(instruction)->valueref;
    if (value == nullptr || (value->opcode != ICONST && value->opcode != kBipush))
        return false;
    return static_cast<const IConst*>(value)->signature == wxS("Z");
}

// if (c) goto L; return true; L: return false; => return c;
void RewriteBooleanReturns(PtrList<Instruction>& list) {
    for (uint32_t i = list.GetCount(); i >= 3; --i) {
        uint32_t at = i - 3;
        if (at + 2 >= list.GetCount())
            continue;
        Instruction* branch = list[at];
        Instruction* first = list[at + 1];
        Instruction* second = list[at + 2];
        if (!IsConditionalBranch(branch) || !IsBooleanConstantReturn(first) ||
            !IsBooleanConstantReturn(second))
            continue;
        int32_t target = GetBranchTarget(branch);
        if (target <= first->offset || target > second->offset)
            continue;
        ReturnInstruction* result = static_cast<ReturnInstruction*>(first);
        IConst* firstValue = static_cast<IConst*>(result->valueref);
        IConst* secondValue = static_cast<IConst*>(static_cast<ReturnInstruction*>(second)->valueref);
        if ((firstValue->value == 0) == (secondValue->value == 0))
            continue;
        if (firstValue->value == 0)
            InvertCondition(branch);
        delete list.RemoveAt(at + 2);
        list.RemoveAt(at);
        delete result->valueref;
        result->valueref = branch;
        result->lineNumber = branch->lineNumber;
        result->offset = branch->offset;
    }
}

bool SameStoreKind(const Instruction* store, const Instruction* load) {
    switch (store->opcode) {
    case kIstore:
        return load->opcode == kIload;
    case kAstore:
        return load->opcode == kAload;
    case STORE:
        return load->opcode == LOAD;
    default:
        return false;
    }
}

// x = value; return x; => return value; (once for each return)
// The leading rows of the table are this and the parameters, declared by the method header.
// The row bound counts parameter slots, so after a long or double parameter it also covers
// the first locals: those start after their first store, parameters at 0.
bool IsParameter(const LocalVariable* variable, const LocalVariables& variables) {
    for (uint32_t i = 0; i < variables.indexOfFirstLocalVariable && i < variables.GetCount(); ++i)
        if (variables.Get(i) == variable)
            return variable->startPc == 0;
    return false;
}

void FoldStoredReturns(PtrList<Instruction>& list, Method* method) {
    for (uint32_t i = list.GetCount(); i >= 2; --i) {
        uint32_t at = i - 1;
        if (at >= list.GetCount())
            continue;
        Instruction* ret = list[at];
        Instruction* store = list[at - 1];
        if (ret->opcode != XRETURN || !IsLocalStore(store) || ret->lineNumber != store->lineNumber)
            continue;
        ReturnInstruction* returned = static_cast<ReturnInstruction*>(ret);
        Instruction* load = returned->valueref;
        if (load == nullptr || !SameStoreKind(store, load) || SlotOf(load) != SlotOf(store))
            continue;
        StoreInstruction* stored = static_cast<StoreInstruction*>(store);
        LocalVariables& variables = method->localVariables;
        LocalVariable* variable = variables.SearchLocalVariableWithIndexAndOffset(SlotOf(load), load->offset);
        returned->valueref = stored->valueref;
        stored->valueref = nullptr;
        delete load;
        int32_t slot = SlotOf(store);
        int32_t storeOffset = store->offset;
        delete list.RemoveAt(at - 1);
        if (variable != nullptr && !IsParameter(variable, variables) && variable->startPc >= storeOffset &&
            variable->startPc + variable->length <= returned->offset + 1)
            variables.RemoveLocalVariableWithIndexAndOffset(slot, variable->startPc);
        // One fold per return: a chain of copies (a = b; return a;) keeps its other stores.
        --i;
    }
}

bool Declarable(const LocalVariable* variable, const LocalVariables& variables, int32_t regionStart,
                int32_t lastOffset) {
    // The range test first: it is what rules out most variables of a long method, and it
    // costs nothing beside the scan of the parameters.
    return variable != nullptr && variable->startPc > regionStart &&
           variable->startPc + variable->length - 1 <= lastOffset && !variable->declarationFlag &&
           !IsParameter(variable, variables);
}

// Wraps stores that open a variable's scope in this list into declarations, and declares
// the other variables whose scope lies within the list at its top.
void AddDeclarations(PtrList<Instruction>& list, Method* method, const StructureRegionBounds& bounds) {
    if (list.IsEmpty())
        return;
    LocalVariables& variables = method->localVariables;
    int32_t lastOffset = list.GetLast()->offset;
    int32_t end = bounds.declarationEnd >= 0 ? bounds.declarationEnd : bounds.regionEnd;
    if (end > lastOffset)
        lastOffset = end;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        Instruction* statement = list[i];
        if (IsLocalStore(statement)) {
            LocalVariable* variable = FindStoredVariable(variables, SlotOf(statement), statement->offset);
            // A store after the variable's first access cannot declare it: that access would
            // come before its declaration.
            if (!Declarable(variable, variables, bounds.regionStart, lastOffset) ||
                variable->startPc < statement->offset)
                continue;
            variable->declarationFlag = 1;
            list.Set(i, new FastDeclaration(FAST_DECLARE, statement->lineNumber, statement->offset,
                                            SlotOf(statement), statement));
        } else if (statement->opcode == FAST_FOR) {
            FastFor* forLoop = static_cast<FastFor*>(statement);
            if (!IsLocalStore(forLoop->init))
                continue;
            LocalVariable* variable =
                FindStoredVariable(variables, SlotOf(forLoop->init), forLoop->init->offset);
            // A declaration in the init is seen only by the loop; a variable used after it
            // (the index of the next for-each over the same slot) is declared at the top.
            // The loop's last byte: its closing jump (a goto or branch of three bytes) starts at
            // the loop node's offset.
            int32_t loopEnd = forLoop->offset + 2;
            if (!Declarable(variable, variables, bounds.regionStart, std::min(lastOffset, loopEnd)) ||
                variable->startPc < forLoop->init->offset)
                continue;
            variable->declarationFlag = 1;
            forLoop->init = new FastDeclaration(FAST_DECLARE, forLoop->init->lineNumber,
                                                forLoop->init->offset, SlotOf(forLoop->init), forLoop->init);
        }
    }
    uint32_t inserted = 0;
    for (uint32_t i = 0; i < variables.GetCount(); ++i) {
        LocalVariable* variable = variables.Get(i);
        if (!Declarable(variable, variables, bounds.regionStart, lastOffset) ||
            variable->exceptionOrReturnAddress)
            continue;
        variable->declarationFlag = 1;
        list.Insert(inserted++,
                    new FastDeclaration(FAST_DECLARE, 0, variable->startPc, variable->index, nullptr));
    }
}

// Each block of a try or synchronized statement declares the variables whose scope lies
// inside it, and its jumps out are breaks and continues of the loops around the statement.
void StructureBlocks(PtrList<Instruction>** blocks, uint32_t count, Context& context,
                     const StructureRegionBounds& bounds, int32_t endOffset, int depth) {
    for (uint32_t i = 0; i < count; ++i) {
        PtrList<Instruction>& block = *blocks[i];
        if (block.IsEmpty())
            continue;
        int32_t declarationEnd = endOffset - 1;
        for (uint32_t k = i + 1; k < count; ++k)
            if (!blocks[k]->IsEmpty()) {
                declarationEnd = (*blocks[k])[0]->offset - 1;
                break;
            }
        // A compound statement's offset lies within its last part, so a catch that starts with
        // an inner try says nothing of where it starts; the block's own last statement does.
        declarationEnd = std::min(declarationEnd, block.GetLast()->offset);
        StructureRegionBounds inner = Inner(bounds, block[0]->offset - 1, endOffset);
        inner.declarationEnd = declarationEnd;
        StructureRegionAt(block, context, inner, depth + 1, ListFacts{OffsetsAscending(block), false});
    }
}

void StructurePendingBlocks(Instruction* element, Context& context, const StructureRegionBounds& bounds,
                            int depth) {
    if (element->opcode == FAST_TRY) {
        FastTry* tryStatement = static_cast<FastTry*>(element);
        int32_t end = tryStatement->pendingEndOffset;
        if (end == -1)
            return;
        tryStatement->pendingEndOffset = -1;
        List<PtrList<Instruction>*> blocks(tryStatement->catches.GetCount() + 2);
        blocks.Add(&tryStatement->instructions);
        for (FastCatch* handler : tryStatement->catches)
            blocks.Add(&handler->instructions);
        blocks.Add(&tryStatement->finallyInstructions);
        StructureBlocks(&blocks[0], blocks.GetCount(), context, bounds, end, depth);
    } else if (element->opcode == FAST_SYNCHRONIZED) {
        FastSynchronized* block = static_cast<FastSynchronized*>(element);
        int32_t end = block->pendingEndOffset;
        if (end == -1)
            return;
        block->pendingEndOffset = -1;
        PtrList<Instruction>* body = &block->instructions;
        StructureBlocks(&body, 1, context, bounds, end, depth);
    }
}

void StructureRegionAt(PtrList<Instruction>& list, Context& context, const StructureRegionBounds& bounds,
                       int depth, ListFacts facts) {
    CheckDepth(depth);
    if (!facts.prepared) {
        // Loops first, from the end, so that inner loops are found inside their outer loop's body.
        for (uint32_t i = list.GetCount(); i > 0;) {
            --i;
            Instruction* element = list[i];
            // A jump to itself is a loop too: for (;;); compiles to goto 0.
            bool backGoto = IsGoto(element) && GotoBranch(element) <= 0;
            bool backBranch = IsConditionalBranch(element) && BranchOf(element) <= 0;
            // A backward jump to the head of an enclosing loop is a continue, not a new loop.
            if ((!backGoto && !backBranch) || ContinuesSomeLoop(GetBranchTarget(element), bounds))
                continue;
            if (backGoto)
                i = MakeLoopFromGoto(list, i, context, bounds, depth, facts.ordered);
            else
                i = MakeLoopFromBranch(list, i, context, bounds, depth, facts.ordered);
        }
        for (Instruction* element : list)
            StructurePendingBlocks(element, context, bounds, depth);
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            if (list[i]->opcode == kTableswitch)
                MakeTableSwitch(list, i, context.method, context.labels, bounds, depth);
            else if (list[i]->opcode == kLookupswitch)
                MakeLookupSwitch(list, i, context.method, context.labels, bounds, depth);
        }
        RewriteBooleanReturns(list);
    }
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        if (IsConditionalBranch(list[i]) && BranchOf(list[i]) > 0)
            MakeIf(list, i, context, bounds, depth, facts.ordered);
    RemoveGotosToNext(list, 2);
    FoldStoredReturns(list, context.method);
    AddDeclarations(list, context.method, bounds);
    ConvertJumps(list, context.labels, bounds);
    FoldDuplicatedValues(list);
}

// Java forbids a local variable to share its name with another local variable in scope. Rows
// the table splits or merges, and declarations moved out of their block, can bring two
// variables of one name into one scope; the later one is renamed.
class DeclarationNames {
public:
    DeclarationNames(ClassFile* classFile, Method* method)
        : pool(classFile->constantPool), variables(method->localVariables) {
        // Sized for every row having a name of its own: a method may declare tens of thousands.
        uint32_t buckets = std::max<uint32_t>(128, variables.GetCount() + variables.GetCount() / 2);
        used.SetBucketCount(buckets);
        visibleNames.SetBucketCount(buckets);
        for (uint32_t i = 0; i < variables.GetCount(); ++i)
            if (variables.Get(i)->nameIndex > 0)
                used.Put(NameOf(variables.Get(i)), 1);
        for (uint32_t i = 0; i < variables.indexOfFirstLocalVariable && i < variables.GetCount(); ++i)
            if (variables.Get(i)->nameIndex > 0)
                AddVisible(variables.Get(i));
    }

    void List(PtrList<Instruction>& list, int depth) {
        uint32_t mark = visible.GetCount();
        for (Instruction* statement : list)
            Statement(statement, depth);
        Truncate(mark);
    }

private:
    void Truncate(uint32_t mark) {
        while (visible.GetCount() > mark)
            --VisibleCount(NameOf(visible.RemoveAt(visible.GetCount() - 1)));
    }

    const wxString& NameOf(const LocalVariable* row) const {
        return pool.GetConstantUtf8Text(uint32_t(row->nameIndex));
    }

    // How many of the visible rows have the name; a deep nest declares hundreds of variables,
    // so the rows are counted by name rather than compared one by one.
    uint32_t& VisibleCount(const wxString& name) {
        StringToValueMap<uint32_t>::Entry* entry = visibleNames.GetEntry(name);
        if (entry == nullptr) {
            visibleNames.Put(name, 0);
            entry = visibleNames.GetEntry(name);
        }
        return entry->GetValue();
    }

    void AddVisible(const LocalVariable* row) {
        visible.Add(row);
        ++VisibleCount(NameOf(row));
    }

    void Declare(LocalVariable* row) {
        if (row == nullptr || row->nameIndex <= 0)
            return;
        uint32_t sameName = VisibleCount(NameOf(row));
        uint32_t itself = 0;
        if (sameName > 0)
            for (const LocalVariable* other : visible)
                if (other == row)
                    ++itself;
        if (sameName > itself) {
            wxString name = NameOf(row);
            // The names taken only grow: the numbers tried for a name go on from the last.
            uint32_t n = std::max<uint32_t>(1, nextSuffix.Get(name));
            wxString fresh;
            for (;; ++n) {
                fresh = name;
                fresh << n;
                if (!used.Contains(fresh))
                    break;
            }
            nextSuffix.Put(name, n + 1);
            used.Put(fresh, 1);
            VisibleCount(name) -= itself;
            row->nameIndex = int32_t(pool.FindOrAddUtf8(fresh));
            VisibleCount(fresh) += itself;
        }
        AddVisible(row);
    }

    void Statement(Instruction* statement, int depth) {
        CheckDepth(depth);
        switch (statement->opcode) {
        case FAST_DECLARE: {
            auto* declaration = static_cast<FastDeclaration*>(statement);
            Declare(variables.SearchLocalVariableWithIndexAndOffset(declaration->index, declaration->offset));
            return;
        }
        case FAST_FOR: {
            auto* loop = static_cast<FastFor*>(statement);
            uint32_t mark = visible.GetCount();
            if (loop->init != nullptr)
                Statement(loop->init, depth + 1);
            List(loop->instructions, depth + 1);
            Truncate(mark);
            return;
        }
        case FAST_TRY: {
            auto* tryStatement = static_cast<FastTry*>(statement);
            List(tryStatement->instructions, depth + 1);
            for (FastCatch* handler : tryStatement->catches) {
                uint32_t mark = visible.GetCount();
                Declare(variables.SearchLocalVariableWithIndexAndOffset(handler->index, handler->offset));
                List(handler->instructions, depth + 1);
                Truncate(mark);
            }
            List(tryStatement->finallyInstructions, depth + 1);
            return;
        }
        case FAST_SWITCH: {
            // The cases of a switch share one block.
            uint32_t mark = visible.GetCount();
            for (FastSwitchPair* pair : static_cast<FastSwitch*>(statement)->pairs)
                for (Instruction* inner : pair->instructions)
                    Statement(inner, depth + 1);
            Truncate(mark);
            return;
        }
        case FAST_LABEL: {
            Instruction* labelled = static_cast<FastLabel*>(statement)->instruction;
            if (labelled != nullptr)
                Statement(labelled, depth + 1);
            return;
        }
        default: {
            // Every other list is a block of its own.
            ::List<NestedList> lists(4);
            statement->CollectStatementLists(lists);
            for (const NestedList& nested : lists)
                List(*nested.list, depth + 1);
            return;
        }
        }
    }

    ConstantPool& pool;
    LocalVariables& variables;
    StringToValueMap<uint8_t> used;          ///< Every name of the method's variables
    StringToValueMap<uint32_t> visibleNames; ///< Name to the number of visible rows that have it
    ::List<const LocalVariable*> visible;    ///< Variables declared in the blocks around the statement
    StringToValueMap<uint32_t> nextSuffix;   ///< Per name: the number to try first for a rename
};

} // namespace

int DecideForLoop(Instruction* test, Instruction* inc, Instruction* init, uint16_t previousLine) {
    uint16_t testLine = test->lineNumber;
    if (testLine != 0) {
        if (previousLine != 0) {
            if (inc->lineNumber < previousLine)
                return init->lineNumber == testLine ? 3 : 2;
            return init->lineNumber == testLine ? 1 : 0;
        }
        if (init->lineNumber != testLine)
            return inc->lineNumber == testLine ? 2 : 0;
        return inc->lineNumber == testLine ? 3 : 1;
    }
    if (init->opcode == kIstore) {
        if ((inc->opcode == kIstore || inc->opcode == kIinc) && SlotOf(inc) == SlotOf(init))
            return 3;
        return 0;
    }
    if (init->opcode == STORE || init->opcode == kAstore) {
        if (inc->opcode == init->opcode && SlotOf(inc) == SlotOf(init))
            return 3;
        return 0;
    }
    if (init->opcode == kPutfield) {
        if (inc->opcode == kPutfield && SlotOf(inc) == SlotOf(init))
            return 3;
    }
    return 0;
}

void ConvertJumps(PtrList<Instruction>& list, LabelSet& labels, const StructureRegionBounds& bounds) {
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        Instruction* element = list[i];
        bool isGoto = IsGoto(element);
        if (!isGoto && !IsConditionalBranch(element))
            continue;
        int32_t target = GetBranchTarget(element);
        uint16_t line = element->lineNumber;
        int32_t offset = element->offset;
        bool isContinue = Continues(target, bounds.continueFrom, bounds.continueTo, bounds.loopStart);
        bool isBreak = InRange(target, bounds.breakFrom, bounds.breakTo);
        // Forward branches state the condition of the code after them; a backward one still
        // states when it jumps.
        if (!isGoto && BranchOf(element) > 0)
            InvertCondition(element);
        uint16_t opcode;
        if (target == bounds.returnOffset) {
            if (isGoto) {
                delete list.Set(i, NewReturn(line, offset));
            } else {
                FastTestList* ifReturn = new FastTestList(FAST_IF_SIMPLE, line, offset, element);
                ifReturn->instructions.Add(NewReturn(line, offset));
                list.Set(i, ifReturn);
            }
            continue;
        } else if (isContinue) {
            opcode = isGoto ? FAST_GOTO_CONTINUE : FAST_IF_CONTINUE;
        } else if (isBreak) {
            opcode = isGoto ? FAST_GOTO_BREAK : FAST_IF_BREAK;
        } else {
            bool continues = false;
            const LoopScope* scope = FindOuterLoop(target, bounds, continues);
            if (scope != nullptr && continues)
                opcode = isGoto ? FAST_GOTO_LABELED_CONTINUE : FAST_IF_LABELED_CONTINUE;
            else
                opcode = isGoto ? FAST_GOTO_LABELED_BREAK : FAST_IF_LABELED_BREAK;
            AddLabel(labels, target, scope != nullptr ? scope->nodeOffset : kLabelAtTarget);
            list.Set(i, new FastInstruction(opcode, line, offset, element));
            continue;
        }
        // Plain break and continue keep no jump; the conditional forms keep their condition.
        if (isGoto) {
            delete list.Set(i, new FastInstruction(opcode, line, offset, nullptr));
        } else {
            list.Set(i, new FastInstruction(opcode, line, offset, element));
        }
    }
}

void StructureRegion(PtrList<Instruction>& list, Method* method, LabelSet& labels,
                     const StructureRegionBounds& bounds, int depth) {
    Context context{method, labels};
    StructureRegionAt(list, context, bounds, depth, ListFacts{OffsetsAscending(list), false});
}

// javac writes the true arm of a conditional used as a condition, (a ? true : b), as a jump
// over a goto to where the whole condition holds:
//   if (c) goto X; goto Y; X: ... => if (!c) goto Y; X: ...
// which is the form the short-circuit conditions are rebuilt from. The goto must be reached
// from the branch alone, and jump over nothing but more branches of the condition (a goto
// over statements is a break, kept as one).
void FoldBranchesOverGotos(PtrList<Instruction>& list) {
    for (uint32_t i = 0; i + 2 < list.GetCount(); ++i) {
        Instruction* branch = list[i];
        Instruction* jump = list[i + 1];
        if (!IsSimpleBranch(branch) || !IsGoto(jump) || GetBranchTarget(branch) != jump->offset + 3 ||
            GetBranchTarget(jump) <= jump->offset)
            continue;
        int32_t target = GetBranchTarget(jump);
        bool overBranches = true;
        for (uint32_t k = i + 2; k < list.GetCount() && list[k]->offset < target; ++k)
            overBranches = overBranches && IsSimpleBranch(list[k]);
        if (!overBranches)
            continue;
        bool reached = false;
        for (const Instruction* other : list)
            reached = reached || ((IsGoto(other) || IsConditionalBranch(other)) &&
                                  GetBranchTarget(other) == jump->offset);
        if (reached)
            continue;
        InvertCondition(branch);
        static_cast<BranchInstruction*>(branch)->branch = GetBranchTarget(jump) - branch->offset;
        delete list.RemoveAt(i + 1);
    }
}

// The offset of a condition's first part: its branch instruction, the last of the part.
int32_t FirstPartOffset(const Instruction* condition, int depth) {
    CheckDepth(depth);
    if (condition->opcode != COMPLEXIF)
        return condition->offset;
    const auto* list = static_cast<const ComplexBranchList*>(condition);
    return list->branches.IsEmpty() ? condition->offset : FirstPartOffset(list->branches[0], depth + 1);
}

// The targets of the forward jumps of element.
void CollectJumpTargets(const Instruction* element, List<int32_t>& targets, int depth) {
    CheckDepth(depth);
    if (element->opcode == COMPLEXIF) {
        for (const BranchInstruction* part : static_cast<const ComplexBranchList*>(element)->branches)
            CollectJumpTargets(part, targets, depth + 1);
    } else if ((IsGoto(element) || IsConditionalBranch(element)) && GetBranchTarget(element) > element->offset) {
        targets.Add(GetBranchTarget(element));
    }
}

// A forward jump from before a compound condition into its middle (javac's and ecj's form of
// (a ? b : c) || d, whose first part decides where the second goes on) has no Java form as a
// break: the statement would be entered at its first part. (A loop's jump back to a later
// part, if (a) while (b), is split off by the loop structuring.)
void RejectJumpsIntoConditions(const PtrList<Instruction>& list) {
    for (uint32_t c = 0; c < list.GetCount(); ++c) {
        if (list[c]->opcode != COMPLEXIF)
            continue;
        // A part holds the offsets after the branch of the part before it up to its own.
        int32_t first = FirstPartOffset(list[c], 0);
        int32_t last = list[c]->offset;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            if (i == c)
                continue;
            List<int32_t> targets;
            CollectJumpTargets(list[i], targets, 0);
            for (int32_t target : targets)
                if (target > first && target <= last)
                    throw new UnexpectedInstructionException(
                        wxS("StructureList: a jump into the middle of a condition"));
        }
    }
}

void PrepareList(PtrList<Instruction>& list, ClassFile* classFile, int depth) {
    CheckDepth(depth);
    MakeEmptySynchronizedBlocks(list);
    RewriteTryClassLiterals(list, classFile);
    FoldBranchesOverGotos(list);
    MakeConditionOperands(list);
    AggregateConditions(list);
    ReconstructStatementListExpressions(list);
    // A conditional expression the expression passes could not rebuild would be taken
    // apart into statements that mean something else.
    for (Instruction* statement : list)
        if (statement->opcode == TERNARYOPSTORE)
            throw new UnexpectedInstructionException(wxS("StructureList: unresolved conditional expression"));
    RejectJumpsIntoConditions(list);
    RemoveGotosToNext(list, 0);
}

void StructureList(PtrList<Instruction>& list, Method* method, ClassFile* classFile, LabelSet& labels,
                   int32_t continueFrom, int32_t continueTo, int32_t returnOffset, int depth,
                   int32_t regionStart) {
    PrepareList(list, classFile, depth);
    StructureRegionBounds bounds;
    bounds.continueFrom = continueFrom;
    bounds.continueTo = continueTo;
    bounds.returnOffset = returnOffset;
    bounds.regionStart = regionStart;
    StructureRegion(list, method, labels, bounds, depth);
}

int32_t MethodReturnOffset(const Method& method) {
    const PtrList<Instruction>& list = method.instructions;
    if (list.IsEmpty())
        return -1;
    const Instruction* last = list[list.GetCount() - 1];
    return IsReturn(last) ? last->offset : -1;
}

void StructureExceptionBlocks(ClassFile* classFile, Method* method, bool prepareBlocks) {
    PtrList<Instruction>& list = method->instructions;
    if (list.IsEmpty())
        return;
    PtrList<FastCodeException> records;
    BuildExceptionRecords(method, records);
    // The last record first: inner statements are cut out before the ones around them.
    for (uint32_t i = records.GetCount(); i > 0; --i) {
        FastCodeException* record = records[i - 1];
        if (IsSynchronized(list, *record))
            BuildSynchronized(list, *record, method, classFile, 0, prepareBlocks);
        else
            BuildTry(list, *record, method, classFile, 0, prepareBlocks);
    }
}

void StructureMethodRegion(Method* method, LabelSet& labels, int32_t returnOffset) {
    PtrList<Instruction>& list = method->instructions;
    if (list.IsEmpty())
        return;
    StructureRegionBounds bounds;
    bounds.returnOffset = returnOffset;
    StructureRegion(list, method, labels, bounds, 0);
}

void RenameDeclarations(ClassFile* classFile, Method* method) {
    if (classFile != nullptr && !method->instructions.IsEmpty())
        DeclarationNames(classFile, method).List(method->instructions, 0);
}

void PlaceLabels(Method* method, const LabelSet& labels) {
    PtrList<Instruction>& list = method->instructions;
    if (labels.GetCount() == 0 || list.IsEmpty())
        return;
    List<int32_t> offsets(labels.GetCount());
    labels.ForEach([&](const LabelSet::Entry& entry) { offsets.Add(entry.GetKey()); });
    for (uint32_t i = offsets.GetCount(); i > 0; --i) {
        int32_t label = offsets[i - 1];
        int32_t loopOffset = labels.Get(label);
        // A label named after a loop goes on that loop, which encloses every jump to it.
        if (loopOffset != kLabelAtTarget && InsertLoopLabel(list, loopOffset, label))
            continue;
        // Otherwise a block that ends at the label's statement, since a break names a statement
        // around it.
        if (!InsertBlockLabel(list, label, method->localVariables))
            InsertLabel(list, label);
    }
}

void StructureMethod(ClassFile* classFile, Method* method, ReferenceMap*) {
    if (method->instructions.IsEmpty())
        return;
    int32_t returnOffset = MethodReturnOffset(*method);
    LabelSet labels(128);
    StructureExceptionBlocks(classFile, method);
    if (!method->instructions.IsEmpty())
        PrepareList(method->instructions, classFile, 0);
    StructureMethodRegion(method, labels, returnOffset);
    RenameDeclarations(classFile, method);
    PlaceLabels(method, labels);
}
