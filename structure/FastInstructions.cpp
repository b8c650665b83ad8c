// Statement nodes: construction, ownership and the two queries every node answers.
#include "structure/FastInstructions.h"

// Implements the statement nodes that make up a structured method body. Each node exposes its
// children in two ways: CollectOperandSlots hands out the addresses of its owned expression
// pointers, and CollectStatementLists hands out its nested blocks, so a pass can walk or rewrite a
// tree without knowing the concrete node type. Destructors of nodes with operands release them
// through DeleteOperands. As statements yield no value, their signature is empty and their
// priority 0; only a label forwards the signature query to what it wraps.
FastList::FastList(uint16_t opcode, uint16_t lineNumber, int32_t offset)
    : Instruction(opcode, lineNumber, offset) {}

wxString FastList::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    return wxString();
}

uint8_t FastList::GetPriority() {
    return 0;
}

FastTestList::FastTestList(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* test)
    : FastList(opcode, lineNumber, offset), test(test) {}

FastTestList::~FastTestList() {
    DeleteOperands();
}

// Adds the address of the field rather than its value, so the receiver can replace the condition
// in place. The slot is added even when test is null, so receivers must check what it points to.
void FastTestList::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&test);
}

FastFor::FastFor(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* init, Instruction* test,
                 Instruction* inc)
    : FastTestList(opcode, lineNumber, offset, test), init(init), inc(inc) {}

// Needed besides the base destructor: once ~FastTestList runs, virtual calls no longer reach
// FastFor's overrides, so init and inc have to be released here.
FastFor::~FastFor() {
    DeleteOperands();
}

// Slots come in source order, init, test, inc; a for-each loop still yields three, the last one
// holding null.
void FastFor::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&init);
    FastTestList::CollectOperandSlots(slots);
    slots.Add(&inc);
}

FastAssert::FastAssert(uint16_t lineNumber, int32_t offset, Instruction* test, Instruction* message)
    : FastTestList(FAST_ASSERT, lineNumber, offset, test), message(message) {}

FastAssert::~FastAssert() {
    DeleteOperands();
}

void FastAssert::CollectOperandSlots(List<Instruction**>& slots) {
    FastTestList::CollectOperandSlots(slots);
    slots.Add(&message);
}

FastTest2Lists::FastTest2Lists(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* test)
    : FastTestList(opcode, lineNumber, offset, test) {}

FastSynchronized::FastSynchronized(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* monitor)
    : FastList(opcode, lineNumber, offset), monitor(monitor) {}

FastSynchronized::~FastSynchronized() {
    DeleteOperands();
}

// Only the monitor is an operand; the body is reported by the inherited CollectStatementLists.
void FastSynchronized::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&monitor);
}

FastTry::FastTry(uint16_t opcode, uint16_t lineNumber, int32_t offset)
    : FastList(opcode, lineNumber, offset) {}

FastDeclaration::FastDeclaration(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index,
                                 Instruction* instruction)
    : Instruction(opcode, lineNumber, offset), index(index), instruction(instruction) {}

FastDeclaration::~FastDeclaration() {
    DeleteOperands();
}

void FastDeclaration::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&instruction);
}

wxString FastDeclaration::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    return wxString();
}

uint8_t FastDeclaration::GetPriority() {
    return 0;
}

FastInstruction::FastInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset,
                                 Instruction* instruction)
    : Instruction(opcode, lineNumber, offset), instruction(instruction) {}

FastInstruction::~FastInstruction() {
    DeleteOperands();
}

void FastInstruction::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&instruction);
}

wxString FastInstruction::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    return wxString();
}

uint8_t FastInstruction::GetPriority() {
    return 0;
}

FastLabel::FastLabel(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* instruction)
    : Instruction(opcode, lineNumber, offset), instruction(instruction) {}

FastLabel::~FastLabel() {
    DeleteOperands();
}

void FastLabel::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&instruction);
}

wxString FastLabel::GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int depth) {
    // The depth check bounds recursion through nested labels: a depth equal to kMaxExpressionDepth
    // still descends, one more gives an empty signature.
    if (instruction == nullptr || depth > kMaxExpressionDepth)
        return wxString();
    return instruction->GetReturnedSignature(constants, localVariables, depth + 1);
}

uint8_t FastLabel::GetPriority() {
    return 0;
}

FastSwitch::FastSwitch(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* test)
    : Instruction(opcode, lineNumber, offset), test(test) {}

FastSwitch::~FastSwitch() {
    DeleteOperands();
}

void FastSwitch::CollectOperandSlots(List<Instruction**>& slots) {
    slots.Add(&test);
}

wxString FastSwitch::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    return wxString();
}

uint8_t FastSwitch::GetPriority() {
    return 0;
}

void FastList::CollectStatementLists(List<NestedList>& lists) {
    lists.Add(NestedList{&instructions, NestedList::kBody});
}

// Replaces the base version without calling it, so the body is added here too. The else list is
// reported even when empty.
void FastTest2Lists::CollectStatementLists(List<NestedList>& lists) {
    lists.Add(NestedList{&instructions, NestedList::kBody});
    lists.Add(NestedList{&instructions2, NestedList::kElse});
}

// Lists follow source order. A try with two non-null catches yields four: body, catch, catch,
// finally, the last even when it is empty. The pointers refer to members of this node and its
// catches, so they must not outlive them.
void FastTry::CollectStatementLists(List<NestedList>& lists) {
    lists.Add(NestedList{&instructions, NestedList::kBody});
    for (FastCatch* handler : catches)
        if (handler != nullptr)
            lists.Add(NestedList{&handler->instructions, NestedList::kCatch});
    lists.Add(NestedList{&finallyInstructions, NestedList::kFinally});
}

// A case without statements still contributes its empty list; a switch without pairs contributes
// none.
void FastSwitch::CollectStatementLists(List<NestedList>& lists) {
    for (FastSwitchPair* pair : pairs)
        if (pair != nullptr)
            lists.Add(NestedList{&pair->instructions, NestedList::kCase});
}
