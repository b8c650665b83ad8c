// The class-wide byte code listing of the byte code view.
#include "search/ByteCodeListing.h"

#include "util/DepthLimits.h"
#include "classfile/Opcodes.h"
#include "classfile/ClassFile.h"
#include "search/ClassCatalog.h"
#include "util/Exception.h"
#include "writer/ByteCodeWriter.h"

#include <memory>

namespace {

// Indexed by bit number of the access flags: bit 0 is public, bit 10 abstract. A null entry marks
// a bit that gives no word in the listing; bits 6 and 7, for example, mean different things on
// fields and on methods.
const wxChar* const kAccessWords[] = {
    wxS("public "), wxS("private "), wxS("protected "), wxS("static "), wxS("final "),   wxS("synchronized "),
    nullptr,        nullptr,         wxS("native "),    nullptr,        wxS("abstract ")};

// Each word carries its own trailing space, so the result can be put straight before a name:
// 0x0009 has bits 0 and 3 set and gives "public static ". Bits beyond the table are ignored.
wxString Modifiers(uint16_t flags) {
    wxString words;
    for (unsigned bit = 0; bit < sizeof(kAccessWords) / sizeof(kAccessWords[0]); ++bit)
        if ((flags & (1u << bit)) != 0 && kAccessWords[bit] != nullptr)
            words += kAccessWords[bit];
    return words;
}

// Gives "a/B.m:()V", the form javap uses. Without a name-and-type the text is empty, and
// DescribeConstant is left with just the prefix.
wxString MemberText(const ConstantPool& pool, uint32_t classIndex, uint32_t nameAndTypeIndex) {
    const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(nameAndTypeIndex);
    if (nameAndType == nullptr)
        return wxString();
    return pool.GetConstantClassName(classIndex) + wxS(".") +
           pool.GetConstantUtf8Text(nameAndType->nameIndex) + wxS(":") +
           pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
}

} // namespace

uint16_t ByteCodeListing::SourceLineOf(const Method& method, uint32_t pc) {
    if (method.lineNumbers == nullptr)
        return 0;
    uint32_t bestPc = 0;
    uint16_t line = 0;
    for (const LineNumber* row : *method.lineNumbers)
        if (row != nullptr && row->startPc <= pc && (line == 0 || row->startPc >= bestPc)) {
            bestPc = row->startPc;
            line = row->lineNumber;
        }
    return line;
}

wxString ByteCodeListing::DescribeConstant(const ClassFile& classFile, uint32_t index) {
    const ConstantPool& pool = classFile.constantPool;
    // Index 0 names no constant in a class file, and the upper bound must be tested before the
    // pool is asked.
    if (index == 0 || index >= pool.GetCount())
        return wxString();
    const Constant* constant = pool.GetConstant(index);
    if (constant == nullptr)
        return wxString();
    // An exception raised while names are looked up ends in an empty text, so ListMethod just
    // leaves out the comment and the listing goes on.
    try {
        switch (constant->tag) {
        case Constant::kString:
            return wxS("String ") +
                   pool.GetConstantUtf8Text(static_cast<const ConstantString*>(constant)->stringIndex);
        case Constant::kInteger:
            return wxString::Format(wxS("int %d"), static_cast<const ConstantInteger*>(constant)->value);
        // The letter after %g is literal text: 1.5 becomes "float 1.5f". Long and double get their
        // suffix the same way.
        case Constant::kFloat:
            return wxString::Format(wxS("float %gf"),
                                    double(static_cast<const ConstantFloat*>(constant)->value));
        case Constant::kLong:
            return wxString::Format(
                wxS("long %lldl"), static_cast<long long>(static_cast<const ConstantLong*>(constant)->value));
        case Constant::kDouble:
            return wxString::Format(wxS("double %gd"), static_cast<const ConstantDouble*>(constant)->value);
        case Constant::kClass:
            return wxS("class ") + pool.GetConstantClassName(index);
        case Constant::kFieldref: {
            const auto* field = static_cast<const ConstantFieldref*>(constant);
            return wxS("Field ") + MemberText(pool, field->classIndex, field->nameAndTypeIndex);
        }
        case Constant::kMethodref:
        // Both tags are read through ConstantMethodref; they differ in the prefix alone.
        case Constant::kInterfaceMethodref: {
            const auto* method = static_cast<const ConstantMethodref*>(constant);
            return (constant->tag == Constant::kMethodref ? wxS("Method ") : wxS("InterfaceMethod ")) +
                   MemberText(pool, method->classIndex, method->nameAndTypeIndex);
        }
        case Constant::kMethodType:
            return wxS("MethodType");
        case Constant::kMethodHandle:
            return wxS("MethodHandle");
        case Constant::kDynamic:
        case Constant::kInvokeDynamic: {
            // Both dynamic tags are read through ConstantDynamic. They name a bootstrap method
            // instead of a class, giving for example "InvokeDynamic #0:run:()V".
            const auto* dynamic = static_cast<const ConstantDynamic*>(constant);
            const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(dynamic->nameAndTypeIndex);
            wxString text = wxString::Format(constant->tag == Constant::kDynamic ? wxS("Dynamic #%u:")
                                                                                 : wxS("InvokeDynamic #%u:"),
                                             dynamic->bootstrapMethodAttrIndex);
            if (nameAndType != nullptr)
                text += pool.GetConstantUtf8Text(nameAndType->nameIndex) + wxS(":") +
                        pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
            return text;
        }
        default:
            return wxString();
        }
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised); // a hostile pool names the wrong kinds
        return wxString();
    }
}

