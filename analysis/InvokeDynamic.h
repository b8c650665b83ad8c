// The invokedynamic node: a call site with its bootstrap method, its static arguments and the
// operands popped for its descriptor, classified by what the Java source behind it was.
#pragma once

#include "classfile/Instruction.h"
#include "util/Array.h"
#include "util/List.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

class ClassFile;
class ConstantPool;

/// One invokedynamic instruction.
///
/// The builder resolves the call site once (Resolve), so the writer only reads fields:
/// string concatenation (StringConcatFactory) prints as a `+` chain, a lambda factory
/// (LambdaMetafactory) as a method reference or a lambda, any other bootstrap as a call of
/// the bootstrap with the operands.
class InvokeDynamic : public IndexInstruction {
public:
    enum Kind : uint8_t {
        kOtherCallSite, ///< A bootstrap the decompiler has no Java form for
        kConcat,        ///< makeConcatWithConstants; recipe and constants in the static arguments
        kConcatPlain,   ///< makeConcat: the operands joined, no recipe
        kLambda,        ///< metafactory or altMetafactory with an implementation handle
    };

    /// index is the ConstantInvokeDynamic of the call site.
    InvokeDynamic(uint16_t lineNumber, int32_t offset, int32_t index)
        : IndexInstruction(kInvokedynamic, lineNumber, offset, index) {}
    ~InvokeDynamic() override { DeleteOperands(); }

    /// Reads the call site from the pool and the BootstrapMethods attribute. Raises
    /// DeserializationException for an index, a handle or a descriptor that is not what the
    /// class file format requires, and OutOfBoundException for a row past the attribute.
    void Resolve(ClassFile& classFile);

    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override {
        return returnSignature;
    }
    uint8_t GetPriority() override {
        return (kind == kConcat || kind == kConcatPlain) ? uint8_t(kPriorityAdditive)
                                                         : uint8_t(kPriorityPrimary);
    }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        for (Instruction*& arg : args)
            slots.Add(&arg);
    }

    /// "tmp = obj; Objects.requireNonNull(tmp); indy(tmp, ...)" => "indy(obj, ...)" (also with
    /// tmp.getClass() as the check): javac's null check of a bound method reference's
    /// receiver, which the method reference itself implies. statements ends with the two
    /// statements to fold; typed loses every node that is deleted.
    void FoldReceiverNullCheck(ConstantPool& pool, PtrList<Instruction>& statements,
                               List<Instruction*>& typed);

    PtrList<Instruction> args;         ///< Operands in source order, owned
    Kind kind = kOtherCallSite;        ///< What the call site stands for
    uint32_t bootstrapHandleIndex = 0; ///< ConstantMethodHandle of the bootstrap method
    Array<uint32_t> staticArguments;   ///< Constant indexes given to the bootstrap, in file order
    wxString name;                     ///< Name of the call site (the functional method for lambdas)
    wxString descriptor;               ///< Method descriptor of the call site
    wxArrayString parameterSignatures; ///< One descriptor per operand
    wxString returnSignature;          ///< The descriptor after ")"
    wxString bootstrapClassName;       ///< Internal name of the bootstrap method's class
    wxString bootstrapName;            ///< Name of the bootstrap method
};
