// A field of a class file.
#pragma once

#include "classfile/FieldOrMethod.h"

class ConstantPool;
class ConstantValue;

/// A field.
class Field : public FieldOrMethod {
public:
    using FieldOrMethod::FieldOrMethod;

    /// The constant that the field's last ConstantValue attribute designates, or null.
    /// Throws DeserializationException when that attribute names something that is no
    /// loadable value.
    ConstantValue* GetConstantValue(const ConstantPool& pool) const;
};
