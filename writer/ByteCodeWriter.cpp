// The commented byte code listing printed for a method whose body cannot be rebuilt.
#include "writer/ByteCodeWriter.h"

#include "analysis/Opcodes.h"
#include "classfile/ClassFile.h"

namespace {

const wxChar* const kNewArrayTypes[] = {wxT("<illegal type>"),
                                        wxT("<illegal type>"),
                                        wxT("<illegal type>"),
                                        wxT("<illegal type>"),
                                        wxT("boolean"),
                                        wxT("char"),
                                        wxT("float"),
                                        wxT("double"),
                                        wxT("byte"),
                                        wxT("short"),
                                        wxT("int"),
                                        wxT("long"),
                                        wxT("void"),
                                        wxT("array"),
                                        wxT("object"),
                                        wxT("unknown")};

// Big-endian reads through the code array's checked access.
class CodeReader {
public:
    explicit CodeReader(const AttributeCode::Code& code) : code(code) {}
    uint32_t U1(uint32_t offset) const { return code.Get(offset); }
    uint32_t U2(uint32_t offset) const { return (U1(offset) << 8) | U1(offset + 1); }
    int32_t S2(uint32_t offset) const { return static_cast<int16_t>(U2(offset)); }
    int32_t S4(uint32_t offset) const { return static_cast<int32_t>((U2(offset) << 16) | U2(offset + 2)); }

private:
    const AttributeCode::Code& code;
};

// "class:name<TAB>descriptor" of a field or method reference.
wxString MemberReference(const ConstantPool& pool, uint32_t index, bool isField) {
    uint32_t classIndex;
    uint32_t nameAndTypeIndex;
    if (isField) {
        const ConstantFieldref* fieldref = pool.GetConstantFieldref(index);
        if (fieldref == nullptr)
            return wxString();
        classIndex = fieldref->classIndex;
        nameAndTypeIndex = fieldref->nameAndTypeIndex;
    } else {
        const ConstantMethodref* methodref = pool.GetConstantMethodref(index);
        if (methodref == nullptr)
            return wxString();
        classIndex = methodref->classIndex;
        nameAndTypeIndex = methodref->nameAndTypeIndex;
    }
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(nameAndTypeIndex);
    wxString text = pool.GetConstantClassName(classIndex) + wxT(":");
    if (nameAndType != nullptr)
        text += pool.GetConstantUtf8Text(nameAndType->nameIndex) + wxT("\t") +
                pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
    return text;
}

wxString TwoByteOperand(const ConstantPool& pool, const CodeReader& reader, unsigned opcode,
                        uint32_t offset) {
    uint32_t operand = offset + 1;
    if (opcode == kIinc)
        return wxString::Format(wxT("%u %u"), reader.U1(operand), reader.U1(operand + 1));
    if ((opcode >= 153 && opcode <= 168) || opcode == 198 || opcode == 199) {
        int32_t displacement = reader.S2(operand);
        return wxString::Format(wxT("%+d -> %d"), displacement, static_cast<int32_t>(offset) + displacement);
    }
    uint32_t index = reader.U2(operand);
    if (opcode >= 178 && opcode <= 181)
        return wxString::Format(wxT("%d\t"), static_cast<int>(index)) + MemberReference(pool, index, true);
    if (opcode >= 182 && opcode <= 184)
        return wxString::Format(wxT("%d\t"), static_cast<int>(index)) + MemberReference(pool, index, false);
    if (opcode == 187 || opcode == 189 || opcode == 192)
        return wxString::Format(wxT("%d\t"), static_cast<int>(index)) + pool.GetConstantClassName(index);
    return wxString::Format(wxT("%d"), reader.S2(operand));
}

} // namespace

