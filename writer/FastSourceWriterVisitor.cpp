// Conditions and declarations for the statement writer.
#include "writer/FastSourceWriterVisitor.h"

#include "classfile/LocalVariables.h"
#include "classfile/ClassFile.h"
#include "structure/FastInstructions.h"
#include "writer/ReferenceWriter.h"
#include "writer/SignatureWriter.h"

uint16_t FastSourceWriterVisitor::Visit(Instruction* instruction) {
    if (instruction == nullptr)
        return 0;
    switch (instruction->opcode) {
    case IF:
    case IFCMP:
    case IFXNULL:
    case COMPLEXIF:
        return VisitCondition(instruction);
    case FAST_DECLARE:
        return VisitDeclaration(static_cast<FastDeclaration*>(instruction));
    default:
        return ByteCodeSourceWriterVisitor::Visit(instruction);
    }
}

uint16_t FastSourceWriterVisitor::VisitDeclaration(FastDeclaration* declaration) {
    uint16_t line = declaration->lineNumber;
    LocalVariable* variable =
        localVariables == nullptr
            ? nullptr
            : localVariables->SearchLocalVariableWithIndexAndOffset(declaration->index, declaration->offset);
    // With no variable found, or no signature index above 0, the type and its space are left out,
    // but the name or the instruction below still prints.
    if (variable != nullptr && variable->signatureIndex > 0) {
        // The generic signature wins when there is one, so type arguments are kept in the declared
        // type.
        int32_t type =
            variable->genericSignatureIndex > 0 ? variable->genericSignatureIndex : variable->signatureIndex;
        wxString signature = ReferenceWriter::GetDeclarableDescriptor(
            *classFile, constants->GetConstantUtf8Text(static_cast<uint32_t>(type)));
        SignatureWriter::WriteSignature(*printer, *referenceMap, *classFile, signature,
                                        static_cast<uint32_t>(signature.length()), 0);
        printer->Print(line, wxS(" "));
    }
    // The name is printed here only when there is no instruction; otherwise the instruction's own
    // printing supplies it.
    if (declaration->instruction == nullptr)
        printer->Print(line, GetLocalVariableName(declaration->index, declaration->offset));
    else
        Visit(declaration->instruction);
    return line;
}
