// Printing of structured method bodies: statements, blocks, labels and declarations.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

class BasePrinter;
class ClassFile;
class FastSourceWriterVisitor;
class Method;
class ReferenceMap;
class WriteContext;

/// The Java syntax of statements. Expressions, conditions and types go to the expression and
/// signature writers. Nothing is caught here: a failure of a writer propagates so that the
/// caller can print the method's byte code instead.
class StatementWriter {
public:

    /// The statements first to before end of method's list, through a visitor built for it in
    /// context (null for a method printed on its own).
    static void WriteMethodBody(Method& method, ClassFile& classFile, const ReferenceMap& referenceMap,
                                BasePrinter& printer, WriteContext* context = nullptr, uint32_t first = 0,
                                uint32_t end = UINT32_MAX);

    /// Each statement from first to before end, followed by the printer's end of statement.
    static void WriteStatements(BasePrinter& printer, FastSourceWriterVisitor& visitor, ClassFile& classFile,
                                Method& method, PtrList<Instruction>& list, int depth = 0, uint32_t first = 0,
                                uint32_t end = UINT32_MAX);

    /// One statement; an expression statement gets its ";".
    static void WriteStatement(BasePrinter& printer, FastSourceWriterVisitor& visitor, ClassFile& classFile,
                               Method& method, Instruction* statement, int depth = 0);

    /// The body of a compound statement: ";" when empty; a single statement in braces that the
    /// layout may drop when optional is set; otherwise a block.
    static void WriteBlock(BasePrinter& printer, FastSourceWriterVisitor& visitor, ClassFile& classFile,
                           Method& method, PtrList<Instruction>& list, bool optional, int depth = 0);
};
