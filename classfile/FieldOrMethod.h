// The common part of fields and methods.
#pragma once

#include "classfile/Base.h"

#include <cstdint>

/// A field or a method: its name and descriptor besides flags and attributes.
class FieldOrMethod : public Base {
public:
    FieldOrMethod(uint16_t accessFlags = 0, uint32_t nameIndex = 0, uint32_t descriptorIndex = 0)
        : nameIndex(nameIndex), descriptorIndex(descriptorIndex) {
        this->accessFlags = accessFlags;
    }
    virtual ~FieldOrMethod() = default;

    uint32_t nameIndex;       ///< ConstantUtf8 of the member's name
    uint32_t descriptorIndex; ///< ConstantUtf8 of the member's descriptor
};
