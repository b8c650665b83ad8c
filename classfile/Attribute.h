// Attributes of classes, fields, methods and code, and the rows they hold.
#pragma once

#include "classfile/Annotation.h"
#include "util/Array.h"

#include <wx/string.h>

#include <cstdint>

/// A row of a code attribute's exception table; pcs are byte offsets into the code.
struct CodeException {
    uint32_t startPc = 0;   ///< First covered offset
    uint32_t endPc = 0;     ///< First offset after the covered range
    uint32_t handlerPc = 0; ///< Offset of the handler
    uint32_t catchType = 0; ///< ConstantClass of the caught type, 0 for "any" (finally)
};

/// A row of a LineNumberTable.
struct LineNumber {
    uint32_t startPc = 0;    ///< First offset of the line's code
    uint16_t lineNumber = 0; ///< Source line
};

/// A row of a LocalVariableTable, also used by the analysis for the variables it creates;
/// it may store negative pending codes in nameIndex and signatureIndex.
struct LocalVariable {
    int32_t startPc = 0;                  ///< First offset of the variable's range
    int32_t length = 0;                   ///< Range length in bytes
    int32_t nameIndex = 0;                ///< ConstantUtf8 of the name, -1 while unnamed
    int32_t signatureIndex = 0;           ///< ConstantUtf8 of the descriptor, or a negative type code
    int32_t index = 0;                    ///< Slot number
    uint8_t exceptionOrReturnAddress = 0; ///< Holds a caught exception or a jsr return address
    uint16_t typesBitField = 0;           ///< Int-like types still possible
    uint16_t storedTypes = 0;             ///< Analysis only: int-like types of the values stored
    uint8_t declarationFlag = 0;          ///< A declaration has been placed
    int32_t genericSignatureIndex = 0;    ///< ConstantUtf8 of the generic type, 0 when it has none
};

/// A row of an InnerClasses attribute.
struct Classes {
    uint32_t innerClassInfoIndex = 0; ///< ConstantClass of the inner class
    uint32_t outerClassInfoIndex = 0; ///< ConstantClass of the outer class, 0 for local/anonymous
    uint32_t innerNameIndex = 0;      ///< ConstantUtf8 of the simple name, 0 for anonymous
    uint16_t innerAccessFlags = 0;    ///< Flags as declared in the source
};

/// A class, field, method or code attribute; the kind says which subclass this is.
class Attribute {
public:
    static constexpr uint8_t kUnknown = 0;
    static constexpr uint8_t kSourceFile = 1;
    static constexpr uint8_t kConstantValue = 2;
    static constexpr uint8_t kCode = 3;
    static constexpr uint8_t kExceptions = 4;
    static constexpr uint8_t kLocalVariableTable = 6;
    static constexpr uint8_t kInnerClasses = 7;
    static constexpr uint8_t kSynthetic = 8;
    static constexpr uint8_t kDeprecated = 9;
    static constexpr uint8_t kSignature = 11;
    static constexpr uint8_t kEnclosingMethod = 13;
    static constexpr uint8_t kLineNumberTable = 14;
    static constexpr uint8_t kRuntimeVisibleAnnotations = 15;
    static constexpr uint8_t kRuntimeInvisibleAnnotations = 16;
    static constexpr uint8_t kRuntimeVisibleParameterAnnotations = 17;
    static constexpr uint8_t kRuntimeInvisibleParameterAnnotations = 18;
    static constexpr uint8_t kAnnotationDefault = 19;
    static constexpr uint8_t kBootstrapMethods = 20;
    static constexpr uint8_t kLocalVariableTypeTable = 21;
    static constexpr uint8_t kRecord = 22;
    static constexpr uint8_t kPermittedSubclasses = 23;

    Attribute(uint8_t kind, uint32_t nameIndex) : kind(kind), nameIndex(nameIndex) {}
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;
    virtual ~Attribute() = default;

    uint8_t kind;       ///< One of the k* values above
    uint32_t nameIndex; ///< ConstantUtf8 of the attribute's name
};

/// An attribute the decompiler does not use; its bytes were skipped.
class UnknowAttribute : public Attribute {
public:
    explicit UnknowAttribute(uint32_t nameIndex) : Attribute(kUnknown, nameIndex) {}
};

/// An attribute whose body could not be read (annotations nested too deep, a bad tag); its
/// bytes were skipped and the reason is kept for the writer to show.
class AttributeUnreadable : public Attribute {
public:
    AttributeUnreadable(uint32_t nameIndex, const wxString& reason)
        : Attribute(kUnknown, nameIndex), reason(reason) {}

    wxString reason; ///< Why the body could not be read
};

class AttributeSourceFile : public Attribute {
public:
    AttributeSourceFile(uint32_t nameIndex, uint32_t sourceFileIndex)
        : Attribute(kSourceFile, nameIndex), sourceFileIndex(sourceFileIndex) {}
    uint32_t sourceFileIndex; ///< ConstantUtf8 of the file name
};

class AttributeConstantValue : public Attribute {
public:
    AttributeConstantValue(uint32_t nameIndex, uint32_t constantValueIndex)
        : Attribute(kConstantValue, nameIndex), constantValueIndex(constantValueIndex) {}
    uint32_t constantValueIndex; ///< A ConstantValue entry
};

/// A method's byte code with its exception table and its own attributes.
class AttributeCode : public Attribute {
public:
    /// The byte code, code length bytes.
    class Code : public Array<unsigned char> {};

