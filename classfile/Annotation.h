// Annotations and their element values, as stored in the annotation attributes.
#pragma once

#include "util/Array.h"

#include <cstdint>

class ElementValue;

/// One element name and its value.
class ElementValuePair {
public:
    ElementValuePair(uint32_t elementNameIndex = 0, ElementValue* value = nullptr)
        : elementNameIndex(elementNameIndex), value(value) {}
    ElementValuePair(const ElementValuePair&) = delete;
    ElementValuePair& operator=(const ElementValuePair&) = delete;
    virtual ~ElementValuePair();

    uint32_t elementNameIndex; ///< ConstantUtf8 of the element's name
    ElementValue* value;       ///< Owned
};

/// One annotation: its type and its explicitly given elements.
class Annotation {
public:
    explicit Annotation(uint32_t typeIndex = 0) : typeIndex(typeIndex) {}
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;
    virtual ~Annotation() = default;

    uint32_t typeIndex;                           ///< ConstantUtf8 with a field descriptor
    PtrArray<ElementValuePair> elementValuePairs; ///< In file order
};

/// The annotations of one method parameter.
class ParameterAnnotations {
public:
    ParameterAnnotations() = default;
    ParameterAnnotations(const ParameterAnnotations&) = delete;
    ParameterAnnotations& operator=(const ParameterAnnotations&) = delete;
    virtual ~ParameterAnnotations() = default;

    PtrArray<Annotation> annotations;
};

/// An annotation element's value; the kind says which subclass this is.
class ElementValue {
public:
    static constexpr uint8_t kPrimitiveType = 1;   ///< Tags B C D F I J S Z s
    static constexpr uint8_t kEnumConstValue = 2;  ///< Tag e
    static constexpr uint8_t kClassInfo = 3;       ///< Tag c
    static constexpr uint8_t kAnnotationValue = 4; ///< Tag @
    static constexpr uint8_t kArrayValue = 5;      ///< Tag [

    explicit ElementValue(uint8_t kind) : kind(kind) {}
    ElementValue(const ElementValue&) = delete;
    ElementValue& operator=(const ElementValue&) = delete;
    virtual ~ElementValue() = default;

    uint8_t kind;
};

/// A primitive or string constant.
class ElementValuePrimitiveType : public ElementValue {
public:
    ElementValuePrimitiveType(uint8_t type = 0, uint32_t constValueIndex = 0)
        : ElementValue(kPrimitiveType), type(type), constValueIndex(constValueIndex) {}
    uint8_t type;             ///< The tag character: B C D F I J S Z, or s for a string
    uint32_t constValueIndex; ///< ConstantInteger/Float/Long/Double, or ConstantUtf8 for s
};

/// An enum constant.
class ElementValueEnumConstValue : public ElementValue {
public:
    ElementValueEnumConstValue(uint32_t typeNameIndex = 0, uint32_t constNameIndex = 0)
        : ElementValue(kEnumConstValue), typeNameIndex(typeNameIndex), constNameIndex(constNameIndex) {}
    uint32_t typeNameIndex;  ///< ConstantUtf8 with the enum's field descriptor
    uint32_t constNameIndex; ///< ConstantUtf8 with the constant's simple name
};

/// A class literal.
class ElementValueClassInfo : public ElementValue {
public:
    explicit ElementValueClassInfo(uint32_t classInfoIndex = 0)
        : ElementValue(kClassInfo), classInfoIndex(classInfoIndex) {}
    uint32_t classInfoIndex; ///< ConstantUtf8 with a return descriptor ("V" for void.class)
};

/// A nested annotation.
class ElementValueAnnotationValue : public ElementValue {
public:
    explicit ElementValueAnnotationValue(Annotation* annotationValue = nullptr)
        : ElementValue(kAnnotationValue), annotationValue(annotationValue) {}
    ~ElementValueAnnotationValue() override { delete annotationValue; }
    Annotation* annotationValue; ///< Owned
};

/// An array of element values.
class ElementValueArrayValue : public ElementValue {
public:
    ElementValueArrayValue() : ElementValue(kArrayValue) {}
    PtrArray<ElementValue> values; ///< In file order
};

inline ElementValuePair::~ElementValuePair() {
    delete value;
}
