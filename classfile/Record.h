// The attributes of records and sealed classes (class file version 60 and later).
#pragma once

#include "classfile/Attribute.h"
#include "classfile/Base.h"
#include "util/Array.h"

#include <cstdint>

/// One component of a record: its name, its descriptor and its own attributes (a Signature
/// for a generic type, the annotations written on the component). The access flags of the
/// base stay 0; a component has none in the file.
class RecordComponent : public Base {
public:
    RecordComponent(uint32_t nameIndex, uint32_t descriptorIndex)
        : nameIndex(nameIndex), descriptorIndex(descriptorIndex) {}
    ~RecordComponent() = default;

    uint32_t nameIndex;       ///< ConstantUtf8 of the name
    uint32_t descriptorIndex; ///< ConstantUtf8 of the field descriptor
};

/// The "Record" attribute: the class is a record with these components, in declaration order.
class AttributeRecord : public Attribute {
public:
    explicit AttributeRecord(uint32_t nameIndex) : Attribute(kRecord, nameIndex) {}
    PtrArray<RecordComponent> components; ///< Owned
};

/// The "PermittedSubclasses" attribute of a sealed class or interface.
class AttributePermittedSubclasses : public Attribute {
public:
    explicit AttributePermittedSubclasses(uint32_t nameIndex) : Attribute(kPermittedSubclasses, nameIndex) {}
    Array<uint32_t> classes; ///< ConstantClass indices of the permitted subclasses, in file order
};