// The separator goes before a line, not after it, so the text has no trailing line break. text,
// sourceLines and lineCount must change together, which is why the listing is written through
// here.
void ByteCodeListing::AddLine(const wxString& line, uint16_t sourceLine) {
    if (lineCount > 0)
        text += wxS("\n");
    text += line;
    // Doubling keeps the number of reallocations small, and the added 16 lets even an empty array
    // grow: 256 becomes 528.
    if (lineCount >= sourceLines.GetSize())
        sourceLines.SetSize(sourceLines.GetSize() * 2 + 16);
    sourceLines[lineCount++] = sourceLine;
}

void ByteCodeListing::Build(const ClassFile& classFile) {
    text.clear();
    // Resetting the count is enough for sourceLines: entries at or past lineCount are not read,
    // and the array keeps its storage for the next listing.
    lineCount = 0;
    ListClass(classFile, 0);
}

void ByteCodeListing::ListClass(const ClassFile& classFile, uint32_t depth) {
    if (depth > kMaxClassDepth)
        return;
    if (lineCount > 0)
        AddLine(wxString(), 0);
    AddLine(wxS("// class ") + ClassCatalog::JavaName(classFile.thisClassName), 0);
    for (const Method* method : classFile.methods)
        if (method != nullptr)
            ListMethod(classFile, *method);
    for (const ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            ListClass(*member, depth + 1);
}

// Lists one method from its heading to its exception table. A method without code, such as an
// abstract or native one, ends after the heading.
void ByteCodeListing::ListMethod(const ClassFile& classFile, const Method& method) {
    const ConstantPool& pool = classFile.constantPool;
    AddLine(wxString(), 0);
    AddLine(Modifiers(method.accessFlags) + pool.GetConstantUtf8Text(method.nameIndex) +
                pool.GetConstantUtf8Text(method.descriptorIndex),
            0);
    if (method.code == nullptr)
        return;
    const AttributeCode::Code& code = *method.code;
    AddLine(wxS("  Code:"), 0);
    uint32_t offset = 0;
    while (offset < code.GetSize()) {
        // FormatOperands receives offset itself and is the one that moves it on, so the start of
        // the instruction is kept for the label, the line lookup and the operand bytes read below.
        uint32_t at = offset;
        unsigned opcode = code[at];
        wxString operands;
        try {
            operands = ByteCodeWriter::FormatOperands(pool, code, offset);
        } catch (Exception* raised) {
            std::unique_ptr<Exception> failure(raised);
            AddLine(wxString::Format(wxS("  %5u: %s (runs past the end of the code)"), at,
                                     OpcodeMnemonics[opcode]),
                    SourceLineOf(method, at));
            // Where the next instruction would start is unknown now, so the loop ends. The
            // exception table is still listed.
            break;
        }
        wxString line = wxString::Format(wxS("  %5u: "), at) + OpcodeMnemonics[opcode] + operands;
        // The forms that leave a constant as a bare index get javap's comment.
        uint32_t index = 0;
        // ldc has a one-byte index, the others a big-endian two-byte one: bytes 0x01 0x2C give
        // 300. An instruction running past the end has left the loop before these bytes are read.
        if (opcode == kLdc)
            index = code[at + 1];
        else if (opcode == kLdcW || opcode == kLdc2W || opcode == kInstanceof || opcode == kInvokeinterface ||
                 opcode == kInvokedynamic || opcode == kMultianewarray)
            index = (uint32_t(code[at + 1]) << 8) | code[at + 2];
        wxString comment = index != 0 ? DescribeConstant(classFile, index) : wxString();
        if (!comment.empty())
            line += wxS("\t// ") + comment;
        AddLine(line, SourceLineOf(method, at));
    }
    if (method.exceptionTable != nullptr && method.exceptionTable->GetSize() > 0) {
        AddLine(wxS("  Exception table:"), 0);
        AddLine(wxS("     from    to  target type"), 0);
        // catchType 0 means the handler takes every exception. It is no pool index, so it is
        // tested before the class name is looked up.
        for (const CodeException* entry : *method.exceptionTable)
            if (entry != nullptr)
                AddLine(wxString::Format(wxS("    %5d %5d %5d   "), int(entry->startPc), int(entry->endPc),
                                         int(entry->handlerPc)) +
                            (entry->catchType == 0 ? wxString(wxS("any"))
                                                   : pool.GetConstantClassName(entry->catchType)),
                        0);
    }
}

// Appends in ascending order without clearing out. 0 is refused because it marks the lines that
// have no source line, and a search for it would return the headings.
void ByteCodeListing::FindLines(uint16_t sourceLine, List<uint32_t>& out) const {
    if (sourceLine == 0)
        return;
    for (uint32_t i = 0; i < lineCount; ++i)
        if (sourceLines[i] == sourceLine)
            out.Add(i);
}
