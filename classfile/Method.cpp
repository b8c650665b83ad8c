// The shortcuts from a method to its attributes.
#include "classfile/Method.h"

// Every shortcut is assigned on each call, null when its attribute is absent, so a repeated call
// leaves no stale pointer. The pointers lead inside the attributes and hold only as long as those
// live.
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
        // Counting down finds the last line number table first, and testing i > 0 keeps the
        // unsigned index from wrapping.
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

uint16_t Method::LineAtEnd() const {
    // The size test also keeps the subtraction below from wrapping on empty code.
    if (code == nullptr || lineNumbers == nullptr || code->GetSize() == 0)
        return 0;
    uint32_t lastPc = code->GetSize() - 1;
    uint32_t bestPc = 0;
    uint16_t line = 0;
    for (uint32_t i = 0; i < lineNumbers->GetSize(); ++i) {
        const LineNumber* row = (*lineNumbers)[i];
        if (row != nullptr && row->startPc <= lastPc && (line == 0 || row->startPc >= bestPc)) {
            bestPc = row->startPc;
            line = row->lineNumber;
        }
    }
    return line;
}
