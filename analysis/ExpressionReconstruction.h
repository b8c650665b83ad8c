// Rewrites of bytecode idioms into Java expressions: object creation, increments, string
// concatenation, discarded loads and long/float/double comparisons.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

#include <cstdint>

class ClassFile;
class Method;

/// Replaces the first load of dupStore met depth first in statements[fromIndex..] by
/// replacement (which the tree then owns) and deletes the load. False, with replacement still
/// the caller's, when there is none.
bool ReplaceDupLoad(DupStore* dupStore, uint32_t fromIndex, Instruction* replacement,
                    PtrList<Instruction>& statements);

/// The slot holding the first load of dupStore in statements[fromIndex..], or null.
Instruction** FindDupLoad(DupStore* dupStore, uint32_t fromIndex, PtrList<Instruction>& statements);

/// The per-method passes, run on method's flat statement list after the local variable
/// analysis and before structuring. Raises the program's exceptions for broken constants.
void ReconstructExpressions(ClassFile* classFile, Method* method);

/// The slot holding the value that a store to a variable, field or array element writes;
/// null for any other statement.
Instruction** StoredValueSlot(Instruction* statement);
