// The part shared by a class and its members: access flags and attributes.
#pragma once

#include "classfile/Attribute.h"
#include "util/Array.h"

#include <cstdint>

/// Access flags and attributes of a class, field or method.
class Base {
public:
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    /// The last attribute of that kind, so that a duplicated attribute is found in its last
    /// occurrence; null when there is none.
    Attribute* FindAttribute(uint8_t kind) const;

    /// True when any attribute is a Deprecated attribute.
    bool IsDeprecated() const;

    uint16_t accessFlags = 0;       ///< The class file's access_flags
    PtrArray<Attribute> attributes; ///< Owned, in file order

protected:
    ~Base() = default; // never deleted through a Base pointer
};