    explicit AttributeCode(uint32_t nameIndex) : Attribute(kCode, nameIndex) {}

    uint16_t maxStack = 0;
    uint16_t maxLocals = 0;
    Code code;
    PtrArray<CodeException> exceptionTable; ///< In file order, the order handlers nest in
    PtrArray<Attribute> attributes;         ///< LineNumberTable, LocalVariableTable, ...
};

class AttributeExceptions : public Attribute {
public:
    explicit AttributeExceptions(uint32_t nameIndex) : Attribute(kExceptions, nameIndex) {}
    Array<uint32_t> exceptionIndexTable; ///< ConstantClass indices of the declared exceptions
};

class AttributeLocalVariableTable : public Attribute {
public:
    explicit AttributeLocalVariableTable(uint32_t nameIndex) : Attribute(kLocalVariableTable, nameIndex) {}
    /// kind kLocalVariableTypeTable: the rows' signatureIndex is the generic type signature.
    AttributeLocalVariableTable(uint8_t kind, uint32_t nameIndex) : Attribute(kind, nameIndex) {}
    PtrArray<LocalVariable> localVariableTable;
};

class AttributeInnerClasses : public Attribute {
public:
    explicit AttributeInnerClasses(uint32_t nameIndex) : Attribute(kInnerClasses, nameIndex) {}
    PtrArray<Classes> classes;
};

class AttributeSynthetic : public Attribute {
public:
    explicit AttributeSynthetic(uint32_t nameIndex) : Attribute(kSynthetic, nameIndex) {}
};

class AttributeDeprecated : public Attribute {
public:
    explicit AttributeDeprecated(uint32_t nameIndex) : Attribute(kDeprecated, nameIndex) {}
};

class AttributeSignature : public Attribute {
public:
    AttributeSignature(uint32_t nameIndex, uint32_t signatureIndex)
        : Attribute(kSignature, nameIndex), signatureIndex(signatureIndex) {}
    uint32_t signatureIndex; ///< ConstantUtf8 of the generic signature
};

/// The method or initialiser a local or anonymous class is declared in.
class AttributeEnclosingMethod : public Attribute {
public:
    AttributeEnclosingMethod(uint32_t nameIndex, uint32_t classIndex, uint32_t methodIndex)
        : Attribute(kEnclosingMethod, nameIndex), classIndex(classIndex), methodIndex(methodIndex) {}
    uint32_t classIndex;  ///< ConstantClass of the enclosing class
    uint32_t methodIndex; ///< ConstantNameAndType of the method, 0 outside a method
};

/// The "LineNumberTable" attribute.
class AttributeNumberTable : public Attribute {
public:
    explicit AttributeNumberTable(uint32_t nameIndex) : Attribute(kLineNumberTable, nameIndex) {}
    PtrArray<LineNumber> lineNumberTable; ///< In file order, not sorted
};

/// Common base of the visible and invisible annotation attributes.
class AttributeAnnotations : public Attribute {
public:
    using Attribute::Attribute;
    PtrArray<Annotation> annotations;
};

class AttributeRuntimeVisibleAnnotations : public AttributeAnnotations {
public:
    explicit AttributeRuntimeVisibleAnnotations(uint32_t nameIndex)
        : AttributeAnnotations(kRuntimeVisibleAnnotations, nameIndex) {}
};

class AttributeRuntimeInvisibleAnnotations : public AttributeAnnotations {
public:
    explicit AttributeRuntimeInvisibleAnnotations(uint32_t nameIndex)
        : AttributeAnnotations(kRuntimeInvisibleAnnotations, nameIndex) {}
};

/// Common base of the visible and invisible parameter annotation attributes.
class AttributeParameterAnnotations : public Attribute {
public:
    using Attribute::Attribute;
    PtrArray<ParameterAnnotations> parameterAnnotations; ///< One per parameter
};

class AttributeRuntimeVisibleParameterAnnotations : public AttributeParameterAnnotations {
public:
    explicit AttributeRuntimeVisibleParameterAnnotations(uint32_t nameIndex)
        : AttributeParameterAnnotations(kRuntimeVisibleParameterAnnotations, nameIndex) {}
};

class AttributeRuntimeInvisibleParameterAnnotations : public AttributeParameterAnnotations {
public:
    explicit AttributeRuntimeInvisibleParameterAnnotations(uint32_t nameIndex)
        : AttributeParameterAnnotations(kRuntimeInvisibleParameterAnnotations, nameIndex) {}
};

/// The default value of an annotation interface's element.
class AttributeAnnotationDefault : public Attribute {
public:
    AttributeAnnotationDefault(uint32_t nameIndex, ElementValue* defaultValue = nullptr)
        : Attribute(kAnnotationDefault, nameIndex), defaultValue(defaultValue) {}
    ~AttributeAnnotationDefault() override { delete defaultValue; }
    ElementValue* defaultValue; ///< Owned
};

/// One row of the BootstrapMethods attribute: the bootstrap method and its static arguments.
struct BootstrapMethod {
    uint32_t methodHandleIndex = 0; ///< ConstantMethodHandle of the bootstrap method
    Array<uint32_t> arguments;      ///< Loadable constants passed to it, in file order
};

/// The class attribute that invokedynamic and dynamic constants refer to by row.
class AttributeBootstrapMethods : public Attribute {
public:
    explicit AttributeBootstrapMethods(uint32_t nameIndex) : Attribute(kBootstrapMethods, nameIndex) {}
    PtrArray<BootstrapMethod> bootstrapMethods; ///< Rows in file order, owned
};
