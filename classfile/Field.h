// A field of a class file, and the initial value the analysis moves into its declaration.
#pragma once

#include "classfile/FieldOrMethod.h"

class ConstantPool;
class ConstantValue;
class Instruction;
class LocalVariables;

/// A value expression taken out of a method, with the variables it was written against.
class ValueAndLocalVariables {
public:
    ValueAndLocalVariables(Instruction* value, LocalVariables* localVariables)
        : value(value), localVariables(localVariables) {}
    ValueAndLocalVariables(const ValueAndLocalVariables&) = delete;
    ValueAndLocalVariables& operator=(const ValueAndLocalVariables&) = delete;
    virtual ~ValueAndLocalVariables();

    Instruction* value;             ///< Owned
    LocalVariables* localVariables; ///< Of the method the value came from; not owned
};

/// A field.
class Field : public FieldOrMethod {
public:
    using FieldOrMethod::FieldOrMethod;
    ~Field() override;

    /// The constant that the field's last ConstantValue attribute designates, or null.
    /// Throws DeserializationException when that attribute names something that is no
    /// loadable value.
    ConstantValue* GetConstantValue(const ConstantPool& pool) const;

    /// Replaces the initial value (taking ownership), deleting the previous one.
    void SetInitialValue(ValueAndLocalVariables* value);

    /// The value moved into the declaration by the analysis, owned, or null.
    ValueAndLocalVariables* initialValue = nullptr;
};
