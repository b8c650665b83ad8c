// The commented byte code listing printed for a method whose body cannot be rebuilt.
#pragma once

#include "classfile/Attribute.h"
#include "printer/BasePrinter.h"

class ClassFile;
class ConstantPool;
class Method;

/// Lists a method's raw code bytes and exception table as comment lines. Reads only the
/// Code attribute, so it works whatever state the method's analysis reached.
class ByteCodeWriter {
public:
    /// The listing of one method and then its exception table; nothing for a method without
    /// code. Never raises: an instruction that runs past the end of the code ends the
    /// listing with a marked line giving its offset, and a pool entry that is missing or of
    /// another kind is shown by its index.
    static void WriteByteCode(BasePrinter& printer, const ClassFile& classFile, const Method& method);

    /// The operands of the instruction at offset as the listing prints them after the
    /// mnemonic (empty for none), and offset moved to the next instruction. Raises
    /// OutOfBoundException when the instruction runs past the end of the code.
    static wxString FormatOperands(const ConstantPool& pool, const AttributeCode::Code& code,
                                   uint32_t& offset);

    /// The exception table part, only when the method has entries.
    static void WriteExceptionTable(BasePrinter& printer, const ClassFile& classFile, const Method& method);
};
