// A field's constant initial value.
#include "classfile/Field.h"

#include "classfile/ConstantPool.h"

ConstantValue* Field::GetConstantValue(const ConstantPool& pool) const {
    auto* attribute = static_cast<AttributeConstantValue*>(FindAttribute(Attribute::kConstantValue));
    if (attribute == nullptr)
        return nullptr;
    return pool.GetConstantValue(attribute->constantValueIndex);
}
