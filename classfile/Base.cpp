// Attribute lookup shared by classes and members.
#include "classfile/Base.h"

// Both lookups walk the attribute list linearly and skip null slots.
Attribute* Base::FindAttribute(uint8_t kind) const {
    // Counting down to 1 and indexing with i - 1 keeps the unsigned counter from wrapping.
    for (uint32_t i = attributes.GetSize(); i > 0; --i) {
        Attribute* attribute = attributes[i - 1];
        if (attribute != nullptr && attribute->kind == kind)
            return attribute;
    }
    return nullptr;
}

bool Base::IsDeprecated() const {
    for (Attribute* attribute : attributes)
        if (attribute != nullptr && attribute->kind == Attribute::kDeprecated)
            return true;
    return false;
}
