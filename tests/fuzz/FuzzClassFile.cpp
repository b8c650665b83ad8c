// Fuzzes the class reader: the full reader, the light constant reader of the input checks,
// and the pool accessors over whatever the full reader accepted.
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "util/ClassFileInput.h"
#include "util/Exception.h"

#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Follows every pool reference the way the writers will, through the checked accessors.
void WalkPool(const ClassFile& classFile) {
    const ConstantPool& pool = classFile.constantPool;
    for (uint32_t i = 1; i < pool.GetCount(); ++i) {
        Constant* constant = pool.GetConstant(i);
        if (constant == nullptr)
            continue;
        if (constant->tag == Constant::kClass)
            (void)pool.GetConstantClassName(i).length();
        else if (constant->tag == Constant::kMethodref || constant->tag == Constant::kInterfaceMethodref)
            (void)pool
                .GetConstantUtf8Text(
                    pool.GetConstantNameAndType(pool.GetConstantMethodref(i)->nameAndTypeIndex)
                        ->descriptorIndex)
                .length();
    }
    for (Field* field : classFile.fields)
        (void)field->GetConstantValue(pool);
    for (Method* method : classFile.methods)
        if (method->code != nullptr)
            (void)method->code->GetSize();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ClassFile classFile;
        ClassFileUtil::ReadClassFile(new wxMemoryInputStream(data, size), classFile);
        WalkPool(classFile);
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
    }

    if (size >= 8) {
        wxMemoryInputStream stream(data + 8, size - 8);
        ClassFileInput input(&stream);
        PtrArray<Constant> constants;
        try {
            ClassFileUtil::DeserializeConstants(input, constants);
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
        }
    }
    return 0;
}
