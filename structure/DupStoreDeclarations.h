// Declarations of the temporaries that hold duplicated values in structured method bodies.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

#include <cstdint>

class ClassFile;
class LocalVariables;

/// Gives each DupStore statement of the structured statements (recursively) a variable
/// named tmp<offset>_<value offset> and replaces it by a declaration statement that owns it:
///   DupStore(v) => T tmp<offset>_<value offset> = v;
void AddDupStoreDeclarations(ClassFile* classFile, LocalVariables* localVariables, uint32_t codeLength,
                             PtrList<Instruction>* statements);
