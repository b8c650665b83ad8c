// A field's constant and analysed initial values.
#include "classfile/Field.h"

#include "classfile/Instruction.h"
#include "classfile/ConstantPool.h"

// Deleting a field frees its initial value, which frees its expression tree but not the borrowed
// local variables.
ValueAndLocalVariables::~ValueAndLocalVariables() {
    delete value;
}

Field::~Field() {
    delete initialValue;
}

ConstantValue* Field::GetConstantValue(const ConstantPool& pool) const {
    auto* attribute = static_cast<AttributeConstantValue*>(FindAttribute(Attribute::kConstantValue));
    if (attribute == nullptr)
        return nullptr;
    return pool.GetConstantValue(attribute->constantValueIndex);
}

void Field::SetInitialValue(ValueAndLocalVariables* value) {
    // Storing the held pointer again must do nothing, or the delete below would leave initialValue
    // dangling.
    if (value == initialValue)
        return;
    delete initialValue;
    initialValue = value;
}
