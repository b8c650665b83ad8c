// The compound condition: a run of conditional branches joined by && or ||.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

class ConstantPool;
class LocalVariables;

/// A short-circuit condition standing for a run of conditional branches (and the gotos
/// inside a conditional of conditions). It behaves like one
/// branch: offset and branch are those of the run's last branch, so it has that branch's
/// target. cmp holds the list type instead of a comparison code.
class ComplexBranchList : public BranchInstruction {
public:
    static constexpr uint8_t kAnd = 0;     ///< Sub-conditions joined by "&&"
    static constexpr uint8_t kPending = 1; ///< Type not decided yet (prints like "||")
    static constexpr uint8_t kOr = 2;      ///< Sub-conditions joined by "||"
    /// branches[0] ? branches[1] : branches[2], a conditional whose values are conditions
    static constexpr uint8_t kConditional = 3;

    ComplexBranchList(uint16_t lineNumber, int32_t offset, int32_t branch);
    ~ComplexBranchList() override = default;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override;

    PtrList<BranchInstruction> branches; ///< Sub-conditions in ascending offset order
};
