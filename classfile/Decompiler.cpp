// The decompilation pipeline: one class of a class source turned into Java text.
#include "classfile/Decompiler.h"

#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "printer/Printer.h"
#include "util/Exception.h"
#include "writer/ClassWriter.h"
#include "writer/FieldNameGenerator.h"
#include "writer/ReferenceMap.h"
#include "writer/ReferenceWriter.h"

#include <memory>

namespace {

constexpr uint16_t kSyntheticOrBridge = 0x1040;
constexpr uint16_t kEnum = 0x4000;
constexpr uint32_t kMaxClassDepth = 64;

void AnalyseClassAt(ReferenceMap& referenceMap, ClassFile& classFile, uint32_t depth) {
    if (depth > kMaxClassDepth)
        throw new DeserializationException(wxT("Member classes nested too deep"));
    for (ClassFile* member : classFile.innerClasses)
        if (member != nullptr)
            AnalyseClassAt(referenceMap, *member, depth + 1);
    FieldNameGenerator::ResolveDuplicateFieldNames(classFile);
    FieldNameGenerator::ResolveDuplicateFieldReferenceNames(classFile);
    Decompiler::AnalyseMethods(referenceMap, classFile);
}

} // namespace

void Decompiler::DecompileClass(Loader& loader, Printer& printer, const wxString& entryPath) {
    std::unique_ptr<ClassFile> classFile(new ClassFile());
    ClassFileUtil::LoadClassFile(loader, entryPath, *classFile);
    if (classFile->thisClassName.empty())
        throw new LoaderException(wxT("Can not load '") + entryPath + wxT("'."));
    ReferenceMap referenceMap;
    AnalyseClass(referenceMap, *classFile);
    ReferenceWriter::CollectReferences(referenceMap, *classFile);
    ClassWriter::WriteClass(referenceMap, printer, *classFile);
}

void Decompiler::AnalyseClass(ReferenceMap& referenceMap, ClassFile& classFile) {
    AnalyseClassAt(referenceMap, classFile, 0);
}

void Decompiler::PrepareMethodReferences(ClassFile& classFile) {
    ConstantPool& pool = classFile.constantPool;
    for (uint32_t i = pool.GetCount(); i > 1; --i) {
        Constant* constant = pool.GetConstant(i - 1);
        if (constant == nullptr || (constant->tag != Constant::kMethodref && constant->tag != Constant::kInterfaceMethodref))
            continue;
        auto* methodref = static_cast<ConstantMethodref*>(constant);
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(methodref->nameAndTypeIndex);
        if (nameAndType == nullptr)
            continue;
        const wxString& descriptor = pool.GetConstantUtf8Text(nameAndType->descriptorIndex);
        methodref->parameterSignatures.Clear();
        methodref->returnSignature.clear();
        if (!descriptor.StartsWith(wxT("(")))
            continue; // left empty: the analysis of a method that calls it fails on its own
        uint32_t position = 1;
        while (position < descriptor.length() && descriptor[position] != wxT(')')) {
            uint32_t end = ReferenceWriter::WalkTypeSignature(nullptr, descriptor, position);
            if (end == position)
                break;
            methodref->parameterSignatures.Add(descriptor.Mid(position, end - position));
            position = end;
        }
        if (position < descriptor.length() && descriptor[position] == wxT(')'))
            methodref->returnSignature = descriptor.Mid(position + 1);
    }
}

void Decompiler::AnalyseMethods(ReferenceMap& referenceMap, ClassFile& classFile) {
    PrepareMethodReferences(classFile);
    for (Method* method : classFile.methods) {
        if (method == nullptr || (method->accessFlags & kSyntheticOrBridge) != 0)
            continue;
        try {
            AnalyseMethod(referenceMap, classFile, *method);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            method->failed = 1;
        }
    }
    MoveFieldInitialValues(classFile);
    TrimMethodBodies(classFile);
    if ((classFile.accessFlags & kEnum) != 0)
        MoveEnumValues(classFile);
}

void Decompiler::AnalyseMethod(ReferenceMap& referenceMap, ClassFile& classFile, Method& method) {
    // The instruction list builder, the local variable analysis, the expression passes and
    // the structurer run here, in that order, for a method with code; a method without code
    // only gets its parameters named. Until they exist the bodies stay empty.
    (void)referenceMap;
    (void)classFile;
    (void)method;
}

void Decompiler::MoveFieldInitialValues(ClassFile& classFile) {
    // Needs the analysed statement lists of the static initialiser and the constructors.
    (void)classFile;
}

void Decompiler::TrimMethodBodies(ClassFile& classFile) {
    // Needs the analysed statement lists.
    (void)classFile;
}

void Decompiler::MoveEnumValues(ClassFile& classFile) {
    // Needs the analysed initial value of the enum's values array.
    (void)classFile;
}
