// Statement-list expression passes and the statement-tree search they need.
#include "structure/StatementListExpressions.h"

#include "analysis/ExpressionReconstruction.h"
#include "structure/ComplexBranchList.h"
#include "structure/Conditions.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"

#include <functional>

namespace {

using Match = std::function<bool(Instruction*)>;

void CheckDepth(int depth) {
    if (depth > kMaxExpressionDepth)
        throw new Exception(wxS("ReconstructStatementListExpressions: nested too deeply"));
}

Instruction** FindIn(Instruction** slot, const Match& match, int depth);

Instruction** FindInList(PtrList<Instruction>& list, uint32_t from, const Match& match, int depth) {
    for (uint32_t i = from; i < list.GetCount(); ++i) {
        Instruction** found = FindIn(&list[i], match, depth);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// Pre-order through operands and the statement lists of compound statements.
Instruction** FindIn(Instruction** slot, const Match& match, int depth) {
    CheckDepth(depth);
    Instruction* node = *slot;
    if (node == nullptr)
        return nullptr;
    if (match(node))
        return slot;
    // The parts of a compound condition are its operands here: a temporary or an assignment
    // may be read in any of them.
    if (node->opcode == COMPLEXIF) {
        PtrList<BranchInstruction>& parts = static_cast<ComplexBranchList*>(node)->branches;
        for (uint32_t i = 0; i < parts.GetCount(); ++i) {
            Instruction* part = parts[i];
            Instruction** found = FindIn(&part, match, depth + 1);
            // A part itself is never replaced, only what it reads.
            if (found == &part)
                return nullptr;
            if (found != nullptr)
                return found;
        }
        return nullptr;
    }
    List<Instruction**> slots(4);
    node->CollectOperandSlots(slots);
    for (Instruction** child : slots) {
        Instruction** found = FindIn(child, match, depth + 1);
        if (found != nullptr)
            return found;
    }
    if (!IsFastOpcode(node->opcode))
        return nullptr;
    List<NestedList> lists(4);
    node->CollectStatementLists(lists);
    for (const NestedList& nested : lists) {
        Instruction** found = FindInList(*nested.list, 0, match, depth + 1);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

bool IsBooleanConstant(const Instruction* node) {
    return node != nullptr && (node->opcode == ICONST || node->opcode == kBipush) &&
           static_cast<const IConst*>(node)->signature == wxS("Z") &&
           (static_cast<const IConst*>(node)->value == 0 || static_cast<const IConst*>(node)->value == 1);
}

// A value duplicated while the first value was computed (the object of a field increment,
// this.buf[this.pos++]) stands between the test and that value; its one use is in the value:
//   if (c) ..; d = x; p = f(d); goto X; => if (c) ..; p = f(x); goto X;
void FoldDuplicatesIntoFirstValue(PtrList<Instruction>& list, uint32_t& i) {
    TernaryOpStore* store = static_cast<TernaryOpStore*>(list[i]);
    while (i >= 2 && list[i - 1]->opcode == DUPSTORE) {
        DupStore* dup = static_cast<DupStore*>(list[i - 1]);
        auto isLoad = [dup](Instruction* node) {
            return node->opcode == DUPLOAD && static_cast<DupLoad*>(node)->dupStore == dup;
        };
        Instruction** load = FindIn(&store->objectref, isLoad, 0);
        if (load == nullptr)
            return;
        Instruction* only = *load;
        auto isOtherLoad = [&](Instruction* node) { return isLoad(node) && node != only; };
        if (FindIn(&store->objectref, isOtherLoad, 0) != nullptr ||
            FindInList(list, i + 1, isOtherLoad, 0) != nullptr)
            return;
        delete only;
        *load = dup->objectref;
        dup->objectref = nullptr;
        delete list.RemoveAt(i - 1);
        --i;
    }
}

// The same for the second value: a value duplicated while it was computed (the object of
// est >>>= 1 in f(c ? null : g(est >>>= 1))) stands after the goto; its one use is further on
// in the second value, which alone runs it:
//   if (c) ..; p = v1; goto X; d = x; ... f(d) ... => if (c) ..; p = v1; goto X; ... f(x) ...
void FoldDuplicatesIntoSecondValue(PtrList<Instruction>& list, uint32_t i, int32_t gotoOffset, int32_t second) {
    while (i + 3 < list.GetCount() && list[i + 2]->opcode == DUPSTORE && list[i + 2]->offset <= second) {
        DupStore* dup = static_cast<DupStore*>(list[i + 2]);
        auto isLoad = [dup](Instruction* node) {
            return node->opcode == DUPLOAD && static_cast<DupLoad*>(node)->dupStore == dup;
        };
        Instruction** load = FindInList(list, i + 3, isLoad, 0);
        if (load == nullptr || (*load)->offset <= gotoOffset || (*load)->offset > second || dup->objectref == nullptr)
            return;
        Instruction* only = *load;
        auto isOtherLoad = [&](Instruction* node) { return isLoad(node) && node != only; };
        if (FindInList(list, 0, isOtherLoad, 0) != nullptr)
            return;
        delete only;
        *load = dup->objectref;
        dup->objectref = nullptr;
        delete list.RemoveAt(i + 2);
    }
}

// A jump from outside into the code of a conditional, after its test and up to its second
// value, enters the middle of an expression (a condition such as (a ? b : c) ? x : y whose
// parts jump straight to x or y): no statement structure keeps its meaning.
void RefuseJumpsIntoConditional(const PtrList<Instruction>& list, uint32_t testIndex, uint32_t valueIndex,
                                int32_t testOffset, int32_t secondOffset) {
    for (uint32_t k = 0; k < list.GetCount(); ++k) {
        if (k >= testIndex && k <= valueIndex)
            continue;
        const Instruction* element = list[k];
        if (!IsConditionalBranch(element) && element->opcode != kGoto)
            continue;
        int32_t target = GetBranchTarget(element);
        if (target > testOffset && target <= secondOffset)
            throw new UnexpectedInstructionException(
                wxS("MakeConditional: a jump into a conditional expression"));
    }
}

// if (c) { p = v1; goto X; } E: ... v2 ... => ... c ? v1 : v2 ...
// The combined conditions already state when the code after the test, the first value, runs.
bool MakeConditional(PtrList<Instruction>& list, uint32_t i) {
    FoldDuplicatesIntoFirstValue(list, i);
    TernaryOpStore* store = static_cast<TernaryOpStore*>(list[i]);
    Instruction* test = list[i - 1];
    if (!IsConditionalBranch(test) || i + 1 >= list.GetCount() || list[i + 1]->opcode != kGoto)
        return false;
    int32_t gotoOffset = list[i + 1]->offset;
    int32_t second = store->ternaryOp2ndValueOffset;
    FoldDuplicatesIntoSecondValue(list, i, gotoOffset, second);
    Instruction** slot = FindInList(
        list, i + 2, [&](Instruction* node) { return node->offset > gotoOffset && node->offset <= second; },
        0);
    if (slot == nullptr)
        return false;
    // A conditional in the first value of another: javac's gotos of both first values jump to
    // the outer join, so this one's second value is the next store, which goes on as the
    // outer first value.
    //   if (c) ..; p = v1; goto J; p = v2; goto J; => if (c) ..; p = c2 ? v1 : v2; goto J;
    if (*slot == list[i + 2] && list[i + 2]->opcode == TERNARYOPSTORE && i + 3 < list.GetCount() &&
        list[i + 3]->opcode == kGoto && GetBranchTarget(list[i + 3]) == GetBranchTarget(list[i + 1])) {
        TernaryOpStore* next = static_cast<TernaryOpStore*>(list[i + 2]);
        if (next->objectref == nullptr)
            return false;
        list.RemoveAt(i - 1);
        Instruction* value1 = store->objectref;
        store->objectref = nullptr;
        bool asBoolean = next->objectref->asBoolean;
        next->objectref =
            new TernaryOperator(test->lineNumber, next->objectref->offset, test, value1, next->objectref);
        next->objectref->asBoolean = asBoolean;
        // The store and its goto are now at i - 1 and i.
        delete list.RemoveAt(i);
        delete list.RemoveAt(i - 1);
        return true;
    }
    uint32_t valueIndex = i + 2;
    while (valueIndex < list.GetCount() && list[valueIndex]->offset < second)
        ++valueIndex;
    RefuseJumpsIntoConditional(list, i - 1, valueIndex, test->offset, second);
    // The second value is an operand of a later statement; a whole statement is no value,
    // and its slot in this list would move with the removals below.
    if (slot >= &list[0] && slot < &list[0] + list.GetCount())
        return false;
    list.RemoveAt(i - 1);
    Instruction* value1 = store->objectref;
    store->objectref = nullptr;
    Instruction* value2 = *slot;
    if (IsBooleanConstant(value1) && IsBooleanConstant(value2) &&
        static_cast<IConst*>(value1)->value != static_cast<IConst*>(value2)->value) {
        if (static_cast<IConst*>(value1)->value == 0)
            InvertCondition(test);
        delete value1;
        delete value2;
        *slot = test;
    } else {
        // The consumer's view of the value (append(boolean) of it) was recorded on the node in
        // the second value's place.
        *slot = new TernaryOperator(test->lineNumber, second, test, value1, value2);
        (*slot)->asBoolean = value2 != nullptr && value2->asBoolean;
    }
    // The store and its goto are now at i - 1 and i.
    delete list.RemoveAt(i);
    delete list.RemoveAt(i - 1);
    return true;
}

Instruction* StoredValue(Instruction* statement, Instruction*** slot) {
    switch (statement->opcode) {
    case kIstore:
    case STORE:
        *slot = &static_cast<StoreInstruction*>(statement)->valueref;
        return *slot == nullptr ? nullptr : **slot;
    case kPutstatic:
        *slot = &static_cast<PutStatic*>(statement)->valueref;
        return **slot;
    case kPutfield:
        *slot = &static_cast<PutField*>(statement)->valueref;
        return **slot;
    case ARRAYSTORE:
        *slot = &static_cast<ArrayStoreInstruction*>(statement)->valueref;
        return **slot;
    default:
        return nullptr;
    }
}

bool SameObject(const Instruction* a, const Instruction* b) {
    if (a == nullptr || b == nullptr || a->opcode != b->opcode)
        return false;
    // Two reads of one duplicated object: aload; dup; getfield; ...; putfield.
    if (a->opcode == DUPLOAD)
        return static_cast<const DupLoad*>(a)->dupStore == static_cast<const DupLoad*>(b)->dupStore;
    if (a->opcode == kAload || a->opcode == kIload)
        return static_cast<const IndexInstruction*>(a)->index ==
               static_cast<const IndexInstruction*>(b)->index;
    if (a->opcode == ICONST || a->opcode == kBipush || a->opcode == kSipush)
        return static_cast<const IConst*>(a)->value == static_cast<const IConst*>(b)->value;
    return false;
}

// Whether load reads the place store writes.
bool ReadsStoredPlace(const Instruction* store, const Instruction* load) {
    if (load == nullptr || load->lineNumber != store->lineNumber)
        return false;
    switch (store->opcode) {
    case kIstore:
        return load->opcode == kIload && static_cast<const IndexInstruction*>(load)->index ==
                                             static_cast<const IndexInstruction*>(store)->index;
    case STORE:
        return load->opcode == LOAD && static_cast<const IndexInstruction*>(load)->index ==
                                           static_cast<const IndexInstruction*>(store)->index;
    case kPutstatic:
        return load->opcode == kGetstatic && static_cast<const IndexInstruction*>(load)->index ==
                                                 static_cast<const IndexInstruction*>(store)->index;
    case kPutfield:
        return load->opcode == kGetfield &&
               static_cast<const IndexInstruction*>(load)->index ==
                   static_cast<const IndexInstruction*>(store)->index &&
               SameObject(static_cast<const GetField*>(load)->objectref,
                          static_cast<const PutField*>(store)->objectref);
    case ARRAYSTORE: {
        if (load->opcode != ARRAYLOAD)
            return false;
        const ArrayStoreInstruction* target = static_cast<const ArrayStoreInstruction*>(store);
        const ArrayLoadInstruction* read = static_cast<const ArrayLoadInstruction*>(load);
        return SameObject(target->arrayref, read->arrayref) && SameObject(target->indexref, read->indexref);
    }
    default:
        return false;
    }
}

// The operation of a value stored into `target` that a compound assignment can write: the
// value itself, or for a byte, char or short array element the operation inside the
// narrowing to that element's type (c[i] += 1 narrows the sum implicitly: c[i] = (byte)(c[i] + 1)).
BinaryOperatorInstruction* CompoundOperation(const Instruction* target, Instruction* value) {
    if (value != nullptr && value->opcode == CONVERT && target->opcode == ARRAYSTORE) {
        const wxString& narrowed = static_cast<ConvertInstruction*>(value)->signature;
        if ((narrowed == wxS("B") || narrowed == wxS("C") || narrowed == wxS("S")) &&
            narrowed == static_cast<const ArrayStoreInstruction*>(target)->signature)
            value = static_cast<ConvertInstruction*>(value)->value;
    }
    if (value == nullptr || value->opcode != BINARYOP)
        return nullptr;
    return static_cast<BinaryOperatorInstruction*>(value);
}

// i = i + 5 => i += 5;   c[i] = (byte)(c[i] + 5) => c[i] += 5
void MakeCompoundAssignments(PtrList<Instruction>& list) {
    for (uint32_t i = list.GetCount(); i > 0; --i) {
        Instruction* statement = list[i - 1];
        Instruction** slot = nullptr;
        BinaryOperatorInstruction* op = CompoundOperation(statement, StoredValue(statement, &slot));
        if (op == nullptr)
            continue;
        if (!ReadsStoredPlace(statement, op->value1) || op->operator_.StartsWith(wxS("<")))
            continue;
        Instruction* load = op->value1;
        Instruction* operand = op->value2;
        op->value1 = nullptr;
        op->value2 = nullptr;
        AssignmentInstruction* assignment = new AssignmentInstruction(
            statement->lineNumber, statement->offset, kPriorityAssignment, op->operator_ + wxS("="), load, operand);
        delete list.Set(i - 1, assignment);
    }
}

bool IsLoadOf(const Instruction* node, const DupStore* store) {
    return node != nullptr && node->opcode == DUPLOAD && static_cast<const DupLoad*>(node)->dupStore == store;
}

bool IsArrayStore(const Instruction* node) {
    return node->opcode == ARRAYSTORE || node->opcode == kAastore;
}

Instruction** FindLoad(PtrList<Instruction>& list, uint32_t from, const DupStore* store) {
    return FindInList(
        list, from, [store](Instruction* node) { return IsLoadOf(node, store); }, 0);
}

// d = v; x = d; ... d ... => ... (x = v) ...   and   d = x + 2; x = d; ... d ... => ... (x += 2) ...
void MakeAssignmentExpressions(PtrList<Instruction>& list) {
    for (uint32_t a = 0; a < list.GetCount(); ++a) {
        if (list[a]->opcode != DUPSTORE)
            continue;
        DupStore* store = static_cast<DupStore*>(list[a]);
        if (a + 1 < list.GetCount() && IsArrayStore(list[a + 1]) &&
            IsLoadOf(static_cast<ArrayStoreInstruction*>(list[a + 1])->arrayref, store))
            continue;
        for (uint32_t j = a + 1; j < list.GetCount(); ++j) {
            Instruction** value = StoredValueSlot(list[j]);
            if (value == nullptr || !IsLoadOf(*value, store))
                continue;
            Instruction** other = FindLoad(list, j + 1, store);
            if (other == nullptr)
                break;
            Instruction* target = list[j];
            AssignmentInstruction* assignment;
            Instruction* stored = store->objectref;
            BinaryOperatorInstruction* op = CompoundOperation(target, stored);
            if (op != nullptr && ReadsStoredPlace(target, op->value1)) {
                // x += 2 binds like =, not like +: (x += 2) ^ c keeps its parentheses.
                assignment = new AssignmentInstruction(target->lineNumber, target->offset, kPriorityAssignment,
                                                       op->operator_ + wxS("="), target, op->value2);
                op->value2 = nullptr;
            } else {
                assignment = new AssignmentInstruction(target->lineNumber, target->offset,
                                                       kPriorityAssignment, wxS("="), target, stored);
                store->objectref = nullptr;
            }
            // The target keeps only its place: its value is the assignment's.
            delete *value;
            *value = nullptr;
            list.RemoveAt(j);
            other = FindLoad(list, j, store);
            delete *other;
            *other = assignment;
            delete list.RemoveAt(a);
            --a;
            break;
        }
    }
}

bool IsIntConstant(const Instruction* node) {
    return node != nullptr && (node->opcode == ICONST || node->opcode == kBipush || node->opcode == kSipush);
}

// Zeros the code skipped between two stored indices; a wider gap ends the initialiser.
constexpr int32_t kMaxSkippedElements = 256;

// The value of an element an initialiser leaves out (ecj stores only the others): null in an
// array of references, false in a boolean array, 0 otherwise.
Instruction* DefaultElement(const Instruction* creation, const Instruction* element) {
    if (creation->opcode == kAnewarray)
        return new AConstNull(element->lineNumber, element->offset);
    IConst* zero = new IConst(element->lineNumber, element->offset, 0);
    zero->signature = NewArray::ElementLetter(static_cast<const NewArray*>(creation)->type) == wxS('Z')
                          ? wxS("Z")
                          : wxS("X");
    return zero;
}

// d = new T[n]; d[0] = a; d' = d; d'[1] = b; ... x = d' => x = new T[] { a, b }
// From the last creation to the first: the element initialisers of a nested array stand
// between the outer creation and its first element store, and are built before it.
// Before the conditionals (beforeConditionals), a run that stops where the array is carried
// on to a further element stays: that element is a conditional not built yet.
void MakeArrayInitialisers(PtrList<Instruction>& list, bool beforeConditionals) {
    for (uint32_t a = list.GetCount(); a-- > 0;) {
        if (list[a]->opcode != DUPSTORE)
            continue;
        DupStore* first = static_cast<DupStore*>(list[a]);
        if (first->objectref == nullptr ||
            (first->objectref->opcode != kNewarray && first->objectref->opcode != kAnewarray))
            continue;
        // Find the run: each element store writes through the current temporary, and a
        // further dup of it (a DupStore of its other load) carries the array on.
        DupStore* current = first;
        uint32_t end = a + 1;
        int32_t nextIndex = 0;
        while (end < list.GetCount() && IsArrayStore(list[end])) {
            ArrayStoreInstruction* element = static_cast<ArrayStoreInstruction*>(list[end]);
            if (!IsLoadOf(element->arrayref, current) || !IsIntConstant(element->indexref))
                break;
            int32_t index = static_cast<IConst*>(element->indexref)->value;
            if (index < nextIndex || index - nextIndex > kMaxSkippedElements)
                break;
            nextIndex = index + 1;
            ++end;
            if (end < list.GetCount() && list[end]->opcode == DUPSTORE &&
                IsLoadOf(static_cast<DupStore*>(list[end])->objectref, current) &&
                end + 1 < list.GetCount() && IsArrayStore(list[end + 1])) {
                current = static_cast<DupStore*>(list[end]);
                ++end;
            }
        }
        if (end == a + 1 || list[end - 1]->opcode == DUPSTORE)
            continue;
        // The initialiser's length is its count of values: the elements after the last stored
        // one (left out by ecj when they are default values) are written too.
        Instruction* dimension = first->objectref->opcode == kNewarray
                                     ? static_cast<NewArray*>(first->objectref)->dimension
                                     : static_cast<ANewArray*>(first->objectref)->dimension;
        if (!IsIntConstant(dimension))
            continue;
        int32_t length = static_cast<IConst*>(dimension)->value;
        if (length < nextIndex || length - nextIndex > kMaxSkippedElements)
            continue;
        if (beforeConditionals && end < list.GetCount() && list[end]->opcode == DUPSTORE &&
            IsLoadOf(static_cast<DupStore*>(list[end])->objectref, current))
            continue;
        Instruction** other = FindLoad(list, end, current);
        if (other == nullptr)
            continue;
        InitArrayInstruction* init =
            new InitArrayInstruction(first->lineNumber, first->offset, first->objectref);
        first->objectref = nullptr;
        for (uint32_t i = a + 1; i < end; ++i) {
            if (list[i]->opcode == DUPSTORE)
                continue;
            ArrayStoreInstruction* element = static_cast<ArrayStoreInstruction*>(list[i]);
            int32_t index = static_cast<IConst*>(element->indexref)->value;
            while (static_cast<int32_t>(init->values.GetCount()) < index)
                init->values.Add(DefaultElement(init->newArray, element));
            init->values.Add(element->valueref);
            element->valueref = nullptr;
        }
        while (static_cast<int32_t>(init->values.GetCount()) < length)
            init->values.Add(DefaultElement(init->newArray, list[end - 1]));
        delete *other;
        *other = init;
        for (uint32_t i = end; i > a; --i)
            delete list.RemoveAt(i - 1);
    }
}

// d = 100; ... d ... d ... => ... 100 ... 100 ...
void InlineDuplicatedConstants(PtrList<Instruction>& list) {
    for (uint32_t a = 0; a < list.GetCount(); ++a) {
        if (list[a]->opcode != DUPSTORE)
            continue;
        DupStore* store = static_cast<DupStore*>(list[a]);
        Instruction* value = store->objectref;
        if (value == nullptr || (value->opcode != kBipush && value->opcode != kSipush))
            continue;
        Instruction** load1 = FindLoad(list, a + 1, store);
        if (load1 == nullptr)
            continue;
        Instruction* firstLoad = *load1;
        Instruction** load2 = FindInList(
            list, a + 1, [&](Instruction* node) { return IsLoadOf(node, store) && node != firstLoad; }, 0);
        if (load2 == nullptr)
            continue;
        IConst* constant = static_cast<IConst*>(value);
        IConst* copy =
            value->opcode == kBipush
                ? static_cast<IConst*>(new BIPush(value->lineNumber, value->offset, constant->value))
                : static_cast<IConst*>(new SIPush(value->lineNumber, value->offset, constant->value));
        copy->signature = constant->signature;
        delete *load1;
        *load1 = value;
        store->objectref = nullptr;
        delete *load2;
        *load2 = copy;
        delete list.RemoveAt(a);
        --a;
    }
}

bool HasNoEffect(const Instruction* node) {
    if (node == nullptr)
        return true;
    switch (node->opcode) {
    case kIload:
    case kAload:
    case LOAD:
    case ICONST:
    case kBipush:
    case kSipush:
    case LCONST:
    case FCONST:
    case DCONST:
    case kAconstNull:
    case kLdc:
    case kLdc2W:
        return true;
    default:
        return false;
    }
}

// A value read without effect, or through fields of such values: reading it a little
// later, inside the branch that uses it, gives the same value.
bool IsPlainRead(const Instruction* node, int depth) {
    CheckDepth(depth);
    if (HasNoEffect(node) || node->opcode == kGetstatic || node->opcode == DUPLOAD)
        return true;
    if (node->opcode == kGetfield)
        return IsPlainRead(static_cast<const GetField*>(node)->objectref, depth + 1);
    return false;
}

// The temporaries just before a branch that only the branch reads go into it, the nearest
// first, up to the first that stays:
//   d1 = c; d2 = i; if ((d1[d2] += 1) == 0) => if ((c[i] += 1) == 0)
// Only plain reads move past other temporaries; a single one moves whatever it computes,
// since nothing runs between it and its read.
void FoldTemporariesIntoBranch(PtrList<Instruction>& list, uint32_t& b) {
    uint32_t run = 0;
    while (run < b && list[b - 1 - run]->opcode == DUPSTORE)
        ++run;
    uint32_t folded = 0;
    for (; folded < run; ++folded) {
        DupStore* store = static_cast<DupStore*>(list[b - 1 - folded]);
        if (store->objectref == nullptr || (run > 1 && !IsPlainRead(store->objectref, 0)))
            break;
        auto isLoad = [store](Instruction* node) { return IsLoadOf(node, store); };
        Instruction** load = FindIn(&list[b], isLoad, 0);
        if (load == nullptr)
            break;
        Instruction* only = *load;
        auto isOtherLoad = [&](Instruction* node) { return isLoad(node) && node != only; };
        if (FindInList(list, b, isOtherLoad, 0) != nullptr)
            break;
        delete only;
        *load = store->objectref;
        store->objectref = nullptr;
    }
    for (; folded > 0; --folded) {
        delete list.RemoveAt(b - 1);
        --b;
    }
}

} // namespace

void MakeConditionOperands(PtrList<Instruction>& statements) {
    MakeAssignmentExpressions(statements);
    for (uint32_t b = 0; b < statements.GetCount(); ++b)
        if (IsSimpleBranch(statements[b]))
            FoldTemporariesIntoBranch(statements, b);
}

void ReconstructStatementListExpressions(PtrList<Instruction>& statements) {
    MakeAssignmentExpressions(statements);
    // Initialisers first whose elements are whole already: one in a conditional's second
    // value must be a single expression before that value is looked for ("c ? a : f(x, y)"
    // with f's varargs array). Those with a conditional element follow the conditionals.
    MakeArrayInitialisers(statements, true);
    // From the end, so that a conditional nested in the second value of another is built
    // before the outer one looks for it.
    for (uint32_t i = statements.GetCount(); i > 1; --i)
        if (i - 1 < statements.GetCount() && statements[i - 1]->opcode == TERNARYOPSTORE)
            MakeConditional(statements, i - 1);
    MakeArrayInitialisers(statements, false);
    MakeCompoundAssignments(statements);
    InlineDuplicatedConstants(statements);
}

void FoldDuplicatedValues(PtrList<Instruction>& statements) {
    for (uint32_t i = 0; i < statements.GetCount(); ++i) {
        if (statements[i]->opcode != DUPSTORE)
            continue;
        DupStore* store = static_cast<DupStore*>(statements[i]);
        auto isLoad = [store](Instruction* node) {
            return node->opcode == DUPLOAD && static_cast<DupLoad*>(node)->dupStore == store;
        };
        Instruction** first = FindInList(statements, i + 1, isLoad, 0);
        if (first == nullptr) {
            if (HasNoEffect(store->objectref)) {
                delete statements.RemoveAt(i);
                --i;
            }
            continue;
        }
        // A second load is searched past the first one's statement too: both loads may
        // share it.
        Instruction* firstLoad = *first;
        auto isOtherLoad = [&](Instruction* node) { return isLoad(node) && node != firstLoad; };
        if (FindInList(statements, i + 1, isOtherLoad, 0) != nullptr)
            continue;
        delete *first;
        *first = store->objectref;
        store->objectref = nullptr;
        delete statements.RemoveAt(i);
        --i;
    }
}
