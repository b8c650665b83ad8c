// Helpers for the analysis tests: a class model with a hand-assembled method, and the
// name of the exception a call raises.
#pragma once

#include "classfile/Instruction.h"
#include "analysis/InstructionListBuilder.h"
#include "analysis/LocalVariableAnalysis.h"
#include "analysis/VariableNameGenerator.h"
#include "classfile/ClassFile.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace analysis_testing {

using testing_support::Utf8;

/// A class "test/Sample" whose pool and methods a test fills by hand.
struct SyntheticClass {
    ClassFile classFile;

    // The null constant must be the first one added, before any of the calls to Class below. They
    // append to the same pool, and the class file format numbers its entries from 1, so slot 0 has
    // to be taken by then.
    SyntheticClass() {
        ConstantPool& pool = classFile.constantPool;
        pool.AddConstant(nullptr);
        classFile.thisClassName = wxS("test/Sample");
        classFile.thisClassSignature = wxS("Ltest/Sample;");
        classFile.packageName = wxS("test");
        classFile.thisClass = Class("test/Sample");
        classFile.superClass = Class("java/lang/Object");
        classFile.superClassName = wxS("java/lang/Object");
    }

    ConstantPool& Pool() { return classFile.constantPool; }
    uint32_t Utf8(const char* text) { return Pool().FindOrAddUtf8(wxString::FromUTF8(text)); }
    uint32_t Class(const char* name) { return Pool().FindOrAddClass(Utf8(name)); }
    // Appends a new entry on each call, even for a pair added before, and returns its index. Tests
    // should keep that index and not expect two calls to give the same one.
    uint32_t NameAndType(const char* name, const char* descriptor) {
        return Pool().AddConstant(new ConstantNameAndType(Utf8(name), Utf8(descriptor)));
    }
    uint32_t Methodref(const char* owner, const char* name, const char* descriptor) {
        // Fetched in a statement of its own so that the class entry comes before the name and
        // type. C++ leaves the order in which arguments are evaluated open, and the indices could
        // otherwise differ between compilers.
        uint32_t owningClass = Class(owner);
        return Pool().AddConstant(new ConstantMethodref(owningClass, NameAndType(name, descriptor)));
    }
    uint32_t Fieldref(const char* owner, const char* name, const char* descriptor) {
        uint32_t owningClass = Class(owner);
        return Pool().AddConstant(new ConstantFieldref(owningClass, NameAndType(name, descriptor)));
    }
    uint32_t Integer(int32_t value) { return Pool().AddConstant(new ConstantInteger(value)); }
    uint32_t Float(float value) { return Pool().AddConstant(new ConstantFloat(value)); }
    uint32_t Long(int64_t value) {
        uint32_t index = Pool().AddConstant(new ConstantLong(value));
        // A long takes two pool indices in the class file format, and the null fills the second. A
        // long added at index 12 thus leaves 13 unusable and the next constant gets 14. The index
        // returned is that of the value, not of the filler.
        Pool().AddConstant(nullptr);
        return index;
    }
    uint32_t Double(double value) {
        uint32_t index = Pool().AddConstant(new ConstantDouble(value));
        // Doubles take two indices just as longs do.
        Pool().AddConstant(nullptr);
        return index;
    }
    uint32_t String(const char* text) { return Pool().AddConstant(new ConstantString(Utf8(text))); }

    /// A method with the given code; exception rows are {start, end, handler, catch type}
    /// and line rows {start pc, line}.
    Method* AddMethod(uint16_t flags, const char* name, const char* descriptor, std::vector<uint8_t> code,
                      std::vector<CodeException> handlers = {}, std::vector<LineNumber> lines = {}) {
        // Looking up the name and the descriptor may add them to the pool, as does "Code" below,
        // so indices taken by a test before this call stay valid but later ones depend on it.
        auto* method = new Method(flags, Utf8(name), Utf8(descriptor));
        auto* codeAttribute = new AttributeCode(Utf8("Code"));
        codeAttribute->code.SetSize(uint32_t(code.size()));
        for (size_t i = 0; i < code.size(); ++i)
            codeAttribute->code[uint32_t(i)] = code[i];
        // The rows are copied to the heap one by one, in the order given. That order matters,
        // since the JVM takes the first row that covers the pc and matches the type.
        codeAttribute->exceptionTable.SetSize(uint32_t(handlers.size()));
        for (size_t i = 0; i < handlers.size(); ++i)
            codeAttribute->exceptionTable[uint32_t(i)] = new CodeException(handlers[i]);
        // With no line rows the Code attribute gets no line table at all, rather than an empty
        // one, so a test can also model code built without line numbers.
        if (!lines.empty()) {
            auto* table = new AttributeNumberTable(Utf8("LineNumberTable"));
            table->lineNumberTable.SetSize(uint32_t(lines.size()));
            for (size_t i = 0; i < lines.size(); ++i)
                table->lineNumberTable[uint32_t(i)] = new LineNumber(lines[i]);
            codeAttribute->attributes.SetSize(1);
            codeAttribute->attributes[0] = table;
        }
        method->attributes.SetSize(1);
        method->attributes[0] = codeAttribute;
        // Comes after both attribute lists are filled, since it works from what the method holds
        // at that moment.
        method->SetAttributePointers();
        // The old count is the index of the new slot: the first method goes to 0, the second to 1.
        // The list and the caller hold the same Method pointer.
        uint32_t count = classFile.methods.GetSize();
        classFile.methods.SetSize(count + 1);
        classFile.methods[count] = method;
        return method;
    }
};

/// The class name of the program exception f raises ("" when none), its message in message.
inline std::string Raised(const std::function<void()>& f, std::string* message = nullptr) {
    // The program throws its exceptions as pointers, so the handler catches Exception* and has to
    // free the object. Anything thrown that is not such a pointer passes through to the caller.
    try {
        f();
    } catch (Exception* e) {
        // Frees the exception on whichever return is taken below. The message is copied out first,
        // because its source dies with the object.
        std::unique_ptr<Exception> owned(e);
        if (message != nullptr)
            *message = Utf8(e->GetMessage());
        // The casts are tried from top to bottom and the first match gives the name. A type
        // without a branch here is reported as plain "Exception", so a test for a new type needs a
        // new branch.
        if (dynamic_cast<OutOfBoundException*>(e))
            return "OutOfBoundException";
        if (dynamic_cast<EmptyStackException*>(e))
            return "EmptyStackException";
        if (dynamic_cast<UnexpectedInstructionException*>(e))
            return "UnexpectedInstructionException";
        if (dynamic_cast<DeserializationException*>(e))
            return "DeserializationException";
        if (dynamic_cast<SignatureFormatException*>(e))
            return "SignatureFormatException";
        if (dynamic_cast<InternalError*>(e))
            return "InternalError";
        return "Exception";
    }
    // Reached only when f returned normally; message then keeps whatever the caller had in it.
    return "";
}

/// Opcodes of a statement list, for compact expectations.
inline std::vector<int> Opcodes(const PtrList<Instruction>& statements) {
    // Takes one opcode per entry of the list, in order, and does not descend into operands: a
    // store of a sum gives the store's opcode alone.
    std::vector<int> result;
    for (Instruction* statement : statements)
        result.push_back(statement->opcode);
    return result;
}

} // namespace analysis_testing
