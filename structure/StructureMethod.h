// Rebuilding of Java statements (loops, if/else, break, continue, labels, declarations)
// from the flat instruction list of one method.
#pragma once

#include "analysis/Instruction.h"
#include "util/List.h"
#include "util/NumericToValueMap.h"

#include <cstdint>

class ClassFile;
class Method;
class ReferenceMap;

/// Target offsets of labelled breaks, collected over one method.
using LabelSet = NumericToValueMap<int32_t, int32_t>;

/// What a jump out of a statement list means. A jump to T is a continue when
/// continueFrom < T <= continueTo (or T is loopStart), a break when breakFrom < T <= breakTo,
/// and a return when T is returnOffset. Variables whose scope starts after regionStart may be
/// declared in the list; a forward branch beyond regionEnd leaves the list (-1: the offset
/// of the list's last element).
struct StructureRegionBounds {
    int32_t continueFrom = -1;
    int32_t continueTo = -1;
    int32_t loopStart = -1;
    int32_t regionStart = -1;
    int32_t breakFrom = -1;
    int32_t breakTo = -1;
    int32_t regionEnd = -1;
    int32_t returnOffset = -1;
};

/// Structures the instruction list of method in place. Raises the program's exceptions
/// (index errors, nesting too deep, code that cannot be structured yet); the caller marks
/// the method failed and the list is then left in whatever state it reached.
void StructureMethod(ClassFile* classFile, Method* method, ReferenceMap* referenceMap);

/// Structures one list from scratch: conditions, goto clean-up, then StructureRegion.
void StructureList(PtrList<Instruction>& list, Method* method, ClassFile* classFile, LabelSet& labels,
                   int32_t continueFrom, int32_t continueTo, int32_t returnOffset, int depth = 0);

/// Structures a list whose instructions are final: loops, boolean returns, ifs, returns of
/// just stored values, declarations, and the remaining jumps.
void StructureRegion(PtrList<Instruction>& list, Method* method, LabelSet& labels,
                     const StructureRegionBounds& bounds, int depth);

/// Replaces the remaining gotos and conditional branches of list by return, continue, break
/// and labelled break statements (and their conditional forms).
void ConvertJumps(PtrList<Instruction>& list, LabelSet& labels, const StructureRegionBounds& bounds);

/// The for-loop decision: 0 a while loop; 1 for with init and no increment; 2 for with an
/// increment and no init; 3 for with both. previousLine is the line of the body statement
/// before inc, 0 when there is none.
int DecideForLoop(Instruction* test, Instruction* inc, Instruction* init, uint16_t previousLine);
