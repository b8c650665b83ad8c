// Helpers on statement lists shared by the structuring passes.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

#include <cstdint>

class LocalVariables;

/// Adds the statement lists nested directly in statement to lists: loop and if bodies, blocks,
/// try blocks with their catches and finally, switch cases. With throughLabels a labelled
/// statement gives the lists of the statement it labels.
void CollectNestedLists(Instruction* statement, List<PtrList<Instruction>*>& lists, bool throughLabels);

/// Index of the first statement whose offset is not below offset, by binary search.
/// -1 for an empty list and for a single statement below offset; the last index when every
/// statement of a longer list lies below offset.
int FindStatementIndex(const PtrList<Instruction>& list, int32_t offset);

/// Index of the first statement of list[from, to) whose offset is not below offset, by binary
/// search over statements in offset order; to when there is none.
uint32_t LowerBoundOffset(const PtrList<Instruction>& list, uint32_t from, uint32_t to, int32_t offset);

/// Moves the statements [from, to) to the end of destination; ownership moves with them.
/// Raises OutOfBoundException for a range outside the list.
void MoveRange(PtrList<Instruction>& list, uint32_t from, uint32_t to, PtrList<Instruction>& destination);

/// Puts labelN (N = offset) on the statement at offset, inside a compound statement when
/// one of its lists holds it. False when the list has no statement there.
bool InsertLabel(PtrList<Instruction>& list, int32_t offset);

/// Wraps the loop statement whose offset is loopOffset, searched through every nested list,
/// into labelN (N = label). False when there is no such loop.
bool InsertLoopLabel(PtrList<Instruction>& list, int32_t loopOffset, int32_t label);

/// Wraps the statements from the one holding the first labelled break to label up to the
/// statement at label into labelN: { ... }, in the innermost list that holds them all, so
/// that every break labelN leaves that block. Variables the block declares but the code
/// after it still uses are declared before it. False when no list holds the breaks before
/// a statement at label.
bool InsertBlockLabel(PtrList<Instruction>& list, int32_t label, LocalVariables& variables);
