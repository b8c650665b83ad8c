// Exception records, finally classification and the try and synchronized builders.
#include "structure/ExceptionStructurer.h"

#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "classfile/Method.h"
#include "structure/Conditions.h"
#include "structure/FastInstructions.h"
#include "structure/SlotAccesses.h"
#include "structure/ByteCodeFlow.h"
#include "structure/StatementListUtil.h"
#include "util/Exception.h"
#include "util/NumericToValueMap.h"

#include <cstdint>
#include <memory>

namespace {

// Index of the first element at or after offset; list.GetCount() when there is none.
uint32_t IndexAt(const PtrList<Instruction>& list, int32_t offset) {
    return LowerBoundOffset(list, 0, list.GetCount(), offset);
}

// The element just before the first one at or after offset, or null.
Instruction* Before(PtrList<Instruction>& list, int32_t offset) {
    uint32_t index = IndexAt(list, offset);
    return index > 0 && index <= list.GetCount() ? list[index - 1] : nullptr;
}

Instruction* At(PtrList<Instruction>& list, int32_t offset) {
    uint32_t index = IndexAt(list, offset);
    return index < list.GetCount() ? list[index] : nullptr;
}

bool Is(const Instruction* node, uint16_t opcode) {
    return node != nullptr && node->opcode == opcode;
}

bool IsReturn(const Instruction* node) {
    return Is(node, kReturn) || Is(node, XRETURN);
}

int32_t Target(const Instruction* node) {
    if (Is(node, kGoto))
        return node->offset + static_cast<const Goto*>(node)->branch;
    if (Is(node, kJsr))
        return node->offset + static_cast<const Jsr*>(node)->branch;
    return GetBranchTarget(node);
}

bool HoldsExceptionLoad(Instruction* statement) {
    if (Is(statement, kAstore))
        return Is(static_cast<StoreInstruction*>(statement)->valueref, EXCEPTIONLOAD);
    if (Is(statement, kPop))
        return Is(static_cast<Pop*>(statement)->objectref, EXCEPTIONLOAD);
    return false;
}

// The caught exception read somewhere inside a handler's statement, as in
// throw new Error(e.getMessage()) compiled without storing e (new; dup_x1; swap).
ExceptionLoad* FindExceptionLoad(Instruction* node, int depth) {
    if (node == nullptr)
        return nullptr;
    if (depth > kMaxExpressionDepth)
        throw new Exception(wxS("BuildTry: nested too deeply"));
    if (Is(node, EXCEPTIONLOAD))
        return static_cast<ExceptionLoad*>(node);
    List<Instruction**> slots(4);
    node->CollectOperandSlots(slots);
    for (Instruction** slot : slots) {
        ExceptionLoad* found = FindExceptionLoad(*slot, depth + 1);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool IsJsrType(uint8_t type) {
    return type == 2 || type == 3 || type == 4 || type == 6 || type == 8 || type == 11;
}

// The exits of a try or catch block may jump to one call of the finally subroutine placed
// right after the statement (Eclipse for old targets: catch (X e) { ...; goto J } ... J: jsr S).
// The finally block is printed once, in the statement, so that call goes.
void RemoveCallAfter(PtrList<Instruction>& list, const FastCodeException& record) {
    if (!IsJsrType(record.type) || record.finallyFromOffset == 0)
        return;
    uint32_t after = IndexAt(list, record.afterOffset);
    if (after >= list.GetCount() || list[after]->offset != record.afterOffset || !Is(list[after], kJsr))
        return;
    int32_t subroutine = Target(list[after]);
    if (subroutine >= record.finallyFromOffset && subroutine < record.afterOffset)
        delete list.RemoveAt(after);
}

int32_t EndFromHandler(PtrList<Instruction>& list, int32_t handler) {
    // A handler whose first statement starts later (the caught exception left on the stack,
    // as in aload; monitorexit; athrow) still begins at the first element after it.
    uint32_t index = IndexAt(list, handler);
    if (index >= list.GetCount())
        return handler;
    if (index == 0)
        return -1;
    Instruction* before = list[index - 1];
    if (Is(before, kGoto) && static_cast<Goto*>(before)->branch > 0)
        return Target(before);
    if (Is(before, kRet)) {
        for (uint32_t i = index; i < list.GetCount(); ++i) {
            Instruction* element = list[i];
            if (Is(element, kGoto))
                return Target(element);
            if (!Is(element, kAstore) && !Is(element, kJsr) && !Is(element, kAthrow))
                break;
        }
    }
    return -1;
}

// Whether the catches of outer cover the finally handler of inner in a further range of
// theirs: inner is then a statement inside outer's try block that only starts and ends
// with it (Eclipse: try { try { return a(); } finally { f(); } } catch (X e) { ... }).
bool HandlerCovered(const FastCodeException& outer, const FastCodeException& inner) {
    return inner.finallyFromOffset != 0 && inner.finallyFromOffset >= outer.tryToOffset &&
           inner.finallyFromOffset < outer.coveredToOffset;
}

bool RecordBefore(const FastCodeException* a, const FastCodeException* b) {
    if (a->tryFromOffset != b->tryFromOffset)
        return a->tryFromOffset < b->tryFromOffset;
    if (a->afterOffset != b->afterOffset)
        return a->afterOffset > b->afterOffset;
    return a->tryToOffset > b->tryToOffset;
}

template <typename T, typename Less> void InsertionSort(PtrList<T>& items, Less less) {
    for (uint32_t i = 1; i < items.GetCount(); ++i)
        for (uint32_t j = i; j > 0 && less(items[j], items[j - 1]); --j) {
            T* moved = items.Set(j, items[j - 1]);
            items.Set(j - 1, moved);
        }
}

void SortCatches(FastCodeException* record) {
    InsertionSort(record->catches, [](const FastCodeExceptionCatch* a, const FastCodeExceptionCatch* b) {
        return a->fromOffset < b->fromOffset;
    });
}

// No jump enters a handler: the nearest target past the last handler's start of a jump made
// before it is where the code after the statement begins, or -1 when no jump goes there.
//   if (c) goto E; try { return f(); } catch (X e) {} E: => the catch ends at E
int32_t NearestJumpPastHandler(const PtrList<Instruction>& list, int32_t handlerStart) {
    int32_t nearest = -1;
    for (const Instruction* element : list) {
        if (element->offset >= handlerStart)
            break;
        if (!Is(element, kGoto) && !IsConditionalBranch(element))
            continue;
        int32_t target = Target(element);
        if (target > handlerStart && (nearest < 0 || target < nearest))
            nearest = target;
    }
    return nearest;
}

// The walk of the last handler: the code after the last handler entry that still belongs to it.
void WalkLastHandler(PtrList<Instruction>& list, PtrList<FastCodeException>& records, uint32_t at) {
    FastCodeException* record = records[at];
    if (list.IsEmpty())
        return;
    int32_t d = record->tryToOffset;
    for (FastCodeExceptionCatch* handler : record->catches)
        d = std::max(d, handler->fromOffset);
    if (record->finallyFromOffset != 0)
        d = std::max(d, record->finallyFromOffset);
    // Without a jump past the handlers (the try block returns, a catch falls through), the
    // statement ends where a jump from before it lands, if one does.
    bool reachedOnlyByHandler = false;
    if (record->afterOffset == -1) {
        record->afterOffset = NearestJumpPastHandler(list, d);
        // No jump lands there and the try block cannot fall through: the code after the last
        // handler is the handler's, up to the list's last statement (return handle(e);).
        uint32_t first = IndexAt(list, record->catches.IsEmpty() ? d : record->catches[0]->fromOffset);
        Instruction* bodyEnd = first > 0 && first <= list.GetCount() ? list[first - 1] : nullptr;
        reachedOnlyByHandler = record->afterOffset == -1 && bodyEnd != nullptr &&
                               (Is(bodyEnd, XRETURN) || Is(bodyEnd, kAthrow) ||
                                (Is(bodyEnd, kGoto) && static_cast<Goto*>(bodyEnd)->branch < 0));
    }
    int32_t limit = record->afterOffset != -1 ? record->afterOffset
                                              : list.GetLast()->offset + (reachedOnlyByHandler ? 1 : 0);
    uint32_t next = at + 1;
    while (next < records.GetCount() && records[next]->tryFromOffset <= d)
        ++next;
    int32_t bound = next < records.GetCount() ? records[next]->tryFromOffset : -1;
    uint32_t i = IndexAt(list, d);
    // Each step moves forward, so the walk ends within the list's length.
    while (i < list.GetCount()) {
        Instruction* element = list[i];
        if (element->offset >= limit)
            return;
        if (bound >= 0 && element->offset > bound) {
            int32_t skipTo = element->offset;
            int32_t start = records[next]->tryFromOffset;
            while (next < records.GetCount() && records[next]->tryFromOffset == start) {
                skipTo = std::max(skipTo, records[next]->afterOffset);
                ++next;
            }
            bound = next < records.GetCount() ? records[next]->tryFromOffset : -1;
            uint32_t skipped = IndexAt(list, skipTo);
            i = skipped > i ? skipped : i + 1;
            continue;
        }
        if (Is(element, kGoto) && static_cast<Goto*>(element)->branch > 0) {
            if (Target(element) == limit) {
                record->afterOffset = element->offset;
                return;
            }
            uint32_t target = IndexAt(list, Target(element));
            i = target > i + 1 ? target - 1 : i + 1;
            continue;
        }
        if (IsReturn(element) || Is(element, kAthrow)) {
            record->afterOffset = element->offset + 1;
            return;
        }
        if (IsConditionalBranch(element) && static_cast<BranchInstruction*>(element)->branch > 0) {
            uint32_t target = IndexAt(list, Target(element));
            i = target > i + 1 ? target - 1 : i + 1;
            // if (c) return x; rest: the handler goes on at the branch's target.
            if (i < target && target < list.GetCount() && (IsReturn(list[i]) || Is(list[i], kAthrow)))
                i = target;
            continue;
        }
        ++i;
    }
}

void RemoveLast(PtrList<Instruction>& list);

// The pc of a statement's first instruction: the lowest offset in its tree, a try statement's
// that of its first statement, a synchronized statement's that of its lock; -1 for another
// compound statement or one that shares a value with another (dup).
int32_t StartPc(Instruction* statement) {
    for (int depth = 0; statement != nullptr && (statement->opcode == FAST_TRY || statement->opcode == FAST_SYNCHRONIZED);
         ++depth) {
        if (depth > kMaxStatementWalkDepth)
            return -1;
        if (auto* synchronizedStatement = dynamic_cast<FastSynchronized*>(statement)) {
            statement = synchronizedStatement->monitor;
            continue;
        }
        auto* tryStatement = dynamic_cast<FastTry*>(statement);
        if (tryStatement == nullptr || dynamic_cast<FastTryWithResources*>(statement) != nullptr ||
            tryStatement->instructions.IsEmpty())
            return -1;
        statement = tryStatement->instructions[0];
    }
    if (statement == nullptr || IsFastOpcode(statement->opcode))
        return -1;
    int32_t lowest = statement->offset;
    bool shared = false;
    ForEachNode(statement, [&](Instruction* node) {
        lowest = std::min(lowest, node->offset);
        shared = shared || Is(node, DUPLOAD) || Is(node, DUPSTORE);
    });
    return shared ? -1 : lowest;
}

// Local slots a copy uses in place of the finally block's own: javac gives the locals the
// block declares (its catch variables too) other slots in each copy. Pairs of block slot and
// copy slot, identical pairs included, so that no other slot of the block maps onto one.
struct SlotRenaming {
    List<int32_t> block{8};
    List<int32_t> copy{8};
};

// Whether copy slot a stands for block slot b: a pair met before, the same slot, or (with a
// renaming, at a store) a new pair. Whether each new pair's slot is dead before and after the
// copy is checked once the code matched.
bool SameSlot(SlotRenaming* renaming, int32_t a, int32_t b, bool store) {
    if (renaming == nullptr)
        return a == b;
    for (uint32_t k = 0; k < renaming->block.GetCount(); ++k)
        if (renaming->block[k] == b || renaming->copy[k] == a)
            return renaming->block[k] == b && renaming->copy[k] == a;
    if (a != b && !store)
        return false;
    renaming->block.Add(b);
    renaming->copy.Add(a);
    return true;
}

// Where a copy and the finally block stand: a jump inside one lands on the same statement of
// the other, as far from its end (the copies differ in their offsets and in the length of the
// loads and stores of renamed slots); a jump past the end of a copy (javac joins the jump
// over the rest of the copy with the exit after it, and may go straight to that exit's
// target) matches one past the end of the block.
struct CodeSpans {
    const PtrList<Instruction>& listA; ///< The copy is listA[firstIndexA, firstIndexA + n)
    uint32_t firstIndexA;
    const PtrList<Instruction>& listB; ///< The finally block
    int32_t firstA, lastA, firstB, lastB;
    int32_t exitTarget; ///< Where the exit after the copy jumps, -1 for none
    SlotRenaming* renaming;
};

// Where target lies in list: the indexes of the statements that hold it, down through the
// lists of compound statements, and whether it is the innermost one's start or its distance
// to that one's end (or, in a compound statement but in none of its lists, from its start).
// False when list ends before.
bool LocateTarget(const PtrList<Instruction>& list, uint32_t from, int32_t target, List<int32_t>& path,
                  int32_t* distance, int depth) {
    if (depth > kMaxStatementWalkDepth)
        return false;
    uint32_t at = LowerBoundOffset(list, from, list.GetCount(), target);
    if (at >= list.GetCount())
        return false;
    Instruction* statement = list[at];
    path.Add(int32_t(at - from));
    if (!IsFastOpcode(statement->opcode)) {
        // A jump to a statement's start, else one into it measured from its end.
        *distance = StartPc(statement) == target ? INT32_MIN : statement->offset - target;
        return true;
    }
    List<NestedList> lists(4);
    statement->CollectStatementLists(lists);
    for (uint32_t k = 0; k < lists.GetCount(); ++k) {
        const PtrList<Instruction>& nested = *lists[k].list;
        if (nested.IsEmpty())
            continue;
        int32_t start = StartPc(nested[0]);
        if (start >= 0 && start <= target && target <= nested[nested.GetCount() - 1]->offset) {
            path.Add(int32_t(k));
            return LocateTarget(nested, 0, target, path, distance, depth + 1);
        }
    }
    int32_t start = StartPc(statement);
    path.Add(-1);
    *distance = target - start;
    return start >= 0;
}

bool SameTarget(const CodeSpans& spans, int32_t a, int32_t b) {
    bool insideA = a >= spans.firstA && a <= spans.lastA;
    bool insideB = b >= spans.firstB && b <= spans.lastB;
    if (insideA && insideB) {
        List<int32_t> pathA(4);
        List<int32_t> pathB(4);
        int32_t distanceA = 0;
        int32_t distanceB = 0;
        if (!LocateTarget(spans.listA, spans.firstIndexA, a, pathA, &distanceA, 0) ||
            !LocateTarget(spans.listB, 0, b, pathB, &distanceB, 0) || pathA.GetCount() != pathB.GetCount() ||
            distanceA != distanceB)
            return false;
        for (uint32_t k = 0; k < pathA.GetCount(); ++k)
            if (pathA[k] != pathB[k])
                return false;
        return true;
    }
    return !insideA && !insideB && (a > spans.lastA || a == spans.exitTarget) && b > spans.lastB;
}

bool SameTry(Instruction* a, Instruction* b, const CodeSpans& spans, int depth);
bool SameList(const PtrList<Instruction>& a, const PtrList<Instruction>& b, const CodeSpans& spans,
              int depth);

// Whether two nodes are the same code apart from where it stands: javac's copies of a
// finally block differ from the block only in their offsets and lines, and in where a jump
// past their end lands. Anything this cannot judge (a compound statement, a switch)
// counts as different, so that no user statement is ever taken for a copy.
bool SameCode(Instruction* a, Instruction* b, const CodeSpans& spans, int depth) {
    if (a == nullptr || b == nullptr)
        return a == b;
    if (depth > kMaxExpressionDepth)
        throw new Exception(wxS("BuildTry: nested too deeply"));
    if (a->opcode != b->opcode)
        return false;
    // A try statement in the finally block, built before the block was cut out.
    if (a->opcode == FAST_TRY)
        return SameTry(a, b, spans, depth);
    // A synchronized statement in the finally block: its lock's slot went with the monitorexits.
    if (a->opcode == FAST_SYNCHRONIZED) {
        auto* x = dynamic_cast<FastSynchronized*>(a);
        auto* y = dynamic_cast<FastSynchronized*>(b);
        return x != nullptr && y != nullptr && SameCode(x->monitor, y->monitor, spans, depth + 1) &&
               SameList(x->instructions, y->instructions, spans, depth);
    }
    if (IsFastOpcode(a->opcode))
        return false;
    if (Is(a, kTableswitch) || Is(a, kLookupswitch) || Is(a, SWITCHEXPRESSION) || Is(a, kJsr) || Is(a, kRet))
        return false;
    // The first value of a conditional: its second value stands at the same place.
    if (Is(a, TERNARYOPSTORE)) {
        int32_t x = static_cast<TernaryOpStore*>(a)->ternaryOp2ndValueOffset;
        int32_t y = static_cast<TernaryOpStore*>(b)->ternaryOp2ndValueOffset;
        if (x < spans.firstA || x > spans.lastA || y < spans.firstB || y > spans.lastB || !SameTarget(spans, x, y))
            return false;
    }
    bool local = AccessedSlot(a) >= 0;
    if (local) {
        // A store pairs its slot after its value, which is read first.
        if (AccessedSlot(b) < 0 || (!IsStore(a) && !SameSlot(spans.renaming, AccessedSlot(a), AccessedSlot(b), false)))
            return false;
    } else if (auto* x = dynamic_cast<IndexInstruction*>(a)) {
        auto* y = dynamic_cast<IndexInstruction*>(b);
        if (y == nullptr || x->index != y->index)
            return false;
    }
    if (auto* x = dynamic_cast<ConstInstruction*>(a)) {
        auto* y = dynamic_cast<ConstInstruction*>(b);
        if (y == nullptr || x->value != y->value)
            return false;
    }
    if (auto* x = dynamic_cast<BranchInstruction*>(a)) {
        auto* y = dynamic_cast<BranchInstruction*>(b);
        if (y == nullptr || x->cmp != y->cmp ||
            !SameTarget(spans, x->offset + x->branch, y->offset + y->branch))
            return false;
    }
    if (Is(a, kGoto) && !SameTarget(spans, Target(a), Target(b)))
        return false;
    if (Is(a, kIinc) && static_cast<IInc*>(a)->count != static_cast<IInc*>(b)->count)
        return false;
    if (auto* x = dynamic_cast<IncInstruction*>(a)) {
        auto* y = dynamic_cast<IncInstruction*>(b);
        if (y == nullptr || x->count != y->count)
            return false;
    }
    if (auto* x = dynamic_cast<BinaryOperatorInstruction*>(a)) {
        auto* y = dynamic_cast<BinaryOperatorInstruction*>(b);
        if (y == nullptr || x->operator_ != y->operator_)
            return false;
    }
    if (auto* x = dynamic_cast<UnaryOperatorInstruction*>(a)) {
        auto* y = dynamic_cast<UnaryOperatorInstruction*>(b);
        if (y == nullptr || x->operator_ != y->operator_)
            return false;
    }
    if (auto* x = dynamic_cast<ConvertInstruction*>(a)) {
        auto* y = dynamic_cast<ConvertInstruction*>(b);
        if (y == nullptr || x->signature != y->signature)
            return false;
    }
    if (auto* x = dynamic_cast<NewArray*>(a)) {
        auto* y = dynamic_cast<NewArray*>(b);
        if (y == nullptr || x->type != y->type)
            return false;
    }
    if (auto* x = dynamic_cast<InvokeNew*>(a)) {
        auto* y = dynamic_cast<InvokeNew*>(b);
        if (y == nullptr || x->classIndex != y->classIndex || x->methodIndex != y->methodIndex)
            return false;
    }
    if (auto* x = dynamic_cast<ExceptionLoad*>(a)) {
        auto* y = dynamic_cast<ExceptionLoad*>(b);
        if (y == nullptr || x->exceptionNameIndex != y->exceptionNameIndex)
            return false;
    }
    List<Instruction**> left(4);
    List<Instruction**> right(4);
    a->CollectOperandSlots(left);
    b->CollectOperandSlots(right);
    if (left.GetCount() != right.GetCount())
        return false;
    for (uint32_t k = 0; k < left.GetCount(); ++k)
        if (!SameCode(*left[k], *right[k], spans, depth + 1))
            return false;
    return !local || !IsStore(a) || SameSlot(spans.renaming, AccessedSlot(a), AccessedSlot(b), true);
}

bool SameList(const PtrList<Instruction>& a, const PtrList<Instruction>& b, const CodeSpans& spans,
              int depth) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (uint32_t k = 0; k < a.GetCount(); ++k)
        if (!SameCode(a[k], b[k], spans, depth + 1))
            return false;
    return true;
}

bool SameTry(Instruction* a, Instruction* b, const CodeSpans& spans, int depth) {
    if (dynamic_cast<FastTryWithResources*>(a) != nullptr ||
        dynamic_cast<FastTryWithResources*>(b) != nullptr)
        return false;
    auto* x = dynamic_cast<FastTry*>(a);
    auto* y = dynamic_cast<FastTry*>(b);
    if (x == nullptr || y == nullptr || x->catches.GetCount() != y->catches.GetCount() ||
        !SameList(x->instructions, y->instructions, spans, depth) ||
        !SameList(x->finallyInstructions, y->finallyInstructions, spans, depth))
        return false;
    for (uint32_t c = 0; c < x->catches.GetCount(); ++c) {
        FastCatch* left = x->catches[c];
        FastCatch* right = y->catches[c];
        if (left->exceptionNameIndex != right->exceptionNameIndex ||
            left->otherExceptionNameIndexes.GetCount() != right->otherExceptionNameIndexes.GetCount() ||
            !SameSlot(spans.renaming, left->index, right->index, true) ||
            !SameList(left->instructions, right->instructions, spans, depth))
            return false;
        for (uint32_t t = 0; t < left->otherExceptionNameIndexes.GetCount(); ++t)
            if (left->otherExceptionNameIndexes[t] != right->otherExceptionNameIndexes[t])
                return false;
    }
    return true;
}

// The try statement whose finally copies are being removed.
struct CopyScope {
    const PtrList<Instruction>& finallyList;
    int32_t from; ///< The statement's code [from, to)
    int32_t to;
    int32_t handler;                      ///< The finally handler's offset
    const PtrArray<CodeException>* table; ///< The method's exception table, or null
    const AttributeCode::Code* code;      ///< The method's byte code, or null
    bool* copyAfter; ///< Set when an exit jumps to a copy that follows the statement
};

// Whether the finally handler guards the code at offset: javac leaves its copies and the
// exits after them unguarded.
bool Guarded(const CopyScope& scope, int32_t offset) {
    if (scope.table == nullptr)
        return true;
    for (const CodeException* entry : *scope.table)
        if (entry->catchType == 0 && int64_t(entry->handlerPc) == scope.handler &&
            int64_t(entry->startPc) <= offset && offset < int64_t(entry->endPc))
            return true;
    return false;
}

// Whether the n elements of list ending just before index end repeat the finally block.
// The code goes on at continuation after the copy (-1 when unknown). A slot the copy uses
// for one of the block's own must be dead where the copy starts and where the code goes on,
// and the block's slot where the block starts: the copy's stores then change nothing that
// the code after it reads.
bool IsCopyAt(const PtrList<Instruction>& list, uint32_t end, const CopyScope& scope, int32_t exitTarget,
              int32_t continuation) {
    const PtrList<Instruction>& finallyList = scope.finallyList;
    uint32_t n = finallyList.GetCount();
    if (end < n)
        return false;
    if (n == 0)
        return true;
    SlotRenaming renaming;
    int32_t startA = StartPc(list[end - n]);
    int32_t startB = StartPc(finallyList[0]);
    if (startA < 0 || startB < 0) {
        startA = list[end - n]->offset;
        startB = finallyList[0]->offset;
    }
    CodeSpans spans{list,
                    end - n,
                    finallyList,
                    startA,
                    list[end - 1]->offset,
                    startB,
                    finallyList[n - 1]->offset,
                    exitTarget,
                    scope.code != nullptr ? &renaming : nullptr};
    // The compilers leave their copies out of the handler's ranges.
    if (scope.table != nullptr)
        for (uint32_t k = 0; k < n; ++k)
            if (Guarded(scope, list[end - n + k]->offset))
                return false;
    for (uint32_t k = 0; k < n; ++k)
        if (!SameCode(list[end - n + k], finallyList[k], spans, 0))
            return false;
    int32_t start = StartPc(list[end - n]);
    for (uint32_t k = 0; k < renaming.block.GetCount(); ++k) {
        int32_t copySlot = renaming.copy[k];
        int32_t blockSlot = renaming.block[k];
        if (copySlot == blockSlot)
            continue;
        if (start < 0 || continuation < 0 || SlotLiveAt(*scope.code, scope.table, start, copySlot) ||
            SlotLiveAt(*scope.code, scope.table, continuation, copySlot) ||
            SlotLiveAt(*scope.code, scope.table, scope.handler, blockSlot))
            return false;
    }
    return true;
}

// The copy belonging to an exit at index exit: javac puts it right before the exit, but
// the copies of enclosing finally blocks come after it (try { try { return; } finally { A }
// } finally { B } => A; B; return), so the nearest copy before the exit is taken. An exit
// without one is code this cannot take apart soundly: the method fails rather than print
// the finally code twice.
bool RemoveCopyBefore(PtrList<Instruction>& list, uint32_t exit, const CopyScope& scope, uint32_t* at) {
    uint32_t n = scope.finallyList.GetCount();
    int32_t exitTarget = Is(list[exit], kGoto) ? Target(list[exit]) : -1;
    for (uint32_t end = exit; end >= n; --end) {
        if (!IsCopyAt(list, end, scope, exitTarget, StartPc(list[end])))
            continue;
        for (uint32_t k = end; k > end - n; --k)
            delete list.RemoveAt(k - 1);
        *at = end - n;
        return true;
    }
    return false;
}

// A jump that leaves the statement's code, or one back to its start from outside the
// guarded code (while (true) { try { ..; continue; } finally { .. } }) rather than a loop
// inside the try block.
bool Leaves(const CopyScope& scope, Instruction* element) {
    if (!Is(element, kGoto))
        return false;
    int32_t target = Target(element);
    if (target < scope.from || target >= scope.to)
        return true;
    return target == scope.from && !Guarded(scope, element->offset);
}

void RemoveNestedCopies(PtrList<Instruction>& list, const CopyScope& scope, int depth);

void RemoveCopiesInside(Instruction* statement, const CopyScope& scope, int depth) {
    if (!IsFastOpcode(statement->opcode))
        return;
    if (statement->opcode == FAST_LABEL) {
        Instruction* labelled = static_cast<FastLabel*>(statement)->instruction;
        if (labelled != nullptr)
            RemoveCopiesInside(labelled, scope, depth + 1);
        return;
    }
    List<NestedList> lists(4);
    statement->CollectStatementLists(lists);
    for (const NestedList& nested : lists)
        RemoveNestedCopies(*nested.list, scope, depth + 1);
}

// Every exit of list that leaves the statement's code: a return, or a jump out (a break or
// continue past the try), in list itself or inside the statements built in it before (an
// inner try, a synchronized block), each with the copy before it.
void RemoveNestedCopies(PtrList<Instruction>& list, const CopyScope& scope, int depth) {
    if (depth > kMaxStatementWalkDepth)
        throw new Exception(wxS("BuildTry: nested too deeply"));
    uint32_t at = list.GetCount();
    while (at > 0) {
        --at;
        Instruction* element = list[at];
        if (IsReturn(element) || Leaves(scope, element)) {
            if (RemoveCopyBefore(list, at, scope, &at))
                continue;
            // The Eclipse compiler's jump to the copy that follows the statement.
            if (Is(element, kGoto) && Target(element) == scope.to && scope.copyAfter != nullptr &&
                scope.code != nullptr)
                *scope.copyAfter = true;
            else
                throw new Exception(wxS("Unexpected structure for finally block"));
        } else
            RemoveCopiesInside(element, scope, depth);
    }
}

// Whether list ends with a copy whose last statement (a try or synchronized statement built
// before) holds the list's normal exit: every jump out of the copy's code, which runs up to
// next, goes to where the statement ends.
bool EndsWithCopyHoldingExit(const PtrList<Instruction>& list, const CopyScope& scope, int32_t next) {
    uint32_t n = scope.finallyList.GetCount();
    if (scope.code == nullptr || next < 0 || list.GetCount() < n || !IsFastOpcode(list[list.GetCount() - 1]->opcode) ||
        !IsCopyAt(list, list.GetCount(), scope, scope.to, scope.to))
        return false;
    int32_t first = StartPc(list[list.GetCount() - n]);
    List<int32_t> sources(4);
    List<int32_t> targets(4);
    if (first < 0 || first >= next || !CollectBranchesOut(*scope.code, first, next, sources, targets, true) ||
        targets.IsEmpty())
        return false;
    for (int32_t target : targets)
        if (target != scope.to)
            return false;
    return true;
}

// Removes the inlined copies of the finally block from list: at its end, and before each
// return and each jump out of the statement's code, nested ones included.
// A list that ended with a jump (removed before) has its copy at its end; one that ends with
// a return has it before the return; one that ends with a throw has none there. The list's
// code runs up to next (-1 when unknown).
void RemoveCopies(const CopyScope& scope, bool endedWithJump, int32_t sharedCopy, int32_t next,
                  PtrList<Instruction>& list) {
    const PtrList<Instruction>& finallyList = scope.finallyList;
    if (finallyList.IsEmpty())
        return;
    if ((endedWithJump && IsCopyAt(list, list.GetCount(), scope, sharedCopy, sharedCopy)) ||
        (!endedWithJump && EndsWithCopyHoldingExit(list, scope, next))) {
        for (uint32_t k = finallyList.GetCount(); k > 0; --k)
            RemoveLast(list);
    } else if (endedWithJump && sharedCopy == scope.to && scope.code != nullptr && scope.copyAfter != nullptr) {
        // The Eclipse compiler's normal exit: a jump past the handler to a copy there.
        *scope.copyAfter = true;
    } else if (endedWithJump && (sharedCopy < finallyList[0]->offset || sharedCopy >= scope.to)) {
        // The Eclipse compiler lets the exits jump to one copy of its own, which the finally
        // block's code took in; any other jump needs its copy here.
        throw new Exception(wxS("Unexpected structure for finally block"));
    }
    RemoveNestedCopies(list, scope, 0);
}

// End offsets of the layouts whose finally block is a subroutine called by jsr.
void SubroutineEnd(PtrList<Instruction>& list, FastCodeException& record) {
    if (record.afterOffset == -1) {
        // A try that ends with a return leaves no jump past its handler; the statement then
        // ends after the subroutine the handler calls, not at the method's end, which
        // would swallow the handlers of the try statements around it.
        if (record.type != 2 && record.type != 4 && record.type != 8)
            return;
        uint32_t handler = IndexAt(list, record.finallyFromOffset);
        if (handler + 1 >= list.GetCount() || !Is(list[handler + 1], kJsr))
            return;
        int32_t subroutine = Target(list[handler + 1]);
        if (subroutine <= record.finallyFromOffset)
            return;
        int32_t calls = 0;
        for (uint32_t i = IndexAt(list, subroutine); i < list.GetCount(); ++i) {
            if (Is(list[i], kJsr)) {
                ++calls;
            } else if (Is(list[i], kRet) && --calls < 0) {
                if (i + 1 < list.GetCount())
                    record.afterOffset = list[i + 1]->offset;
                return;
            }
        }
        return;
    }
    uint32_t at = IndexAt(list, record.afterOffset);
    switch (record.type) {
    case 3:
        if (at + 1 < list.GetCount() && Is(list[at + 1], kGoto))
            record.afterOffset = Target(list[at + 1]);
        break;
    case 6: {
        if (at >= list.GetCount())
            break;
        Instruction* element = list[at];
        if (!Is(element, kGoto) && !Is(element, kJsr) && !IsConditionalBranch(element))
            break;
        // Each step moves forward, so the scan ends within the list's length.
        int32_t calls = 0;
        for (uint32_t i = IndexAt(list, Target(element)) + 1; i < list.GetCount(); ++i) {
            if (Is(list[i], kJsr)) {
                ++calls;
            } else if (Is(list[i], kRet) && --calls < 0) {
                if (i + 1 < list.GetCount())
                    record.afterOffset = list[i + 1]->offset;
                break;
            }
        }
        break;
    }
    case 11:
        if (at + 1 < list.GetCount())
            record.afterOffset = list[at + 1]->offset;
        break;
    default:
        break;
    }
}

void RemoveFirst(PtrList<Instruction>& list, uint32_t n) {
    for (uint32_t k = 0; k < n && !list.IsEmpty(); ++k)
        delete list.RemoveAt(0);
}

void RemoveLast(PtrList<Instruction>& list) {
    if (!list.IsEmpty())
        delete list.RemoveAt(list.GetCount() - 1);
}

// The subroutine's closing ret. A subroutine that ends otherwise is no finally block this
// code knows: taking its last statement for the ret would drop a statement of the block.
void RemoveRet(PtrList<Instruction>& finallyList) {
    if (finallyList.IsEmpty() || !Is(finallyList.GetLast(), kRet))
        throw new Exception(wxS("Unexpected instruction"));
    RemoveLast(finallyList);
}

// Removes a trailing goto; returns whether there was one, its offset in *offset.
bool RemoveTrailingGoto(PtrList<Instruction>& list, int32_t* offset) {
    if (list.IsEmpty() || !Is(list.GetLast(), kGoto))
        return false;
    if (offset != nullptr)
        *offset = list.GetLast()->offset;
    delete list.RemoveAt(list.GetCount() - 1);
    return true;
}

// The subroutine call at length - 2 of the list as it was before its trailing goto went;
// returns the call's target, -1 when there is none there. A block whose last statement is
// an inner try that already holds the exit (and the call before it) has none, nor has one
// whose exit jumped to the call after the statement (callAfter).
int32_t RemoveCallAt(PtrList<Instruction>& list, uint32_t countedBefore, bool callAfter) {
    if (countedBefore < 2 || countedBefore - 2 >= list.GetCount() || !Is(list[countedBefore - 2], kJsr)) {
        if (callAfter || (!list.IsEmpty() && Is(list.GetLast(), FAST_TRY)))
            return -1;
        throw new Exception(wxS("Unexpected instruction"));
    }
    int32_t target = Target(list[countedBefore - 2]);
    delete list.RemoveAt(countedBefore - 2);
    return target;
}

// The calls of the subroutine before the other exits (return, break, continue) of a block:
// the finally block is printed once, so no call may stay behind.
void RemoveSubroutineCalls(PtrList<Instruction>& list) {
    for (uint32_t k = list.GetCount(); k > 0; --k)
        if (Is(list[k - 1], kJsr))
            delete list.RemoveAt(k - 1);
}

// The subroutine's return address store at its start and its ret at its end.
bool IsReturnAddressStore(const Instruction* node) {
    return Is(node, kAstore) && Is(static_cast<const StoreInstruction*>(node)->valueref, RETURNADDRESSLOAD);
}

// Scaffolding of the layouts that call the finally block as a subroutine:
//   try { A; jsr F; goto E } catch (X e) { e = ex; B; jsr F; goto E }
//   ex = any; jsr F; throw ex; F: ra = address; F; ret ra
//   => try { A } catch (X e) { B } finally { F }
void RemoveSubroutineScaffolding(FastTry* tryStatement, FastCodeException& record) {
    PtrList<Instruction>& body = tryStatement->instructions;
    PtrList<Instruction>& finallyList = tryStatement->finallyInstructions;
    PtrList<FastCatch>& catches = tryStatement->catches;
    uint32_t bodyCount = body.GetCount();
    // An exit to where the statement ends reaches the call there, which BuildTry took away.
    bool noCallAtEnd =
        !body.IsEmpty() && Is(body.GetLast(), kGoto) && Target(body.GetLast()) == record.afterOffset;
    int32_t bodyJoin = !body.IsEmpty() && Is(body.GetLast(), kGoto) ? Target(body.GetLast()) : -1;
    // A try block ending with a jump back is a loop without a normal exit: the jump stays,
    // and no call of the subroutine comes before it.
    bool loops =
        !body.IsEmpty() && Is(body.GetLast(), kGoto) && Target(body.GetLast()) <= body.GetLast()->offset;
    noCallAtEnd = noCallAtEnd || loops;
    int32_t bodyGoto = -1;
    if (!loops && RemoveTrailingGoto(body, &bodyGoto))
        record.tryToOffset = bodyGoto;
    switch (record.type) {
    case 2:
    case 4:
        if (record.type == 2)
            RemoveCallAt(body, bodyCount, noCallAtEnd);
        RemoveRet(finallyList);
        RemoveFirst(finallyList, 4);
        break;
    case 3: {
        if (finallyList.GetCount() > 5) {
            int32_t first = finallyList[0]->offset;
            int32_t sixth = finallyList[5]->offset;
            for (Instruction* element : body) {
                int32_t target;
                if (Is(element, kGoto))
                    target = Target(element);
                else if (IsSimpleBranch(element))
                    target = GetBranchTarget(element);
                else
                    continue;
                if (target <= first || target > sixth)
                    continue;
                if (Is(element, kGoto))
                    static_cast<Goto*>(element)->branch = first - element->offset;
                else
                    static_cast<BranchInstruction*>(element)->branch = first - element->offset;
            }
        }
        RemoveRet(finallyList);
        RemoveFirst(finallyList, 6);
        break;
    }
    case 6:
        for (uint32_t c = catches.GetCount(); c > 0; --c) {
            FastCatch* handler = catches[c - 1];
            PtrList<Instruction>& list = handler->instructions;
            if (c == catches.GetCount()) {
                // The call the exits jump to follows the last catch, unless the subroutine
                // lies between them; a catch ending otherwise (a return) keeps its end.
                RemoveTrailingGoto(list, &handler->endOffset);
                if (!list.IsEmpty() && Is(list.GetLast(), kJsr))
                    RemoveLast(list);
            }
            if (!list.IsEmpty() && Is(list.GetLast(), kGoto))
                RemoveLast(list);
            else if (list.GetCount() >= 2 && Is(list.GetLast(), XRETURN))
                delete list.RemoveAt(list.GetCount() - 2);
            RemoveFirst(list, 1);
        }
        RemoveRet(finallyList);
        RemoveFirst(finallyList, 4);
        break;
    case 8: {
        int32_t subroutine = RemoveCallAt(body, bodyCount, noCallAtEnd);
        bool moved = false;
        if (subroutine != -1 && !finallyList.IsEmpty() && subroutine < finallyList[0]->offset) {
            // The subroutine was compiled inside a catch: it moves from there into the finally.
            for (uint32_t c = catches.GetCount(); c > 0 && !moved; --c) {
                PtrList<Instruction>& list = catches[c - 1]->instructions;
                if (list.IsEmpty() || list[0]->offset > subroutine)
                    continue;
                uint32_t from = IndexAt(list, subroutine);
                uint32_t to = from;
                while (to < list.GetCount() && !Is(list[to], kRet))
                    ++to;
                if (to >= list.GetCount())
                    throw new Exception(wxS("Unexpected instruction"));
                while (!finallyList.IsEmpty())
                    RemoveLast(finallyList);
                MoveRange(list, from, to + 1, finallyList);
                moved = true;
            }
        }
        for (FastCatch* handler : catches) {
            PtrList<Instruction>& list = handler->instructions;
            uint32_t count = list.GetCount();
            RemoveTrailingGoto(list, &handler->endOffset);
            if (count >= 2 && count - 2 < list.GetCount() && Is(list[count - 2], kJsr))
                delete list.RemoveAt(count - 2);
            RemoveFirst(list, 1);
        }
        RemoveRet(finallyList);
        RemoveFirst(finallyList, moved ? 1 : 4);
        break;
    }
    case 11: {
        // The normal exit of a catch jumps where the try block's does, to the statement's end,
        // or to the call at the end of the finally code; any other jump (a continue or a
        // break) is the user's.
        int32_t lastCall =
            !finallyList.IsEmpty() && Is(finallyList.GetLast(), kJsr) ? finallyList.GetLast()->offset : -1;
        for (FastCatch* handler : catches) {
            PtrList<Instruction>& list = handler->instructions;
            bool exits = false;
            if (!list.IsEmpty() && Is(list.GetLast(), kGoto)) {
                int32_t target = Target(list.GetLast());
                exits = target == bodyJoin || target == record.afterOffset || target == lastCall;
            }
            if (exits)
                RemoveTrailingGoto(list, &handler->endOffset);
            else if (list.GetCount() >= 2 && Is(list.GetLast(), XRETURN))
                delete list.RemoveAt(list.GetCount() - 2);
            RemoveFirst(list, 1);
        }
        RemoveLast(finallyList);
        RemoveLast(finallyList);
        RemoveFirst(finallyList, 1);
        if (!finallyList.IsEmpty() && Is(finallyList[0], kJsr))
            RemoveFirst(finallyList, 1);
        if (!finallyList.IsEmpty() && Is(finallyList[0], kAthrow))
            RemoveFirst(finallyList, 1);
        if (!finallyList.IsEmpty() && Is(finallyList[0], kAstore))
            RemoveFirst(finallyList, 1);
        break;
    }
    default:
        break;
    }
    RemoveSubroutineCalls(body);
    for (FastCatch* handler : catches)
        RemoveSubroutineCalls(handler->instructions);
    // A finally block whose layout left the subroutine's frame behind would print the return
    // address as a variable: no such block is passed on.
    for (Instruction* element : finallyList)
        if (Is(element, kRet) || Is(element, kJsr) || IsReturnAddressStore(element))
            throw new Exception(wxS("Unexpected structure for finally block"));
}

// Compiler scaffolding around the inlined finally code, and the exception stores of catches:
//   try { A; F; goto E } catch (X e) { e = ex; B; F; goto E } ex = any; F; throw ex
//   => try { A } catch (X e) { B } finally { F }
void RemoveFinallyScaffolding(FastTry* tryStatement, FastCodeException& record,
                              const PtrArray<CodeException>* table, const AttributeCode::Code* code,
                              bool* copyAfter) {
    if (IsJsrType(record.type)) {
        RemoveSubroutineScaffolding(tryStatement, record);
        return;
    }
    PtrList<Instruction>& body = tryStatement->instructions;
    int32_t join = -1;
    // A backward goto closes a loop inside the body (try { while (true) { .. } }), not a
    // jump past the handlers.
    bool bodyJumped =
        !body.IsEmpty() && Is(body.GetLast(), kGoto) && static_cast<Goto*>(body.GetLast())->branch > 0;
    if (bodyJumped) {
        join = Target(body.GetLast());
        record.tryToOffset = body.GetLast()->offset;
        delete body.RemoveAt(body.GetCount() - 1);
    }
    PtrList<Instruction>& finallyList = tryStatement->finallyInstructions;
    if (!finallyList.IsEmpty() && Is(finallyList.GetLast(), kAthrow))
        delete finallyList.RemoveAt(finallyList.GetCount() - 1);
    if (!finallyList.IsEmpty() && HoldsExceptionLoad(finallyList[0]))
        delete finallyList.RemoveAt(0);
    CopyScope scope{finallyList, record.tryFromOffset, record.afterOffset, record.finallyFromOffset, table, code,
                    copyAfter};
    if (record.finallyFromOffset != 0 && code != nullptr) {
        // A conditional jump out of the guarded code skips the finally block unless it lands
        // on the Eclipse compiler's copy after the statement (one out of a copy goes on
        // where the exit after the copy does).
        List<int32_t> sources(4);
        List<int32_t> exits(4);
        if (!CollectBranchesOut(*code, record.tryFromOffset, record.afterOffset, sources, exits))
            throw new Exception(wxS("Unexpected structure for finally block"));
        for (uint32_t k = 0; k < exits.GetCount(); ++k) {
            if (!Guarded(scope, sources[k]))
                continue;
            if (exits[k] != record.afterOffset)
                throw new Exception(wxS("Unexpected structure for finally block"));
            *copyAfter = true;
        }
    }
    if (record.finallyFromOffset != 0)
        RemoveCopies(scope, bodyJumped, join,
                     record.catches.IsEmpty() ? record.finallyFromOffset : record.catches[0]->fromOffset, body);
    for (uint32_t c = 0; c < tryStatement->catches.GetCount(); ++c) {
        FastCatch* handler = tryStatement->catches[c];
        PtrList<Instruction>& list = handler->instructions;
        if (list.IsEmpty())
            continue;
        int32_t next = c + 1 < record.catches.GetCount() ? record.catches[c + 1]->fromOffset : record.finallyFromOffset;
        if (tryStatement->catches.GetCount() != record.catches.GetCount())
            next = -1;
        if (HoldsExceptionLoad(list[0]))
            delete list.RemoveAt(0);
        bool jumped = false;
        if (!list.IsEmpty() && Is(list.GetLast(), kGoto)) {
            int32_t target = Target(list.GetLast());
            if (join == -1)
                join = target;
            if (target == join) {
                handler->endOffset = list.GetLast()->offset;
                delete list.RemoveAt(list.GetCount() - 1);
                jumped = true;
            }
        }
        if (record.finallyFromOffset != 0)
            RemoveCopies(scope, jumped, jumped ? join : -1, next, list);
    }
}

// The copy that the normal exits of a statement jump to, at list[at] right after it: it goes
// when it starts where they jump and nothing else enters it (the exits that jump there are
// the statement's, whose finally block runs the same code once).
void RemoveCopyAfter(PtrList<Instruction>& list, uint32_t at, const CopyScope& scope) {
    uint32_t n = scope.finallyList.GetCount();
    if (n == 0 || at + n > list.GetCount() || StartPc(list[at]) != scope.to)
        throw new Exception(wxS("Unexpected structure for finally block"));
    int32_t continuation = at + n < list.GetCount() ? StartPc(list[at + n]) : -1;
    if (!IsCopyAt(list, at + n, scope, -1, continuation) ||
        CodeEntersRange(*scope.code, scope.table, scope.to, list[at + n - 1]->offset, scope.from, scope.to))
        throw new Exception(wxS("Unexpected structure for finally block"));
    for (uint32_t k = 0; k < n; ++k)
        delete list.RemoveAt(at);
}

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

int32_t SlotOf(const Instruction* node) {
    return static_cast<const IndexInstruction*>(node)->index;
}

bool LoadsSlot(const Instruction* node, int32_t slot) {
    return Is(node, kAload) && SlotOf(node) == slot;
}

bool IsMonitorExitOf(const Instruction* node, int32_t slot) {
    return Is(node, kMonitorexit) && LoadsSlot(static_cast<const MonitorExit*>(node)->objectref, slot);
}

// The catch variable is in scope in the whole handler, though its row may have been cut
// down to its uses: the writer looks it up at the handler's last offset.
void CoverCatchBlock(LocalVariables& variables, int32_t slot, int32_t storeOffset, int32_t lastOffset) {
    LocalVariable* variable = nullptr;
    for (int32_t offset = storeOffset; offset <= storeOffset + 2 && variable == nullptr; ++offset)
        variable = variables.SearchLocalVariableWithIndexAndOffset(slot, offset);
    if (variable == nullptr) {
        for (uint32_t i = 0; i < variables.GetCount(); ++i) {
            LocalVariable* row = variables.Get(i);
            if (row->index == slot && row->startPc >= storeOffset && row->startPc <= lastOffset) {
                variable = row;
                break;
            }
        }
    }
    if (variable != nullptr && variable->startPc <= lastOffset &&
        int64_t(variable->startPc) + variable->length <= lastOffset)
        variables.Extend(variable, lastOffset);
}

// A caught exception the code drops (pop) still needs a name in the catch clause: a
// variable of its own in a slot no other variable uses, named apart from the others.
int32_t AddUnusedCatchVariable(Method& method, ClassFile& classFile, uint32_t typeIndex, int32_t from,
                               int32_t lastOffset) {
    LocalVariables& variables = method.localVariables;
    ConstantPool& constants = classFile.constantPool;
    int32_t slot = 0;
    for (uint32_t i = 0; i < variables.GetCount(); ++i)
        slot = std::max(slot, variables.Get(i)->index + 1);
    wxString name = wxS("ex");
    for (int suffix = 2;; ++suffix) {
        bool taken = false;
        for (uint32_t i = 0; i < variables.GetCount() && !taken; ++i) {
            int32_t nameIndex = variables.Get(i)->nameIndex;
            taken = nameIndex > 0 && constants.GetConstantUtf8Text(static_cast<uint32_t>(nameIndex)) == name;
        }
        if (!taken)
            break;
        name = wxString::Format(wxS("ex%d"), suffix);
    }
    LocalVariable* row = new LocalVariable();
    row->startPc = from;
    row->length = lastOffset - from + 1;
    row->nameIndex = static_cast<int32_t>(constants.FindOrAddUtf8(name));
    row->signatureIndex = static_cast<int32_t>(typeIndex);
    row->index = slot;
    row->exceptionOrReturnAddress = 1;
    row->declarationFlag = 1;
    variables.Add(row);
    return slot;
}

uint8_t ClassifySeveralEntries(const FastCodeException& record, PtrList<Instruction>& list);

bool HasElementIn(PtrList<Instruction>& list, int64_t from, int64_t to) {
    uint32_t index = IndexAt(list, int32_t(from));
    return index < list.GetCount() && list[index]->offset < to;
}

// An entry whose protected code and handler start both lie inside one expression: the
// Eclipse compiler's class-literal lookup, which the builder turned into a class constant.
bool IsFoldedAway(PtrList<Instruction>& list, const CodeException& entry) {
    return !HasElementIn(list, entry.startPc, entry.endPc) &&
           !HasElementIn(list, entry.handlerPc, int64_t(entry.handlerPc) + 4);
}

} // namespace

uint8_t ClassifyFinally(const FastCodeException& record, PtrList<Instruction>& list) {
    if (record.nbrFinally == 0)
        return 1;
    if (record.nbrFinally == 1 && !record.catches.IsEmpty()) {
        Instruction* before = Before(list, record.catches[0]->fromOffset);
        if (!Is(before, kGoto))
            return Is(before, kRet) ? 6 : 0;
        if (Is(Before(list, before->offset), kJsr))
            return 8;
        Instruction* target = At(list, Target(before));
        if (!Is(target, kJsr))
            return Is(Before(list, Target(before)), kAthrow) ? 13 : 7;
        return 6;
    }
    if (record.nbrFinally == 1) {
        Instruction* before = Before(list, record.finallyFromOffset);
        if (Is(before, kGoto)) {
            Instruction* previous = Before(list, before->offset);
            if (Is(previous, kJsr))
                return 2;
            if (Is(previous, kMonitorexit))
                return 5;
            return Is(At(list, Target(before)), kJsr) ? 3 : 12;
        }
        if (IsReturn(before)) {
            Instruction* previous = Before(list, before->offset);
            if (Is(previous, kJsr))
                return 2;
            return Is(previous, kMonitorexit) ? 5 : 9;
        }
        if (Is(before, kAthrow)) {
            uint32_t handler = IndexAt(list, record.finallyFromOffset);
            if (handler + 1 < list.GetCount() && Is(list[handler + 1], kJsr))
                return 4;
            return handler < list.GetCount() && Is(list[handler], kMonitorexit) ? 2 : 10;
        }
        return 0;
    }
    // A catch-all handler that calls a subroutine is no inlined finally, wherever the exits
    // of the blocks jump (Eclipse for old targets: continue from a catch, the normal exits
    // to one call after the subroutine).
    uint32_t handlerAt = IndexAt(list, record.finallyFromOffset);
    if (handlerAt + 1 < list.GetCount() && HoldsExceptionLoad(list[handlerAt]) &&
        Is(list[handlerAt + 1], kJsr))
        return ClassifySeveralEntries(record, list);
    int32_t common = -1;
    for (FastCodeExceptionCatch* handler : record.catches) {
        Instruction* before = Before(list, handler->fromOffset);
        if (!Is(before, kGoto))
            continue;
        if (common != -1 && Target(before) != common)
            return 13;
        common = Target(before);
    }
    Instruction* beforeFinally = Before(list, record.finallyFromOffset);
    if (common != -1 && Is(beforeFinally, kGoto) && Target(beforeFinally) != common)
        return 13;
    return ClassifySeveralEntries(record, list);
}

namespace {

uint8_t ClassifyByTryEnd(const FastCodeException& record, PtrList<Instruction>& list) {
    uint32_t atEnd = IndexAt(list, record.tryToOffset);
    Instruction* element = atEnd < list.GetCount() ? list[atEnd] : nullptr;
    if (element == nullptr)
        return 9;
    if (HoldsExceptionLoad(element) || Is(element, kAstore) || Is(element, kPop)) {
        Instruction* previous = atEnd > 0 ? list[atEnd - 1] : nullptr;
        if (HoldsExceptionLoad(element) && Is(previous, kGoto) && Is(At(list, Target(previous)), kJsr))
            return 11;
        return 9;
    }
    if (Is(element, kGoto))
        return Is(At(list, Target(element)), kJsr) ? 11 : 9;
    if (Is(element, kJsr) || (IsReturn(element) && atEnd > 0 && Is(list[atEnd - 1], kJsr)))
        return 8;
    if (Is(element, kAthrow))
        return 11;
    return 9;
}

// The layout of a try whose exits all jump elsewhere (continue, break) shows no call at the
// try end, but a handler that calls the subroutine before rethrowing still marks it.
uint8_t ClassifySeveralEntries(const FastCodeException& record, PtrList<Instruction>& list) {
    uint8_t type = ClassifyByTryEnd(record, list);
    uint32_t handler = IndexAt(list, record.finallyFromOffset);
    if (type == 9 && handler + 1 < list.GetCount() && HoldsExceptionLoad(list[handler]) &&
        Is(list[handler + 1], kJsr))
        return 11;
    return type;
}

} // namespace

void BuildExceptionRecords(Method* method, PtrList<FastCodeException>& records) {
    if (method->exceptionTable == nullptr || method->exceptionTable->GetSize() == 0)
        return;
    PtrList<Instruction>& list = method->instructions;
    PtrList<FastAggregatedCodeException> aggregated;
    NumericToValueMap<int32_t, uint32_t> byHandler(128);
    for (uint32_t i = 0; i < method->exceptionTable->GetSize(); ++i) {
        CodeException* entry = method->exceptionTable->Get(i);
        if (entry == nullptr || IsFoldedAway(list, *entry))
            continue;
        int32_t handler = static_cast<int32_t>(entry->handlerPc);
        if (byHandler.Contains(handler)) {
            FastAggregatedCodeException* first = aggregated[byHandler.Get(handler)];
            ++first->nbrFinally;
            first->coveredEnd = std::max(first->coveredEnd, entry->endPc);
            // One handler for several caught types is a multi-catch.
            if (entry->catchType != 0 && first->catchType != 0 && entry->catchType != first->catchType) {
                bool known = false;
                for (uint32_t t = 0; t < first->otherCatchTypes.GetCount() && !known; ++t)
                    known = first->otherCatchTypes[t] == entry->catchType;
                if (!known)
                    first->otherCatchTypes.Add(entry->catchType);
            }
            continue;
        }
        byHandler.Put(handler, aggregated.GetCount());
        aggregated.Add(new FastAggregatedCodeException(*entry));
    }

    for (FastAggregatedCodeException* entry : aggregated) {
        int32_t from = static_cast<int32_t>(entry->startPc);
        int32_t to = static_cast<int32_t>(entry->endPc);
        int32_t handler = static_cast<int32_t>(entry->handlerPc);
        bool taken = false;
        for (FastCodeException* record : records) {
            if (entry->catchType == 0) {
                if (record->finallyFromOffset == 0 && record->tryFromOffset == from &&
                    record->tryToOffset <= to && (record->afterOffset > to || record->afterOffset == -1)) {
                    record->finallyFromOffset = handler;
                    record->nbrFinally += entry->nbrFinally;
                    taken = true;
                }
            } else {
                for (uint32_t c = record->catches.GetCount(); c > 0 && !taken; --c) {
                    FastCodeExceptionCatch* existing = record->catches[c - 1];
                    if (existing->fromOffset == handler && existing->type == entry->catchType) {
                        record->tryFromOffset = std::min(record->tryFromOffset, from);
                        record->tryToOffset = std::max(record->tryToOffset, to);
                        record->coveredToOffset =
                            std::max(record->coveredToOffset, static_cast<int32_t>(entry->coveredEnd));
                        taken = true;
                    }
                }
            }
            if (taken)
                break;
        }
        if (taken)
            continue;
        FastCodeException* record = new FastCodeException(from, to);
        if (entry->catchType != 0) {
            FastCodeExceptionCatch* added = new FastCodeExceptionCatch(entry->catchType, handler);
            for (uint32_t t = 0; t < entry->otherCatchTypes.GetCount(); ++t)
                added->otherTypes.Add(entry->otherCatchTypes[t]);
            record->catches.Add(added);
            record->coveredToOffset = static_cast<int32_t>(entry->coveredEnd);
        } else {
            record->finallyFromOffset = handler;
            record->nbrFinally += entry->nbrFinally;
        }
        record->afterOffset = EndFromHandler(list, handler);
        records.Add(record);
    }

    InsertionSort(records, RecordBefore);
    for (uint32_t i = records.GetCount(); i > 1; --i) {
        FastCodeException* earlier = records[i - 2];
        FastCodeException* later = records[i - 1];
        if (earlier->tryFromOffset != later->tryFromOffset || earlier->tryToOffset != later->tryToOffset ||
            HandlerCovered(*earlier, *later) || HandlerCovered(*later, *earlier))
            continue;
        while (!later->catches.IsEmpty())
            earlier->catches.Add(later->catches.RemoveAt(0));
        SortCatches(earlier);
        if (earlier->finallyFromOffset == 0) {
            earlier->finallyFromOffset = later->finallyFromOffset;
            earlier->nbrFinally = later->nbrFinally;
        }
        delete records.RemoveAt(i - 1);
    }

    for (uint32_t i = records.GetCount(); i > 0; --i) {
        FastCodeException* record = records[i - 1];
        record->type = ClassifyFinally(*record, list);
        if (record->type == kFinallyUnknown)
            throw new Exception(wxS("Undefined type catch"));
        // The inlined layouts and try-catch end where their last handler's code ends.
        if (IsJsrType(record->type))
            SubroutineEnd(list, *record);
        else
            WalkLastHandler(list, records, i - 1);
        if (record->afterOffset == -1 && !list.IsEmpty()) {
            Instruction* last = list.GetLast();
            record->afterOffset = last->offset + (IsReturn(last) ? 0 : 1);
        }
    }
    InsertionSort(records, RecordBefore);
}

bool IsSynchronized(PtrList<Instruction>& list, const FastCodeException& record) {
    if (!record.catches.IsEmpty() || record.finallyFromOffset == 0)
        return false;
    uint32_t i = IndexAt(list, record.tryFromOffset);
    if (i >= list.GetCount())
        return false;
    if (Is(list[i], kMonitorexit))
        return true;
    if (i < 2 || !Is(list[i - 2], kAstore) || !Is(list[i - 1], kMonitorenter))
        return false;
    int32_t slot = SlotOf(list[i - 2]);
    Instruction* stored = static_cast<StoreInstruction*>(list[i - 2])->valueref;
    Instruction* lock = static_cast<MonitorEnter*>(list[i - 1])->objectref;
    bool same = LoadsSlot(lock, slot) || (Is(stored, kAload) && LoadsSlot(lock, SlotOf(stored))) ||
                (Is(lock, DUPLOAD) && Is(stored, DUPLOAD) &&
                 static_cast<DupLoad*>(lock)->dupStore == static_cast<DupLoad*>(stored)->dupStore);
    if (!same)
        return false;
    for (uint32_t k = IndexAt(list, record.finallyFromOffset);
         k < list.GetCount() && list[k]->offset < record.afterOffset; ++k)
        if (IsMonitorExitOf(list[k], slot))
            return true;
    return false;
}

void BuildTry(PtrList<Instruction>& list, FastCodeException& record, Method* method, ClassFile* classFile,
              int depth, bool prepareBlocks) {
    RemoveCallAfter(list, record);
    uint32_t end = IndexAt(list, record.afterOffset);
    std::unique_ptr<PtrList<Instruction>> finallyList;
    if (record.finallyFromOffset != 0) {
        uint32_t from = IndexAt(list, record.finallyFromOffset);
        if (from >= end)
            throw new Exception(wxS("Unexpected structure for finally block"));
        finallyList = Cut(list, from, end);
        end = from;
    }
    PtrList<FastCatch> catches;
    for (uint32_t c = record.catches.GetCount(); c > 0; --c) {
        FastCodeExceptionCatch* handler = record.catches[c - 1];
        uint32_t from = IndexAt(list, handler->fromOffset);
        if (from > end)
            from = end;
        int32_t partEnd = end < list.GetCount() ? list[end]->offset : record.afterOffset;
        std::unique_ptr<PtrList<Instruction>> part = Cut(list, from, end);
        end = from;
        Instruction* store = nullptr;
        ExceptionLoad* load = nullptr;
        for (Instruction* element : *part) {
            load = FindExceptionLoad(element, 0);
            if (load != nullptr) {
                store = element;
                break;
            }
        }
        if (store == nullptr)
            throw new Exception(wxS("Unexpected instruction"));
        int32_t lastOffset = part->GetLast()->offset;
        int32_t slot;
        if (HoldsExceptionLoad(store) && Is(store, kAstore)) {
            slot = SlotOf(store);
            CoverCatchBlock(method->localVariables, slot, store->offset, lastOffset);
        } else {
            // The exception is dropped or used in place: the catch clause names a variable
            // of its own, which a use in place then reads.
            int32_t from = std::min(store->offset, load->offset);
            slot = AddUnusedCatchVariable(*method, *classFile, load->exceptionNameIndex, from, lastOffset);
            if (!HoldsExceptionLoad(store))
                load->index = slot;
        }
        // Owned here until it joins the list: a further caught type may name a broken entry.
        std::unique_ptr<FastCatch> fastCatch = std::make_unique<FastCatch>(lastOffset, load->exceptionNameIndex, slot, partEnd);
        fastCatch->lineNumber = store->lineNumber;
        ConstantPool& constants = classFile->constantPool;
        for (uint32_t t = 0; t < handler->otherTypes.GetCount(); ++t) {
            uint32_t nameIndex = constants.FindOrAddUtf8(
                wxS("L") + constants.GetConstantClassName(handler->otherTypes[t]) + wxS(";"));
            fastCatch->otherExceptionNameIndexes.Add(nameIndex);
        }
        MoveAll(*part, fastCatch->instructions);
        catches.Insert(0, fastCatch.release());
    }
    uint32_t start = IndexAt(list, record.tryFromOffset);
    if (start > end)
        throw new Exception(wxS("Unexpected instruction"));
    std::unique_ptr<PtrList<Instruction>> body = Cut(list, start, end);
    uint16_t line = body->IsEmpty() ? 0 : (*body)[0]->lineNumber;
    // Like the other compound statements, the node takes an offset within its last part, so
    // that a list's last offset still covers the variables read inside it.
    int32_t offset = std::max(record.tryFromOffset, record.afterOffset - 1);
    std::unique_ptr<FastTry> tryStatement = std::make_unique<FastTry>(FAST_TRY, line, offset);
    MoveAll(*body, tryStatement->instructions);
    while (!catches.IsEmpty())
        tryStatement->catches.Add(catches.RemoveAt(0));
    if (finallyList)
        MoveAll(*finallyList, tryStatement->finallyInstructions);
    bool copyAfter = false;
    RemoveFinallyScaffolding(tryStatement.get(), record, method->exceptionTable, method->code, &copyAfter);
    if (copyAfter) {
        CopyScope scope{tryStatement->finallyInstructions, record.tryFromOffset, record.afterOffset,
                        record.finallyFromOffset, method->exceptionTable, method->code, nullptr};
        RemoveCopyAfter(list, start, scope);
    }
    // The blocks are structured later, with the region around the statement. They are
    // prepared now, as they are cut out: the finally blocks of the statements around this one
    // are recognised in prepared code.
    if (prepareBlocks) {
        PrepareList(tryStatement->instructions, classFile, depth + 1);
        for (FastCatch* handler : tryStatement->catches)
            PrepareList(handler->instructions, classFile, depth + 1);
        PrepareList(tryStatement->finallyInstructions, classFile, depth + 1);
    }
    tryStatement->pendingEndOffset = record.afterOffset;
    list.Insert(start, tryStatement.release());
}

void BuildSynchronized(PtrList<Instruction>& list, FastCodeException& record, Method* method,
                       ClassFile* classFile, int depth, bool prepareBlocks) {
    uint32_t start = IndexAt(list, record.tryFromOffset);
    uint32_t handler = IndexAt(list, record.finallyFromOffset);
    uint32_t end = IndexAt(list, record.afterOffset);
    if (start < 2 || handler < start || end < handler || !Is(list[start - 1], kMonitorenter))
        throw new Exception(wxS("Unexpected instruction"));
    // The lock: a store of the monitor value (or of its duplicate) just before monitorenter.
    uint32_t enter = start - 1;
    uint32_t lockStore = enter - 1;
    if (!Is(list[lockStore], kAstore))
        throw new Exception(wxS("Unexpected instruction"));
    int32_t slot = SlotOf(list[lockStore]);
    Instruction* monitor = nullptr;
    uint32_t first = lockStore;
    StoreInstruction* store = static_cast<StoreInstruction*>(list[lockStore]);
    if (Is(store->valueref, DUPLOAD) && lockStore > 0 && Is(list[lockStore - 1], DUPSTORE) &&
        static_cast<DupLoad*>(store->valueref)->dupStore == list[lockStore - 1]) {
        DupStore* dup = static_cast<DupStore*>(list[lockStore - 1]);
        monitor = dup->objectref;
        dup->objectref = nullptr;
        first = lockStore - 1;
    } else {
        monitor = store->valueref;
        store->valueref = nullptr;
    }
    std::unique_ptr<Instruction> monitorOwner(monitor);
    int32_t lockOffset = list[lockStore]->offset;
    uint16_t line = list[enter]->lineNumber;
    int32_t enterOffset = list[enter]->offset;
    int32_t offset = std::max(enterOffset, record.afterOffset - 1);

    for (uint32_t k = end; k > handler; --k)
        delete list.RemoveAt(k - 1);
    std::unique_ptr<PtrList<Instruction>> body = Cut(list, start, handler);
    for (uint32_t k = start; k > first; --k)
        delete list.RemoveAt(k - 1);
    // monitorexit before each exit of the body, and the final jump past the handler. A jump
    // that goes further (ecj's jump over the else of an if that ends in the block) stays, after
    // the statement: the node and the jump take the last two offsets of the handler.
    std::unique_ptr<Instruction> jumpOn;
    if (!body->IsEmpty() && Is(body->GetLast(), kGoto)) {
        Instruction* jump = body->RemoveAt(body->GetCount() - 1);
        int32_t target = GetBranchTarget(jump);
        if (target > record.afterOffset && record.afterOffset - 2 > enterOffset) {
            jumpOn.reset(jump);
            jump->offset = record.afterOffset - 1;
            static_cast<Goto*>(jump)->branch = target - jump->offset;
            offset = record.afterOffset - 2;
        } else {
            delete jump;
        }
    }
    for (uint32_t k = body->GetCount(); k > 0; --k)
        if (IsMonitorExitOf((*body)[k - 1], slot))
            delete body->RemoveAt(k - 1);

    LocalVariables& variables = method->localVariables;
    LocalVariable* variable = variables.SearchLocalVariableWithIndexAndOffset(slot, lockOffset + 1);
    if (variable == nullptr)
        variable = variables.SearchLocalVariableWithIndexAndOffset(slot, lockOffset + 2);
    if (variable != nullptr)
        variables.RemoveLocalVariableWithIndexAndOffset(slot, variable->startPc);

    if (prepareBlocks)
        PrepareList(*body, classFile, depth + 1);
    FastSynchronized* node = new FastSynchronized(FAST_SYNCHRONIZED, line, offset, monitorOwner.release());
    node->pendingEndOffset = record.afterOffset;
    MoveAll(*body, node->instructions);
    list.Insert(first, node);
    if (jumpOn)
        list.Insert(first + 1, jumpOn.release());
}

void MakeEmptySynchronizedBlocks(PtrList<Instruction>& list) {
    for (uint32_t i = 0; i + 1 < list.GetCount(); ++i) {
        if (!Is(list[i], kMonitorenter) || !Is(list[i + 1], kMonitorexit))
            continue;
        Instruction* enterLock = static_cast<MonitorEnter*>(list[i])->objectref;
        Instruction* exitLock = static_cast<MonitorExit*>(list[i + 1])->objectref;
        if (!Is(enterLock, DUPLOAD) || !Is(exitLock, DUPLOAD) ||
            static_cast<DupLoad*>(enterLock)->dupStore != static_cast<DupLoad*>(exitLock)->dupStore)
            continue;
        DupStore* dup = static_cast<DupLoad*>(enterLock)->dupStore;
        if (dup == nullptr || i == 0 || list[i - 1] != dup)
            continue;
        Instruction* monitor = dup->objectref;
        dup->objectref = nullptr;
        FastSynchronized* node =
            new FastSynchronized(FAST_SYNCHRONIZED, list[i]->lineNumber, list[i]->offset, monitor);
        delete list.RemoveAt(i + 1);
        delete list.RemoveAt(i);
        delete list.Set(i - 1, node);
    }
}
