// The commented byte code listing printed for a method whose body cannot be rebuilt.
#include "writer/ByteCodeWriter.h"

#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"
#include "util/Exception.h"

namespace {

// Turns a method's raw code bytes into a readable listing inside a Java comment, followed by its
// exception table. WriteByteCode walks the code by offset: it prints each mnemonic, has
// DecodeOperands produce the operand text and the next offset, and continues from there.
// DecodeOperands takes its bytes from a CodeReader, whose checked reads raise an exception at the
// end of the code; the walk turns that into an error line and stops. Constant pool lookups go
// through Safely, so a bad index costs one placeholder and not the listing. FormatOperands exposes
// the same decoding for a single instruction.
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
    // Keeps only a reference, so the code array must outlive the reader.
    explicit CodeReader(const AttributeCode::Code& code) : code(code) {}
    uint32_t U1(uint32_t offset) const { return code.Get(offset); }
    uint32_t U2(uint32_t offset) const { return (U1(offset) << 8) | U1(offset + 1); }
    // The cast to 16 bits restores the sign: bytes FF FB read as 65531 and become -5.
    int32_t S2(uint32_t offset) const { return static_cast<int16_t>(U2(offset)); }
    int32_t S4(uint32_t offset) const { return static_cast<int32_t>((U2(offset) << 16) | U2(offset + 2)); }

private:
    const AttributeCode::Code& code;
};

// A pool lookup for the listing: an entry that is missing or of another kind shows as its
// index instead of ending the listing.
wxString MemberReferenceText(const ConstantPool& pool, uint32_t index, bool isField);

// Exceptions here are thrown as pointers, so the handler owns the object and has to delete it. The
// index goes into the placeholder because it is all that is known about a bad entry.
template <class Lookup> wxString Safely(uint32_t index, const Lookup& lookup) {
    try {
        return lookup();
    } catch (Exception* e) {
        delete e;
        return wxString::Format(wxT("<invalid constant #%u>"), index);
    }
}

wxString ClassName(const ConstantPool& pool, uint32_t index) {
    return Safely(index, [&] { return ShortenForMessage(pool.GetConstantClassName(index)); });
}

// "class:name<TAB>descriptor" of a field or method reference.
wxString MemberReference(const ConstantPool& pool, uint32_t index, bool isField) {
    return Safely(index, [&] { return MemberReferenceText(pool, index, isField); });
}

// May raise on a bad entry, so the listing reaches it through MemberReference, which supplies the
// catch. A null reference gives empty text, and a null name-and-type leaves just the class and its
// colon. A complete one reads like "java/lang/System:out", a tab, then "Ljava/io/PrintStream;".
wxString MemberReferenceText(const ConstantPool& pool, uint32_t index, bool isField) {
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
    wxString text = ShortenForMessage(pool.GetConstantClassName(classIndex)) + wxT(":");
    if (nameAndType != nullptr)
        text += ShortenForMessage(pool.GetConstantUtf8Text(nameAndType->nameIndex)) + wxT("\t") +
                ShortenForMessage(pool.GetConstantUtf8Text(nameAndType->descriptorIndex));
    return text;
}

// Where a branch at offset goes; 64 bits, as a hostile displacement may pass the int range.
long long Target(uint32_t offset, int32_t displacement) {
    // Widening comes before the addition; adding an int to a uint32_t would wrap. Offset 2 with
    // displacement -5 gives -3 here, not 4294967293.
    return static_cast<long long>(offset) + displacement;
}

