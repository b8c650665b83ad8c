// Rebuilding of Java statements (loops, if/else, break, continue, labels, declarations)
// from the flat instruction list of one method.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"
#include "util/NumericToValueMap.h"

#include <cstdint>

class ClassFile;
class Method;
class ReferenceMap;

/// Labels to place after structuring, keyed by label number (a jump target). The value is
/// the offset of the loop statement the label names, or kLabelAtTarget for a label on the
/// statement at the target itself.
using LabelSet = NumericToValueMap<int32_t, int32_t>;

constexpr int32_t kLabelAtTarget = -1;

/// The jumps that leave or restart one loop, kept while its body is structured so that
/// jumps from nested loops to it become labelled break and continue statements.
struct LoopScope {
    int32_t continueFrom; ///< Continue range (continueFrom, continueTo]
    int32_t continueTo;
    int32_t loopStart; ///< Start of a loop with its test on top (a continue target too), or -1
    int32_t breakFrom; ///< Break range (breakFrom, breakTo]
    int32_t breakTo;
    int32_t nodeOffset;     ///< Offset the loop statement will have
    const LoopScope* outer; ///< The enclosing loop, or null
};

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
    const LoopScope* loop = nullptr; ///< The loop whose body holds the list, or null
    int32_t declarationEnd = -1;     ///< When set, declarations end here rather than at regionEnd
};

/// The sub-steps of StructureMethod, in the order it runs them; the pipeline runs them as
/// passes of their own.
/// The offset of the return that ends the flat list, or -1: a jump to it is a return.
int32_t MethodReturnOffset(const Method& method);
/// try/catch/finally and synchronized blocks cut out of the flat list, their blocks prepared
/// as the list preparation prepares a list (as each is cut out, since the blocks around it
/// are recognised in prepared code) unless prepareBlocks is false.
void StructureExceptionBlocks(ClassFile* classFile, Method* method, bool prepareBlocks = true);
/// The loops, ifs, switches, declarations and jumps of the method's prepared top list;
/// labels receives the labels the jumps need.
void StructureMethodRegion(Method* method, LabelSet& labels, int32_t returnOffset);
/// Later variables of a name already in scope renamed (a table's split or merged rows).
void RenameDeclarations(ClassFile* classFile, Method* method);
/// The labels of labelled break and continue statements put on their statements.
void PlaceLabels(Method* method, const LabelSet& labels);

/// Structures the instruction list of method in place. Raises the program's exceptions
/// (index errors, nesting too deep, code that cannot be structured yet); the caller marks
/// the method failed and the list is then left in whatever state it reached.
void StructureMethod(ClassFile* classFile, Method* method, ReferenceMap* referenceMap);

/// The passes of StructureList before StructureRegion: empty synchronized blocks, class
/// literals looked up in a try statement, conditions, expressions, gotos to the next statement.
void PrepareList(PtrList<Instruction>& list, ClassFile* classFile, int depth);

/// Structures one list from scratch: PrepareList, then StructureRegion.
/// Variables whose scope starts after regionStart may be declared in the list.
void StructureList(PtrList<Instruction>& list, Method* method, ClassFile* classFile, LabelSet& labels,
                   int32_t continueFrom, int32_t continueTo, int32_t returnOffset, int depth = 0,
                   int32_t regionStart = -1);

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
