// Expression rewrites the structurer runs on each statement list it builds: conditional
// expressions, compound assignments and the folding of duplicated values.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

/// Runs before the branches are combined, so that a condition that assigns or reads a
/// temporary stays one condition ((t = f) != null && n < t.length):
///   d = v; x = d; if (d != null) => if ((x = v) != null)
///   d1 = c; d2 = i; if ((d1[d2] += 1) == 0) => if ((c[i] += 1) == 0)
void MakeConditionOperands(PtrList<Instruction>& statements);

/// Conditional expressions and compound assignments, in that order, on one flat list
/// whose conditions are already combined.
void ReconstructStatementListExpressions(PtrList<Instruction>& statements);

/// Duplicated values read at most once lose their temporary:
///   d = v; ... d ... => ... v ...
/// A value read twice keeps its temporary; an unread one is dropped when reading it has no
/// effect.
void FoldDuplicatedValues(PtrList<Instruction>& statements);