wxString TwoByteOperand(const ConstantPool& pool, const CodeReader& reader, unsigned opcode,
                        uint32_t offset) {
    uint32_t operand = offset + 1;
    if (opcode == kIinc)
        return wxString::Format(wxT("%u %u"), reader.U1(operand), reader.U1(operand + 1));
    // The range from ifeq to jsr also covers goto, while ifnull and ifnonnull have opcodes outside
    // it and are tested by name. Displacements count from the opcode's own offset, not from the
    // operand: a goto at 10 holding -5 prints "-5 -> 5".
    if ((opcode >= kIfeq && opcode <= kJsr) || opcode == kIfnull || opcode == kIfnonnull) {
        int32_t displacement = reader.S2(operand);
        return wxString::Format(wxT("%+d -> %lld"), displacement, Target(offset, displacement));
    }
    uint32_t index = reader.U2(operand);
    if (opcode >= kGetstatic && opcode <= kPutfield)
        return wxString::Format(wxT("%d\t"), static_cast<int>(index)) + MemberReference(pool, index, true);
    // invokeinterface and invokedynamic are not in this range: they carry extra bytes, and
    // DecodeOperands handles them itself.
    if (opcode >= kInvokevirtual && opcode <= kInvokestatic)
        return wxString::Format(wxT("%d\t"), static_cast<int>(index)) + MemberReference(pool, index, false);
    if (opcode == kNew || opcode == kAnewarray || opcode == kCheckcast)
        return wxString::Format(wxT("%d\t"), static_cast<int>(index)) + ClassName(pool, index);
    return wxString::Format(wxT("%d"), reader.S2(operand));
}

} // namespace

namespace {

// The operands of the instruction at offset, as the listing prints them, and the offset of
// the next instruction. Raises OutOfBoundException when the instruction runs past the code.
uint32_t DecodeOperands(const ConstantPool& pool, const CodeReader& reader, uint32_t offset,
                        wxString& operands) {
    // Every path below returns an offset greater than the one passed in, which is what guarantees
    // that the caller's loop ends.
    unsigned opcode = reader.U1(offset);
    int operandLength = OpcodeOperandLengths[opcode];
    if (opcode == kInvokedynamic) {
        // The call site's constant, then two bytes that are always zero.
        operands = wxString::Format(wxT(" %d"), static_cast<int>(reader.U2(offset + 1)));
        // The value is dropped; the read is there for its bounds check, so that an instruction cut
        // off in its last two bytes still raises.
        reader.U2(offset + 3);
        return offset + 5;
    }
    if (operandLength == 1) {
        uint32_t operand = reader.U1(offset + 1);
        // The operand is any byte from the file, so it is compared with the table's 16 entries
        // before indexing: 10 prints "int", 200 prints the illegal type text.
        if (opcode == kNewarray)
            operands = wxT(" ") + wxString(operand < 16 ? kNewArrayTypes[operand] : wxT("<illegal type>"));
        else
            operands = wxString::Format(wxT(" %u"), operand);
        return offset + 2;
    }
    if (operandLength == 2) {
        operands = wxT(" ") + TwoByteOperand(pool, reader, opcode, offset);
        return offset + 3;
    }
    if (opcode == kTableswitch) {
        // Switch data starts at the next multiple of four after the opcode, counted from the start
        // of the code. An opcode at 5 gives 9 & ~3 = 8, skipping two padding bytes; one at 3 gives
        // 4 and skips none.
        uint32_t position = (offset + 4) & ~3u;
        int32_t displacement = reader.S4(position);
        operands = wxString::Format(wxT("\tdefault:+%d -> %lld"), displacement, Target(offset, displacement));
        // The bounds are held in 64 bits so that ++key can pass a high of 2147483647 and end the
        // loop; a 32-bit key would overflow there. A low above high lists no keys.
        int64_t low = reader.S4(position + 4);
        int64_t high = reader.S4(position + 8);
        position += 12;
        // Every key reads four checked bytes, so a hostile range ends at the code's end.
        for (int64_t key = low; key <= high; ++key, position += 4) {
            int32_t target = reader.S4(position);
            operands += wxString::Format(wxT(", %d:+%d->%lld"), static_cast<int32_t>(key), target,
                                         Target(offset, target));
        }
        return position;
    }
    if (opcode == kLookupswitch) {
        uint32_t position = (offset + 4) & ~3u;
        int32_t displacement = reader.S4(position);
        operands = wxString::Format(wxT("\tdefault:+%d->%lld"), displacement, Target(offset, displacement));
        // A negative count becomes a huge unsigned one. The loop then runs until a checked read
        // passes the end of the code and raises, so the count needs no test of its own.
        uint32_t pairs = static_cast<uint32_t>(reader.S4(position + 4));
        position += 8;
        for (uint32_t i = 0; i < pairs; ++i, position += 8) {
            int32_t key = reader.S4(position);
            int32_t target = reader.S4(position + 4);
            operands += wxString::Format(wxT(", %d:+%d->%lld"), key, target, Target(offset, target));
        }
        return position;
    }
    if (opcode == kInvokeinterface) {
        operands = wxString::Format(wxT(" %d %u %u"), static_cast<int>(reader.U2(offset + 1)),
                                    reader.U1(offset + 3), reader.U1(offset + 4));
        return offset + 5;
    }
    if (opcode == kWide) {
        // The widened iinc takes six bytes (two opcodes, a two-byte index, a two-byte constant),
        // the other forms four. Reading the byte at next - 1 checks the whole length: for a wide
        // iinc at 20, next is 26 and byte 25 must exist.
        uint32_t next = offset + (reader.U1(offset + 1) == kIinc ? 6 : 4);
        reader.U1(next - 1);
        return next;
    }
    if (opcode == kMultianewarray) {
        operands =
            wxString::Format(wxT(" %d %u"), static_cast<int>(reader.U2(offset + 1)), reader.U1(offset + 3));
        return offset + 4;
    }
    // No operands, or no instruction at all: one byte either way.
    if (operandLength <= 0)
        return offset + 1;
    // Lengths that no case above claimed are shown as plain unsigned bytes, each read with a
    // bounds check.
    for (int i = 1; i <= operandLength; ++i)
        operands += wxString::Format(wxT(" %u"), reader.U1(offset + i));
    return offset + uint32_t(operandLength) + 1;
}

} // namespace

