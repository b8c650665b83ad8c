// Decoding of one method's bytecode into statement trees by simulating the operand stack.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"
#include "util/Stack.h"

#include <cstdint>

class ClassFile;
class ConstantMethodref;
class ConstantPool;
class Method;

/// A switch whose cases are being decoded: what a case may leave on the operand stack.
struct OpenSwitch {
    int32_t offset;              ///< Offset of the switch instruction
    Instruction* node = nullptr; ///< The switch instruction among the statements, not owned
    uint32_t depth;              ///< Stack depth once the key is popped
    List<int32_t> labels;        ///< Offsets of its case and default labels, ascending
    int32_t lastLabel = 0;       ///< The greatest of them
    int32_t end = -1;            ///< Where the values of a switch expression meet, once known
    PtrList<Instruction> values; ///< The cases' values so far, owned until the expression takes them
    List<int32_t> valueLabels;   ///< Per value: the label of its case
    // When cases hold statements, each value goes to a local of its own instead, read where
    // the values meet: the switch becomes a statement.
    int32_t spillSlot = -1;             ///< The local that receives the values, once one is stored
    int spillKind = -1;                 ///< Its kind: 0 int, 1 long, 2 float, 3 double, 4 reference
    List<StoreInstruction*> spillStores; ///< The stores of the values, among the statements
    List<int32_t> spillJumps;           ///< Offsets of the jumps that carry them to the join
};

/// What a factory works on while one method is decoded.
struct FactoryContext {
    ClassFile* classFile;
    Method* method;
    PtrList<Instruction>* statements;      ///< The method's statement list, receives statements
    List<Instruction*>* typedInstructions; ///< Nodes the local-variable analysis must see, not owned
    Stack<Instruction*>* stack;            ///< The simulated operand stack; its nodes are unowned roots
    List<uint8_t>* widened;       ///< Per stack entry: 1 when a widening conversion made it long or double
    const uint8_t* code;          ///< The method's byte code
    uint32_t codeLength;          ///< Bytes of code
    uint16_t lineNumber;          ///< Source line in force at the current instruction
    const uint8_t* jumpTargets;   ///< 1 at each branch target, codeLength entries
    bool conditionalSeen = false; ///< A conditional branch is among the statements
    PtrList<OpenSwitch>* switches = nullptr; ///< Switches decoded so far, the innermost last
    bool spillCaseValues = false;            ///< Case values go to locals (see OpenSwitch)
    int32_t nextSpillSlot = 0;               ///< The next free slot past the method's own locals
};

/// Decodes the instruction whose opcode byte is at offset and returns the number of bytes it
/// occupies after the opcode byte.
typedef int32_t (*InstructionFactory)(FactoryContext& context, int32_t offset);

/// One factory per opcode (256 entries); null entries (202-255) make the builder skip the byte.
extern const InstructionFactory* const InstructionFactoryTable;

/// Fills method's statement list from its code and collects into typedInstructions (owned by
/// the caller) the nodes the local-variable analysis reads. Does nothing for a method without
/// code. Raises the program's exceptions on malformed code (the caller marks the method as
/// failed); on a failure nothing is left on the stack and typedInstructions is emptied.
void BuildInstructionList(ClassFile* classFile, Method* method, List<Instruction*>* typedInstructions);

/// Offset of the last byte of the tableswitch at offset.
int32_t GetTableSwitchEnd(const uint8_t* code, uint32_t codeLength, int32_t offset);
/// Offset of the last byte of the lookupswitch at offset.
int32_t GetLookupSwitchEnd(const uint8_t* code, uint32_t codeLength, int32_t offset);
/// Offset of the last byte of the wide instruction at offset.
int32_t GetWideEnd(const uint8_t* code, uint32_t codeLength, int32_t offset);

/// Offset of the instruction that follows the one at offset (switches and wide by their
/// end helpers, illegal opcodes as one byte).
int32_t GetNextInstructionOffset(const uint8_t* code, uint32_t codeLength, int32_t offset);

/// Offset of the last instruction producing a value in [fromOffset, toOffset); fromOffset
/// when there is none.
int32_t FindLastValueInstructionOffset(const uint8_t* code, uint32_t codeLength, int32_t fromOffset,
                                       int32_t toOffset);

/// Fills the parameter and return signatures of a method reference from its descriptor when
/// they are still empty. Raises SignatureFormatException for a malformed descriptor.
void PrepareMethodReference(ConstantPool& constants, ConstantMethodref* method);
