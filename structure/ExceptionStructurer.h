// try/catch/finally and synchronized statements rebuilt from a method's exception table.
#pragma once

#include "classfile/Instruction.h"
#include "structure/FastCodeException.h"
#include "structure/StructureMethod.h"
#include "util/List.h"

class ClassFile;
class Method;

/// Condenses method's exception table into records, classified and with their end offsets,
/// sorted by try start. Raises Exception("Undefined type catch") for a layout it does not know.
void BuildExceptionRecords(Method* method, PtrList<FastCodeException>& records);

/// The finally type of record for the code in list; 0 when no known layout fits.
uint8_t ClassifyFinally(const FastCodeException& record, PtrList<Instruction>& list);

/// Whether record is the handler of a synchronized statement.
bool IsSynchronized(PtrList<Instruction>& list, const FastCodeException& record);

/// Cuts the code of record out of list into a FastTry in its place; its blocks are prepared
/// (PrepareList, unless prepareBlocks is false) and left for the enclosing region to structure.
void BuildTry(PtrList<Instruction>& list, FastCodeException& record, Method* method, ClassFile* classFile,
              int depth, bool prepareBlocks = true);

/// Cuts the code of a synchronized record out of list into a FastSynchronized, its body left
/// for the enclosing region to structure.
void BuildSynchronized(PtrList<Instruction>& list, FastCodeException& record, Method* method,
                       ClassFile* classFile, int depth, bool prepareBlocks = true);

/// synchronized (x) {} compiled as monitorenter(d); monitorexit(d) right after it.
void MakeEmptySynchronizedBlocks(PtrList<Instruction>& list);
