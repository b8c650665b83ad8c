// Statement-list expression passes and the statement-tree search they need.
#include "analysis/StatementListExpressions.h"

#include "structure/Conditions.h"
#include "structure/FastInstructions.h"
#include "util/Exception.h"

#include <functional>

namespace {

using Match = std::function<bool(Instruction*)>;

// Stops a recursive search before a very deep tree can exhaust the stack. FindIn calls it on
// entry, before the node is read, so the limit also holds for nodes that would match.
void CheckDepth(int depth) {
    if (depth > kMaxExpressionDepth)
        throw new Exception(wxS("ReconstructStatementListExpressions: nested too deeply"));
}

Instruction** FindIn(Instruction** slot, const Match& match, int depth);

// Passes depth on unchanged, so the callers decide what counts as one more level. The result is
// the address of the pointer that holds the node, which lets a caller replace the node in place.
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
    // The node is tested before its operands, so an expression wins over a matching part of
    // itself.
    if (match(node))
        return slot;
    List<Instruction**> slots(4);
    node->CollectOperandSlots(slots);
    for (Instruction** child : slots) {
        Instruction** found = FindIn(child, match, depth + 1);
        if (found != nullptr)
            return found;
    }
    // Nodes outside the fast opcodes hold no statement lists, so their operands were the whole
    // search.
    if (!IsFastOpcode(node->opcode))
        return nullptr;
    Instruction** found = nullptr;
    switch (node->opcode) {
    case FAST_SWITCH:
        for (FastSwitchPair* pair : static_cast<FastSwitch*>(node)->pairs)
            if ((found = FindInList(pair->instructions, 0, match, depth + 1)) != nullptr)
                return found;
        return nullptr;
    // These statements hold no list. They are named here because the default branch casts to
    // FastList, which would be wrong for them.
    case FAST_DECLARE:
    case FAST_LABEL:
    case FAST_IF_CONTINUE:
    case FAST_IF_BREAK:
    case FAST_IF_LABELED_BREAK:
    case FAST_GOTO_CONTINUE:
    case FAST_GOTO_BREAK:
    case FAST_GOTO_LABELED_BREAK:
    case FAST_IF_LABELED_CONTINUE:
    case FAST_GOTO_LABELED_CONTINUE:
        return nullptr;
    // Searched in source order: the body, each handler, then the finally block.
    case FAST_TRY: {
        FastTry* tryStatement = static_cast<FastTry*>(node);
        if ((found = FindInList(tryStatement->instructions, 0, match, depth + 1)) != nullptr)
            return found;
        for (FastCatch* handler : tryStatement->catches)
            if ((found = FindInList(handler->instructions, 0, match, depth + 1)) != nullptr)
                return found;
        return FindInList(tryStatement->finallyInstructions, 0, match, depth + 1);
    }
    // The first branch is the FastList part of the node, the second one is the extra list of
    // FastTest2Lists.
    case FAST_IF_ELSE:
        if ((found = FindInList(static_cast<FastList*>(node)->instructions, 0, match, depth + 1)) != nullptr)
            return found;
        return FindInList(static_cast<FastTest2Lists*>(node)->instructions2, 0, match, depth + 1);
    // Any fast opcode not named above is taken for a FastList, so a new one without a list needs
    // its own case.
    default:
        return FindInList(static_cast<FastList*>(node)->instructions, 0, match, depth + 1);
    }
}

// The signature matters as much as the value: an int 1 is no boolean, so c ? 1 : 0 on ints keeps
// its conditional form.
bool IsBooleanConstant(const Instruction* node) {
    return node != nullptr && (node->opcode == ICONST || node->opcode == kBipush) &&
           static_cast<const IConst*>(node)->signature == wxS("Z") &&
           (static_cast<const IConst*>(node)->value == 0 || static_cast<const IConst*>(node)->value == 1);
}

