// The entries of a class file's constant pool, one class per tag.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

/// A constant-pool entry; the tag is the class file's and says which subclass this is.
class Constant {
public:
    // Tags of the class file format.
    static constexpr uint8_t kUtf8 = 1;
    static constexpr uint8_t kInteger = 3;
    static constexpr uint8_t kFloat = 4;
    static constexpr uint8_t kLong = 5;
    static constexpr uint8_t kDouble = 6;
    static constexpr uint8_t kClass = 7;
    static constexpr uint8_t kString = 8;
    static constexpr uint8_t kFieldref = 9;
    static constexpr uint8_t kMethodref = 10;
    static constexpr uint8_t kInterfaceMethodref = 11;
    static constexpr uint8_t kNameAndType = 12;
    static constexpr uint8_t kMethodHandle = 15;
    static constexpr uint8_t kMethodType = 16;
    static constexpr uint8_t kDynamic = 17;
    static constexpr uint8_t kInvokeDynamic = 18;
    static constexpr uint8_t kModule = 19;
    static constexpr uint8_t kPackage = 20;

    explicit Constant(uint8_t tag) : tag(tag) {}
    Constant(const Constant&) = delete;
    Constant& operator=(const Constant&) = delete;
    virtual ~Constant() = default;

    uint8_t tag; ///< The class file's tag of this entry
};

/// A modified-UTF-8 text: names, descriptors, signatures and string values.
class ConstantUtf8 : public Constant {
public:
    explicit ConstantUtf8(const wxString& text = wxString()) : Constant(kUtf8), text(text) {}
    wxString text; ///< The decoded text
};

/// Common base of the values an ldc or a ConstantValue attribute can load: integer, float,
/// long, double and string.
class ConstantValue : public Constant {
public:
    using Constant::Constant;
};

class ConstantInteger : public ConstantValue {
public:
    explicit ConstantInteger(int32_t value = 0) : ConstantValue(kInteger), value(value) {}
    int32_t value; ///< Also holds byte, char, short and boolean constants
};

class ConstantFloat : public ConstantValue {
public:
    explicit ConstantFloat(float value = 0) : ConstantValue(kFloat), value(value) {}
    float value; ///< Bit-exact, NaN payloads included
};

/// A long; it occupies two pool slots, the second of which stays null.
class ConstantLong : public ConstantValue {
public:
    explicit ConstantLong(int64_t value = 0) : ConstantValue(kLong), value(value) {}
    int64_t value;
};

/// A double; it occupies two pool slots, the second of which stays null.
class ConstantDouble : public ConstantValue {
public:
    explicit ConstantDouble(double value = 0) : ConstantValue(kDouble), value(value) {}
    double value; ///< Bit-exact, NaN payloads included
};

class ConstantClass : public Constant {
public:
    explicit ConstantClass(uint32_t nameIndex = 0) : Constant(kClass), nameIndex(nameIndex) {}
    uint32_t nameIndex; ///< ConstantUtf8 with the internal name or an array descriptor
};

class ConstantString : public ConstantValue {
public:
    explicit ConstantString(uint32_t stringIndex = 0) : ConstantValue(kString), stringIndex(stringIndex) {}
    uint32_t stringIndex; ///< ConstantUtf8 with the string's value
};

class ConstantFieldref : public Constant {
public:
    ConstantFieldref(uint32_t classIndex = 0, uint32_t nameAndTypeIndex = 0)
        : Constant(kFieldref), classIndex(classIndex), nameAndTypeIndex(nameAndTypeIndex) {}
    uint32_t classIndex;       ///< ConstantClass of the declaring class
    uint32_t nameAndTypeIndex; ///< ConstantNameAndType of the field
};

