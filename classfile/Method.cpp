// The shortcuts from a method to its attributes.
#include "classfile/Method.h"

void Method::SetAttributePointers() {
    auto* exceptionsAttribute = static_cast<AttributeExceptions*>(FindAttribute(Attribute::kExceptions));
    exceptions = exceptionsAttribute != nullptr ? &exceptionsAttribute->exceptionIndexTable : nullptr;

    AttributeCode* codeAttribute = GetCodeAttribute();
    code = nullptr;
    lineNumbers = nullptr;
    exceptionTable = nullptr;
    if (codeAttribute != nullptr) {
        code = &codeAttribute->code;
        exceptionTable = &codeAttribute->exceptionTable;
        for (uint32_t i = codeAttribute->attributes.GetSize(); i > 0; --i) {
            Attribute* attribute = codeAttribute->attributes[i - 1];
            if (attribute != nullptr && attribute->kind == Attribute::kLineNumberTable) {
                lineNumbers = &static_cast<AttributeNumberTable*>(attribute)->lineNumberTable;
                break;
            }
        }
    }

    auto* invisible = static_cast<AttributeParameterAnnotations*>(
        FindAttribute(Attribute::kRuntimeInvisibleParameterAnnotations));
    invisibleParameterAnnotations = invisible != nullptr ? &invisible->parameterAnnotations : nullptr;
    auto* visible = static_cast<AttributeParameterAnnotations*>(
        FindAttribute(Attribute::kRuntimeVisibleParameterAnnotations));
    visibleParameterAnnotations = visible != nullptr ? &visible->parameterAnnotations : nullptr;
}
