// Rebuilding of switch statements from tableswitch and lookupswitch instructions.
#pragma once

#include "classfile/Instruction.h"
#include "structure/FastInstructions.h"
#include "structure/StructureMethod.h"
#include "util/List.h"

#include <cstdint>

class Method;

/// tableswitch at list[index] => switch (key) { case low..high: ...; default: ... }.
/// The pairs take the statements of the following cases out of list; the switch node replaces
/// the instruction. Raises the program's exceptions for lists it cannot take apart.
void MakeTableSwitch(PtrList<Instruction>& list, uint32_t index, Method* method, LabelSet& labels,
                     const StructureRegionBounds& bounds, int depth);

/// lookupswitch at list[index], the same way with its key table in table order.
void MakeLookupSwitch(PtrList<Instruction>& list, uint32_t index, Method* method, LabelSet& labels,
                      const StructureRegionBounds& bounds, int depth);

/// Distributes the statements after list[index] over pairs (taken over, left empty), structures
/// each case and replaces the switch instruction by a FastSwitch owning selector.
void MakeSwitch(PtrList<Instruction>& list, uint32_t index, Method* method, LabelSet& labels,
                const StructureRegionBounds& bounds, int depth, int32_t switchOffset, uint16_t lineNumber,
                Instruction* selector, PtrList<FastSwitchPair>& pairs);