/// A method reference. The parameter and return signatures are empty after reading; the
/// analysis splits the descriptor into them once per class.
class ConstantMethodref : public Constant {
public:
    ConstantMethodref(uint32_t classIndex = 0, uint32_t nameAndTypeIndex = 0)
        : ConstantMethodref(kMethodref, classIndex, nameAndTypeIndex) {}
    uint32_t classIndex;               ///< ConstantClass of the declaring class or interface
    uint32_t nameAndTypeIndex;         ///< ConstantNameAndType of the method
    wxArrayString parameterSignatures; ///< One type descriptor per parameter
    wxString returnSignature;          ///< The descriptor after ")"

protected:
    ConstantMethodref(uint8_t tag, uint32_t classIndex, uint32_t nameAndTypeIndex)
        : Constant(tag), classIndex(classIndex), nameAndTypeIndex(nameAndTypeIndex) {}
};

class ConstantInterfaceMethodref : public ConstantMethodref {
public:
    ConstantInterfaceMethodref(uint32_t classIndex = 0, uint32_t nameAndTypeIndex = 0)
        : ConstantMethodref(kInterfaceMethodref, classIndex, nameAndTypeIndex) {}
};

class ConstantNameAndType : public Constant {
public:
    ConstantNameAndType(uint32_t nameIndex = 0, uint32_t descriptorIndex = 0)
        : Constant(kNameAndType), nameIndex(nameIndex), descriptorIndex(descriptorIndex) {}
    uint32_t nameIndex;       ///< ConstantUtf8 of the member name
    uint32_t descriptorIndex; ///< ConstantUtf8 of the field or method descriptor
};

/// A method handle (lambdas and method references bootstrap through these).
class ConstantMethodHandle : public Constant {
public:
    ConstantMethodHandle(uint8_t referenceKind = 0, uint32_t referenceIndex = 0)
        : Constant(kMethodHandle), referenceKind(referenceKind), referenceIndex(referenceIndex) {}
    uint8_t referenceKind;   ///< 1 getField ... 9 invokeInterface
    uint32_t referenceIndex; ///< A Fieldref, Methodref or InterfaceMethodref
};

class ConstantMethodType : public Constant {
public:
    explicit ConstantMethodType(uint32_t descriptorIndex = 0)
        : Constant(kMethodType), descriptorIndex(descriptorIndex) {}
    uint32_t descriptorIndex; ///< ConstantUtf8 of a method descriptor
};

/// A dynamically computed constant (Dynamic) or call site (InvokeDynamic); both have the
/// same layout and differ in the tag.
class ConstantDynamic : public Constant {
public:
    ConstantDynamic(uint32_t bootstrapMethodAttrIndex = 0, uint32_t nameAndTypeIndex = 0)
        : ConstantDynamic(kDynamic, bootstrapMethodAttrIndex, nameAndTypeIndex) {}
    uint32_t bootstrapMethodAttrIndex; ///< Row of the class's BootstrapMethods attribute
    uint32_t nameAndTypeIndex;         ///< ConstantNameAndType of the constant or call

protected:
    ConstantDynamic(uint8_t tag, uint32_t bootstrapMethodAttrIndex, uint32_t nameAndTypeIndex)
        : Constant(tag), bootstrapMethodAttrIndex(bootstrapMethodAttrIndex),
          nameAndTypeIndex(nameAndTypeIndex) {}
};

class ConstantInvokeDynamic : public ConstantDynamic {
public:
    ConstantInvokeDynamic(uint32_t bootstrapMethodAttrIndex = 0, uint32_t nameAndTypeIndex = 0)
        : ConstantDynamic(kInvokeDynamic, bootstrapMethodAttrIndex, nameAndTypeIndex) {}
};

/// A module name, only in module-info classes.
class ConstantModule : public Constant {
public:
    explicit ConstantModule(uint32_t nameIndex = 0) : Constant(kModule), nameIndex(nameIndex) {}
    uint32_t nameIndex; ///< ConstantUtf8 of the module name
};

/// A package name, only in module-info classes.
class ConstantPackage : public Constant {
public:
    explicit ConstantPackage(uint32_t nameIndex = 0) : Constant(kPackage), nameIndex(nameIndex) {}
    uint32_t nameIndex; ///< ConstantUtf8 of the package's internal name
};