// if (c) { p = v1; goto X; } E: ... v2 ... => ... c ? v1 : v2 ...
// The combined conditions already state when the code after the test, the first value, runs.
bool MakeConditional(PtrList<Instruction>& list, uint32_t i) {
    // Needs i >= 1 and a TERNARYOPSTORE at i. The layout is the test at i - 1, the store at i and
    // the goto at i + 1.
    TernaryOpStore* store = static_cast<TernaryOpStore*>(list[i]);
    Instruction* test = list[i - 1];
    if (!IsConditionalBranch(test) || i + 1 >= list.GetCount() || list[i + 1]->opcode != kGoto)
        return false;
    int32_t gotoOffset = list[i + 1]->offset;
    int32_t second = store->ternaryOp2ndValueOffset;
    // The second value is the first node whose offset lies after the goto and not past the
    // recorded end. With the goto at 10 and the end at 14, an add at 14 is found before its
    // operands at 12 and 13, while an enclosing store at 17 is passed through.
    Instruction** slot = FindInList(
        list, i + 2, [&](Instruction* node) { return node->offset > gotoOffset && node->offset <= second; },
        0);
    if (slot == nullptr)
        return false;
    // All checks are done, and from here on the list changes. The removed test is not deleted,
    // because it lives on inside the new expression.
    list.RemoveAt(i - 1);
    Instruction* value1 = store->objectref;
    store->objectref = nullptr;
    Instruction* value2 = *slot;
    if (IsBooleanConstant(value1) && IsBooleanConstant(value2) &&
        static_cast<IConst*>(value1)->value != static_cast<IConst*>(value2)->value) {
        // c ? true : false is c itself, and c ? false : true is c inverted.
        if (static_cast<IConst*>(value1)->value == 0)
            InvertCondition(test);
        delete value1;
        delete value2;
        *slot = test;
    } else {
        *slot = new TernaryOperator(test->lineNumber, second, test, value1, value2);
    }
    // The store and its goto are now at i - 1 and i.
    delete list.RemoveAt(i);
    delete list.RemoveAt(i - 1);
    return true;
}

// Returns the value a statement stores, or null for other statements. Those leave *slot untouched,
// so the result has to be tested first.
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
    default:
        return nullptr;
    }
}

// Two loads of the same local slot are the one accepted case. Other expressions count as different
// even when they look alike, because a compound assignment evaluates the object once instead of
// twice.
bool SameObject(const Instruction* a, const Instruction* b) {
    if (a == nullptr || b == nullptr || a->opcode != b->opcode)
        return false;
    if (a->opcode == kAload)
        return static_cast<const ALoad*>(a)->index == static_cast<const ALoad*>(b)->index;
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
    // The same field of another object is another place, so the objects are compared too.
    case kPutfield:
        return load->opcode == kGetfield &&
               static_cast<const IndexInstruction*>(load)->index ==
                   static_cast<const IndexInstruction*>(store)->index &&
               SameObject(static_cast<const GetField*>(load)->objectref,
                          static_cast<const PutField*>(store)->objectref);
    default:
        return false;
    }
}

// i = i + 5 => i += 5
void MakeCompoundAssignments(PtrList<Instruction>& list) {
    for (uint32_t i = list.GetCount(); i > 0; --i) {
        Instruction* statement = list[i - 1];
        Instruction** slot = nullptr;
        Instruction* value = StoredValue(statement, &slot);
        if (value == nullptr || value->opcode != BINARYOP)
            continue;
        BinaryOperatorInstruction* op = static_cast<BinaryOperatorInstruction*>(value);
        // Just the left operand is compared, so i = 5 + i stays as it is. Appending "=" to "<"
        // would give a comparison, not an assignment.
        if (!ReadsStoredPlace(statement, op->value1) || op->operator_ == wxS("<"))
            continue;
        Instruction* load = op->value1;
        Instruction* operand = op->value2;
        // The load and the operand now belong to the assignment. Without the nulls, deleting the
        // old statement would free them as well.
        op->value1 = nullptr;
        op->value2 = nullptr;
        AssignmentInstruction* assignment = new AssignmentInstruction(
            statement->lineNumber, statement->offset, op->priority, op->operator_ + wxS("="), load, operand);
        delete list.Set(i - 1, assignment);
    }
}

// Field reads and calls are left out: a getfield can raise a NullPointerException and a getstatic
// can run a class initializer.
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

} // namespace

void ReconstructStatementListExpressions(PtrList<Instruction>& statements) {
    // A fold at i = 3 removes entries 2, 3 and 4 and sets i to 1, so the loop goes on at 2, the
    // statement that moved up. It may be a store whose own test stands just before it.
    for (uint32_t i = 1; i < statements.GetCount(); ++i)
        if (statements[i]->opcode == TERNARYOPSTORE && MakeConditional(statements, i))
            i = i > 1 ? i - 2 : 0;
    MakeCompoundAssignments(statements);
}

// A DUPSTORE with exactly one later load gives its value to that load and disappears. With several
// loads it stays, since the value would otherwise be evaluated repeatedly.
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
            // An unused value goes only when dropping its evaluation changes nothing; a call, for
            // example, has to stay.
            if (HasNoEffect(store->objectref)) {
                delete statements.RemoveAt(i);
                // At i = 0 the unsigned index wraps around, and the loop's ++i brings it back to
                // 0.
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
        // The value now belongs to the expression that held the load, so the store must let go of
        // it before it is deleted.
        store->objectref = nullptr;
        delete statements.RemoveAt(i);
        --i;
    }
}
