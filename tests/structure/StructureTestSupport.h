// Building instruction lists shaped like javac's output, and a compact rendering of
// structured statement trees, for the structuring tests.
#pragma once

#include "classfile/Instruction.h"
#include "classfile/Method.h"
#include "structure/ComplexBranchList.h"
#include "structure/FastInstructions.h"

#include <string>

namespace structure_test {

/// Local slot n reads as "vn"; a statement "incn" is an iinc of slot n.
inline Instruction* Load(int32_t offset, int32_t slot, uint16_t line = 0) {
    return new ILoad(line, offset, slot);
}

/// ifeq/ifne-style test of local slot on zero: if (vslot cmp 0) goto offset + branch.
inline Instruction* Branch(int32_t offset, uint8_t cmp, int32_t target, int32_t slot, uint16_t line = 0) {
    return new IfInstruction(IF, line, offset, cmp, target - offset, Load(offset - 1, slot, line));
}

/// if_icmpXX of two locals.
inline Instruction* IfCmp2(int32_t offset, uint8_t cmp, int32_t target, int32_t slot1, int32_t slot2,
                           uint16_t line = 0) {
    return new IfCmp(line, offset, cmp, target - offset, Load(offset - 2, slot1, line),
                     Load(offset - 1, slot2, line));
}

inline Instruction* Jump(int32_t offset, int32_t target, uint16_t line = 0) {
    return new Goto(line, offset, target - offset);
}

inline Instruction* Inc(int32_t offset, int32_t slot, uint16_t line = 0) {
    return new IInc(line, offset, slot, 1);
}

inline Instruction* StoreInt(int32_t offset, int32_t slot, int32_t value, uint16_t line = 0) {
    return new IStore(line, offset, slot, new IConst(line, offset - 1, value));
}

inline Instruction* ReturnVoid(int32_t offset, uint16_t line = 0) {
    return new Return(line, offset);
}

/// ireturn of an int constant typed boolean.
inline Instruction* ReturnBoolean(int32_t offset, bool value, uint16_t line = 0) {
    IConst* constant = new IConst(line, offset - 1, value ? 1 : 0);
    constant->signature = wxS("Z");
    return new ReturnInstruction(line, offset, constant);
}

std::string Condition(const Instruction* condition);

/// One line per method body: "while (v1) { inc2; } return;"
std::string Render(const PtrList<Instruction>& list);

/// Adds a local-variable row (slot, [start, start + length)), named by slot.
void AddVariable(Method& method, int32_t slot, int32_t start, int32_t length);

} // namespace structure_test
