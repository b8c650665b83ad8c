// Type-test patterns rebuilt from stores inside conditions.
#include "analysis/InstanceOfPatterns.h"

#include "classfile/ClassFile.h"
#include "classfile/LocalVariables.h"
#include "classfile/Method.h"
#include "classfile/Opcodes.h"
#include "util/DepthLimits.h"
#include "util/Exception.h"

namespace {

// Patterns in instanceof came with Java 16.
constexpr uint16_t kFirstPatternVersion = 60;

void CheckDepth(int depth) {
    if (depth > kMaxExpressionDepth)
        throw new Exception(wxS("MakeInstanceOfPatterns: nested too deeply"));
}

bool IsLoadOfSlot(const Instruction* node, int32_t slot) {
    return node != nullptr && node->opcode == kAload &&
           static_cast<const IndexInstruction*>(node)->index == slot;
}

bool IsBranchOrGoto(const Instruction* node) {
    return node->opcode == IF || node->opcode == IFCMP || node->opcode == IFXNULL || node->opcode == kGoto;
}

int32_t TargetOf(const Instruction* node) {
    if (node->opcode == kGoto)
        return node->offset + static_cast<const Goto*>(node)->branch;
    return node->offset + static_cast<const BranchInstruction*>(node)->branch;
}

// Whether a branch, goto or switch case of the list lands in (after, upTo].
bool JumpLandsIn(const PtrList<Instruction>& list, int32_t after, int32_t upTo) {
    auto in = [&](int32_t target) { return after < target && target <= upTo; };
    for (const Instruction* node : list) {
        if (IsBranchOrGoto(node)) {
            if (in(TargetOf(node)))
                return true;
        } else if (node->opcode == kTableswitch || node->opcode == kLookupswitch) {
            const Array<int32_t>& offsets = node->opcode == kTableswitch
                                                ? static_cast<const TableSwitch*>(node)->offsets
                                                : static_cast<const LookupSwitch*>(node)->offsets;
            int32_t fallback = node->opcode == kTableswitch
                                   ? static_cast<const TableSwitch*>(node)->defaultOffset
                                   : static_cast<const LookupSwitch*>(node)->defaultOffset;
            if (in(node->offset + fallback))
                return true;
            for (uint32_t k = 0; k < offsets.GetSize(); ++k)
                if (in(node->offset + offsets[k]))
                    return true;
        }
    }
    return false;
}

// Loads of slot in node's tree, and whether a store to it sits in [from, to).
void CountSlotUses(Instruction* node, int32_t slot, int32_t from, int32_t to, uint32_t& loads, bool& stored,
                   int depth) {
    CheckDepth(depth);
    if (node == nullptr)
        return;
    if (IsLoadOfSlot(node, slot))
        ++loads;
    if (node->opcode == kAstore && static_cast<IndexInstruction*>(node)->index == slot &&
        node->offset >= from && node->offset < to)
        stored = true;
    List<Instruction**> slots(4);
    node->CollectOperandSlots(slots);
    for (Instruction** child : slots)
        CountSlotUses(*child, slot, from, to, loads, stored, depth + 1);
}

// The row a store opens: its range usually starts after the store.
LocalVariable* StoredRow(LocalVariables& variables, int32_t slot, int32_t offset) {
    LocalVariable* row = variables.SearchLocalVariableWithIndexAndOffset(slot, offset);
    if (row == nullptr)
        row = variables.SearchLocalVariableWithIndexAndOffset(slot, offset + 4);
    return row != nullptr && row->startPc <= offset + 4 ? row : nullptr;
}

// The test of list[i] when it is if (!(o instanceof T)) goto F with o a local, else null.
InstanceOf* TypeTestAt(const PtrList<Instruction>& list, uint32_t i) {
    const Instruction* node = list[i];
    if (node->opcode != IF)
        return nullptr;
    const IfInstruction* branch = static_cast<const IfInstruction*>(node);
    if (branch->cmp != kCmpEqual || branch->branch <= 0 || branch->value == nullptr ||
        branch->value->opcode != kInstanceof)
        return nullptr;
    InstanceOf* test = static_cast<InstanceOf*>(branch->value);
    if (test->bindingSlot >= 0 || test->objectref == nullptr || test->objectref->opcode != kAload)
        return nullptr;
    return test;
}

// t = (T) o after a test of o against T.
bool IsBindingStore(const Instruction* node, const InstanceOf* test) {
    if (node->opcode != kAstore)
        return false;
    const Instruction* value = static_cast<const StoreInstruction*>(node)->valueref;
    if (value == nullptr || value->opcode != kCheckcast ||
        static_cast<const CheckCast*>(value)->index != test->index)
        return false;
    return IsLoadOfSlot(static_cast<const CheckCast*>(value)->objectref,
                        static_cast<const IndexInstruction*>(test->objectref)->index);
}

// What follows the store in a condition: its next part, the first value of a conditional, or
// the jump of an || part to where the whole holds.
bool ConditionGoesOn(const Instruction* node) {
    return node->opcode == IF || node->opcode == IFCMP || node->opcode == IFXNULL ||
           node->opcode == TERNARYOPSTORE || node->opcode == kGoto;
}

// Whether another store writes the row: a variable assigned on other paths too
// (if (o instanceof T) t = (T) o; else t = null;) is no pattern's.
bool StoredElsewhere(const PtrList<Instruction>& list, const Instruction* store, const LocalVariable* row) {
    int32_t slot = static_cast<const IndexInstruction*>(store)->index;
    uint32_t loads = 0;
    bool stored = false;
    for (Instruction* node : list)
        if (node != store)
            CountSlotUses(node, slot, row->startPc, row->startPc + row->length, loads, stored, 0);
    return stored;
}

// x = e; before the test of x, with x read nowhere else while its row lasts: e is tested
// directly and the row goes.
void FoldTestedTemporary(PtrList<Instruction>& list, uint32_t& i, InstanceOf* test,
                         LocalVariables& variables) {
    if (i == 0 || list[i - 1]->opcode != kAstore)
        return;
    StoreInstruction* temporary = static_cast<StoreInstruction*>(list[i - 1]);
    int32_t slot = temporary->index;
    if (slot != static_cast<IndexInstruction*>(test->objectref)->index || temporary->valueref == nullptr)
        return;
    LocalVariable* row = StoredRow(variables, slot, temporary->offset);
    if (row == nullptr || row->declarationFlag)
        return;
    int32_t rowEnd = row->startPc + row->length;
    uint32_t loads = 0;
    bool storedAgain = false;
    for (uint32_t k = 0; k < list.GetCount(); ++k)
        if (k != i - 1)
            CountSlotUses(list[k], slot, row->startPc, rowEnd, loads, storedAgain, 0);
    if (loads != 1 || storedAgain || JumpLandsIn(list, temporary->offset, list[i]->offset))
        return;
    delete test->objectref;
    test->objectref = temporary->valueref;
    temporary->valueref = nullptr;
    variables.RemoveLocalVariableWithIndexAndOffset(slot, row->startPc);
    delete list.RemoveAt(i - 1);
    --i;
}

} // namespace

void MakeInstanceOfPatterns(ClassFile* classFile, Method* method) {
    if (classFile == nullptr || classFile->majorVersion < kFirstPatternVersion)
        return;
    PtrList<Instruction>& list = method->instructions;
    LocalVariables& variables = method->localVariables;
    for (uint32_t i = 0; i + 2 < list.GetCount(); ++i) {
        InstanceOf* test = TypeTestAt(list, i);
        if (test == nullptr || !IsBindingStore(list[i + 1], test) || !ConditionGoesOn(list[i + 2]))
            continue;
        Instruction* store = list[i + 1];
        int32_t slot = static_cast<IndexInstruction*>(store)->index;
        LocalVariable* row = StoredRow(variables, slot, store->offset);
        if (row == nullptr || row->declarationFlag || row->nameIndex <= 0 ||
            JumpLandsIn(list, list[i]->offset, store->offset) || StoredElsewhere(list, store, row))
            continue;
        test->bindingSlot = slot;
        test->bindingOffset = row->startPc;
        row->declarationFlag = 1;
        delete list.RemoveAt(i + 1);
        FoldTestedTemporary(list, i, test, variables);
    }
}
