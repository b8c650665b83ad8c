// Expression rewrites the structurer runs on each statement list it builds: conditional
// expressions, compound assignments and the folding of duplicated values.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

/// Conditional expressions and compound assignments, in that order, on one flat list
/// whose conditions are already combined.
void ReconstructStatementListExpressions(PtrList<Instruction>& statements);

/// Duplicated values read at most once lose their temporary:
///   d = v; ... d ... => ... v ...
/// A value read twice keeps its temporary; an unread one is dropped when reading it has no
/// effect.
void FoldDuplicatedValues(PtrList<Instruction>& statements);
