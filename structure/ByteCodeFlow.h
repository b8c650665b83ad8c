// Questions about the control flow of a method's raw byte code.
#pragma once

#include "classfile/Attribute.h"
#include "util/Array.h"
#include "util/List.h"

#include <cstdint>

/// Whether some path of code from pc reads slot before it stores to it: the jumps, switches
/// and exception handlers of table are followed. A path through a subroutine (jsr, ret),
/// code this cannot decode or a pc outside the code counts as reading the slot.
bool SlotLiveAt(const AttributeCode::Code& code, const PtrArray<CodeException>* table, int32_t pc,
                int32_t slot);

/// Whether code outside [from, to) other than a jump to first enters [first, last]: a jump or
/// handler into it (other than the handler of code in it), or an instruction before first that
/// goes on into it. Code this cannot decode counts as entering.
bool CodeEntersRange(const AttributeCode::Code& code, const PtrArray<CodeException>* table, int32_t first,
                     int32_t last, int32_t from, int32_t to);

/// Adds to sources the pcs of the conditional branches and switches of [from, to) (with
/// withGotos its gotos too) that jump outside it, and where they jump to targets. False when
/// the code cannot be decoded.
bool CollectBranchesOut(const AttributeCode::Code& code, int32_t from, int32_t to, List<int32_t>& sources,
                        List<int32_t>& targets, bool withGotos = false);
