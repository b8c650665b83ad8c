// A method of a class file, with shortcuts to the attributes the decompiler reads.
#pragma once

#include "classfile/Instruction.h"
#include "classfile/LocalVariables.h"
#include "classfile/Annotation.h"
#include "classfile/Attribute.h"
#include "classfile/FieldOrMethod.h"
#include "util/Array.h"
#include "util/Failure.h"

#include <cstdint>

/// How far the analysis has taken a method's body.
enum class BodyForm : uint8_t {
    kByteCode,   ///< Only the code attribute: no instruction list yet
    kFlat,       ///< A flat list of instruction trees in code order, jumps still branches
    kStructured, ///< Java statements: loops, ifs, switches, try blocks, labelled jumps
};

/// A method. The pointers below point into the method's own attributes (not owned); the
/// reader sets them once the attributes are read (SetAttributePointers).
class Method : public FieldOrMethod {
public:
    using FieldOrMethod::FieldOrMethod;

    /// Points the shortcuts at the last attribute of each kind.
    void SetAttributePointers();

    uint8_t failed = 0;                                ///< The analysis of this method raised an exception
    Failure failure;                                   ///< Why failed is set: the pass and its message
    BodyForm form = BodyForm::kByteCode;               ///< What the passes run so far left in instructions
    Array<uint32_t>* exceptions = nullptr;             ///< Declared exceptions, or null
    AttributeCode::Code* code = nullptr;               ///< Byte code, or null without a Code attribute
    PtrArray<LineNumber>* lineNumbers = nullptr;       ///< LineNumberTable rows of the code, or null
    PtrArray<CodeException>* exceptionTable = nullptr; ///< Exception table of the code, or null
    PtrArray<ParameterAnnotations>* invisibleParameterAnnotations = nullptr;
    PtrArray<ParameterAnnotations>* visibleParameterAnnotations = nullptr;
    PtrList<Instruction> instructions; ///< The method's statement trees built by the analysis, owned
    LocalVariables localVariables;     ///< Variables of the method, filled by the reader and the analysis

    /// The source line of the code's last instruction (the closing brace where javac puts
    /// the implicit return), or 0 without code or line numbers.
    uint16_t LineAtEnd() const;

    /// The Code attribute itself (last occurrence), or null.
    AttributeCode* GetCodeAttribute() const {
        return static_cast<AttributeCode*>(FindAttribute(Attribute::kCode));
    }
};