wxString ByteCodeWriter::FormatOperands(const ConstantPool& pool, const AttributeCode::Code& code,
                                        uint32_t& offset) {
    CodeReader reader(code);
    wxString operands;
    // DecodeOperands gets the offset by value, and the result is assigned only on return, so the
    // caller's offset is unchanged when decoding raises.
    offset = DecodeOperands(pool, reader, offset, operands);
    return operands;
}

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
        // Offset 0 opens a comment line even when no row starts there, since the text needs its
        // leading slashes. With rows at 0 and 8, the instructions at 0, 1 and 4 share one line and
        // the one at 8 begins the next.
        if (!byRows || rowLine != 0 || offset == 0) {
            printer.NewCommentLine();
            printer.Print(0, wxString::Format(wxT("//   %u: "), offset));
        } else {
            printer.Print(0, wxString::Format(wxT("   %u: "), offset));
        }
        if (rowLine != 0)
            printer.PrintLineMark(rowLine, false);
        // Printed before the operands are decoded, so a cut-off instruction is still named ahead
        // of the error line.
        printer.PrintString(0, OpcodeMnemonics[opcode]);
        wxString operands;
        uint32_t next;
        try {
            next = DecodeOperands(pool, reader, offset, operands);
        } catch (Exception* e) {
            // The instruction runs past the end of the code: the listing says where it stops
            // instead of failing, so that the method's braces still close.
            delete e;
            printer.NewCommentLine();
            printer.StartOfError();
            printer.Print(0,
                          wxString::Format(wxT("// ERROR // The instruction at offset %u runs past the end "
                                               "of the code (%u bytes)"),
                                           offset, length));
            printer.EndOfError();
            break;
        }
        if (!operands.empty())
            printer.Print(0, operands);
        offset = next;
    }
    // Reached after the break too, so a truncated listing still gets its exception table and the
    // comment is still closed.
    WriteExceptionTable(printer, classFile, method);
    printer.EndOfComment();
}

// Neither opens nor closes a comment: the caller must have called StartOfComment, as WriteByteCode
// does.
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
        // A catch type of 0 names no class and matches every exception, which is how finally
        // handlers are stored. Other values go through ClassName, so a bad index prints its
        // placeholder and the remaining rows still follow.
        text += entry->catchType == 0 ? wxString(wxT("finally"))
                                      : ClassName(classFile.constantPool, entry->catchType);
        printer.Print(0, text);
    }
}
