// The compound condition node.
#include "structure/ComplexBranchList.h"

// Starts empty and kPending; GroupRun must set cmp before adding parts, since AddPart flattens a
// part whose cmp equals the list's.
ComplexBranchList::ComplexBranchList(uint16_t lineNumber, int32_t offset, int32_t branch)
    : BranchInstruction(COMPLEXIF, lineNumber, offset, kPending, branch) {}

wxString ComplexBranchList::GetReturnedSignature(ConstantPool*, LocalVariables*, int) {
    return wxS("Z");
}

uint8_t ComplexBranchList::GetPriority() {
    if (cmp == kConditional)
        return kPriorityTernary;
    // A list still kPending gets the priority of || here.
    return cmp == kAnd ? kPriorityConditionalAnd : kPriorityConditionalOr;
}
