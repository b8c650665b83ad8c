// Normalisation of conditional branches and the merging of short-circuit runs into
// compound conditions.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

/// The opcodes of a plain conditional branch: IF, IFCMP, IFXNULL.
bool IsSimpleBranch(const Instruction* instruction);

/// A plain conditional branch or a compound condition (COMPLEXIF).
bool IsConditionalBranch(const Instruction* instruction);

/// offset + branch of a branch node or a Goto; the node must be one of them.
int32_t GetBranchTarget(const Instruction* instruction);

/// Negates a condition: cmp => 7 - cmp for plain branches; for a compound condition
/// a && b => !a || !b (and back), every sub-condition inverted. Other nodes stay unchanged.
void InvertCondition(Instruction* instruction);

/// Rewrites the conditional branches of one statement list, last to first:
///   if (!a) goto X; ... => if (a) ...          (a single forward branch states its then-condition)
///   if (!a) goto E; if (!b) goto E; X; E: => COMPLEXIF(a && b) -> E
///   if (a) goto X; if (!b) goto E; X: ... E: => COMPLEXIF(a || b) -> E
/// Backward branches keep the sense of the jump (the loop condition).
void AggregateConditions(PtrList<Instruction>& list);

/// Merges the run of branches ending at index (its last branch p) whose targets stay within
/// the condition; nextOffset is the offset of the element after p, or -1. Returns the index
/// of the compound node that replaced the run, or -1 when the run is no short-circuit
/// condition (the list is then unchanged).
int MergeRun(PtrList<Instruction>& list, uint32_t index, int32_t nextOffset);