void ByteCodeWriter::WriteByteCode(BasePrinter& printer, const ClassFile& classFile, const Method& method) {
    if (method.code == nullptr)
        return;
    const AttributeCode::Code& code = *method.code;
    const ConstantPool& pool = classFile.constantPool;
    CodeReader reader(code);
    printer.StartOfComment();
    printer.Print(0, wxT("// Byte code:"));
    uint32_t length = code.GetSize();
    uint32_t offset = 0;
    // With placed lines, the instructions of one row of the line table share a comment line,
    // labelled with the row's line, so that the listing can stand on the source's lines.
    bool byRows = printer.PlacesLines() && method.lineNumbers != nullptr && method.lineNumbers->GetSize() > 0;
    while (offset < length) {
        unsigned opcode = code[offset];
        uint16_t rowLine = 0;
        if (byRows)
            for (uint32_t i = 0; i < method.lineNumbers->GetSize(); ++i) {
                const LineNumber* row = (*method.lineNumbers)[i];
                if (row != nullptr && row->startPc == offset && row->lineNumber != 0)
                    rowLine = row->lineNumber;
            }
        if (!byRows || rowLine != 0 || offset == 0) {
            printer.NewCommentLine();
            printer.Print(0, wxString::Format(wxT("//   %u: "), offset));
        } else {
            printer.Print(0, wxString::Format(wxT("   %u: "), offset));
        }
        if (rowLine != 0)
            printer.PrintLineMark(rowLine, false);
        printer.PrintString(0, OpcodeMnemonics[opcode]);
        int operandLength = OpcodeOperandLengths[opcode];
        wxString operands;
        if (opcode == kInvokedynamic) {
            // The call site's constant, then two bytes that are always zero.
            operands = wxString::Format(wxT(" %d"), static_cast<int>(reader.U2(offset + 1)));
            reader.U2(offset + 3);
            offset += 5;
        } else if (operandLength == 1) {
            uint32_t operand = reader.U1(offset + 1);
            if (opcode == kNewarray)
                operands =
                    wxT(" ") + wxString(operand < 16 ? kNewArrayTypes[operand] : wxT("<illegal type>"));
            else
                operands = wxString::Format(wxT(" %u"), operand);
            offset += 2;
        } else if (operandLength == 2) {
            operands = wxT(" ") + TwoByteOperand(pool, reader, opcode, offset);
            offset += 3;
        } else if (opcode == kTableswitch) {
            uint32_t position = (offset + 4) & ~3u;
            int32_t displacement = reader.S4(position);
            operands = wxString::Format(wxT("\tdefault:+%d -> %d"), displacement,
                                        static_cast<int32_t>(offset) + displacement);
            int64_t low = reader.S4(position + 4);
            int64_t high = reader.S4(position + 8);
            position += 12;
            // Every key reads four checked bytes, so a hostile range ends at the code's end.
            for (int64_t key = low; key <= high; ++key, position += 4) {
                int32_t target = reader.S4(position);
                operands += wxString::Format(wxT(", %d:+%d->%d"), static_cast<int32_t>(key), target,
                                             static_cast<int32_t>(offset) + target);
            }
            offset = position;
        } else if (opcode == kLookupswitch) {
            uint32_t position = (offset + 4) & ~3u;
            int32_t displacement = reader.S4(position);
            operands = wxString::Format(wxT("\tdefault:+%d->%d"), displacement,
                                        static_cast<int32_t>(offset) + displacement);
            uint32_t pairs = static_cast<uint32_t>(reader.S4(position + 4));
            position += 8;
            for (uint32_t i = 0; i < pairs; ++i, position += 8) {
                int32_t key = reader.S4(position);
                int32_t target = reader.S4(position + 4);
                operands +=
                    wxString::Format(wxT(", %d:+%d->%d"), key, target, static_cast<int32_t>(offset) + target);
            }
            offset = position;
        } else if (opcode == kInvokeinterface) {
            operands = wxString::Format(wxT(" %d %u %u"), static_cast<int>(reader.U2(offset + 1)),
                                        reader.U1(offset + 3), reader.U1(offset + 4));
            offset += 5;
        } else if (opcode == kWide) {
            offset += reader.U1(offset + 1) == kIinc ? 6 : 4;
        } else if (opcode == kMultianewarray) {
            operands = wxString::Format(wxT(" %d %u"), static_cast<int>(reader.U2(offset + 1)),
                                        reader.U1(offset + 3));
            offset += 4;
        } else if (operandLength > 0) {
            for (int i = 1; i <= operandLength; ++i)
                operands += wxString::Format(wxT(" %u"), reader.U1(offset + i));
            offset += operandLength + 1;
        } else {
            // No operands, or no instruction at all: one byte either way.
            offset += 1;
        }
        if (!operands.empty())
            printer.Print(0, operands);
    }
    WriteExceptionTable(printer, classFile, method);
    printer.EndOfComment();
}

void ByteCodeWriter::WriteExceptionTable(BasePrinter& printer, const ClassFile& classFile,
                                         const Method& method) {
    if (method.exceptionTable == nullptr || method.exceptionTable->GetSize() == 0)
        return;
    printer.NewCommentLine();
    printer.Print(0, wxT("//"));
    printer.NewCommentLine();
    printer.Print(0, wxT("// Exception table:"));
    printer.NewCommentLine();
    printer.Print(0, wxT("//   from\tto\ttarget\ttype"));
    for (const CodeException* entry : *method.exceptionTable) {
        if (entry == nullptr)
            continue;
        printer.NewCommentLine();
        wxString text = wxString::Format(wxT("//   %d\t%d\t%d\t"), static_cast<int>(entry->startPc),
                                         static_cast<int>(entry->endPc), static_cast<int>(entry->handlerPc));
        text += entry->catchType == 0 ? wxString(wxT("finally"))
                                      : classFile.constantPool.GetConstantClassName(entry->catchType);
        printer.Print(0, text);
    }
}
