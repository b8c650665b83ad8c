// The instruction tree: one node class per kind of bytecode instruction and per Java-level
// construct the analysis rebuilds. Nodes own their operand nodes.
#pragma once

#include "classfile/Opcodes.h"
#include "util/Array.h"
#include "util/DepthLimits.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

class ConstantPool;
class LocalVariables;
struct LocalVariable;
class Instruction;

/// A statement list nested directly in a statement node, with the part of the statement it is.
struct NestedList {
    enum Part : uint8_t {
        kBody,    ///< a loop, if, block, synchronized or try body
        kElse,    ///< the else branch of an if
        kCase,    ///< the statements of one case (or the default) of a switch
        kCatch,   ///< the handler of one catch clause
        kFinally, ///< the finally block of a try (also when empty)
    };
    PtrList<Instruction>* list; ///< Owned by the statement
    Part part;
};

/// A node of an instruction tree.
///
/// Ownership: a node owns the operand nodes it points to and deletes them with itself.
/// Deletion is iterative (see DeleteOperands), so a tree of any depth can be destroyed.
/// Every class with owning operand fields lists them in CollectOperandSlots and calls
/// DeleteOperands from its destructor.
class Instruction {
public:
    Instruction(uint16_t opcode, uint16_t lineNumber, int32_t offset)
        : opcode(opcode), lineNumber(lineNumber), offset(offset), genericCast(0), genericCastOfOperand(0) {}
    Instruction(const Instruction&) = delete;
    Instruction& operator=(const Instruction&) = delete;
    virtual ~Instruction() = default;

    /// JVM descriptor of the value the node produces; empty when it produces none or its type
    /// is unknown. Either argument may be null; a node that needs it then answers empty.
    /// depth is the nesting level of the query (callers leave it 0).
    virtual wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                          int depth = 0);

    /// Java precedence of the node, smaller binding tighter; 0 for primaries.
    virtual uint8_t GetPriority() { return kPriorityPrimary; }

    /// Appends the addresses of the node's owning operand fields (null ones included) in
    /// field order, so that passes can read and replace operands generically.
    virtual void CollectOperandSlots(List<Instruction**>& slots) { (void)slots; }

    /// Appends the statement lists nested directly in the statement, in source order: a body,
    /// an else branch, each case, each catch, a finally block. Expressions and the simple
    /// statements have none; a label holds a statement, not a list, and reports none either.
    /// Every walk over nested statements goes through this, so a new statement kind with
    /// lists is added here and nowhere else.
    virtual void CollectStatementLists(List<NestedList>& lists) { (void)lists; }

    uint16_t opcode;     ///< JVM opcode (0-255) or pseudo-opcode (256 and above)
    uint16_t lineNumber; ///< Source line at the node's first byte, 0 without a line table
    int32_t offset;      ///< Byte offset of the instruction the node stands for
    /// Type letter ('J', 'F' or 'D') a widening instruction (i2l, i2f, i2d, l2f, l2d, f2d)
    /// converted the node's value to, 0 when none did. The conversions leave no node: where
    /// the context does not widen the value by itself, the writer prints the cast.
    char widenedTo = 0;
    /// The value is an int the byte code passes where Java has a boolean (append(boolean) of
    /// c ? 1 : 0, of a & b): the writer prints it as a boolean expression.
    bool asBoolean = false;
    /// The generic cast the writer prints the value with where it is stored, returned or
    /// passed: 1 + an index into the owning class's genericCastTypes, 0 for none; set by the
    /// generic-casts pass before writing. With genericCastOfOperand the node is a checkcast
    /// written as the cast to the generic type instead. Both fit in what the fields above
    /// leave of the node's last word, where the derived nodes' first field would go.
    uint16_t genericCast : 15;
    uint16_t genericCastOfOperand : 1;
    /// The most casts of distinct types the pass gives one class's code.
    static constexpr uint32_t kMaxGenericCastTypes = 0x7FFF;

protected:
    /// Deletes the operands without recursion: the trees below are taken apart level by level
    /// through a work list, so only one destructor frame is ever active per node.
    void DeleteOperands();
};

// ---------------------------------------------------------------------------------------
// Intermediate bases

/// A node with a constant-pool index or a local-variable slot.
class IndexInstruction : public Instruction {
public:
    IndexInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index)
        : Instruction(opcode, lineNumber, offset), index(index) {}
    int32_t index; ///< Constant-pool index or local-variable slot
};

/// A node with an int constant operand.
class ConstInstruction : public Instruction {
public:
    ConstInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t value)
        : Instruction(opcode, lineNumber, offset), value(value) {}
    int32_t value;
};

/// A conditional branch.
class BranchInstruction : public Instruction {
public:
    BranchInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, uint8_t cmp, int32_t branch)
        : Instruction(opcode, lineNumber, offset), cmp(cmp), branch(branch) {}
    uint8_t GetPriority() override {
        return (cmp == kCmpEqual || cmp == kCmpNotEqual) ? kPriorityEquality : kPriorityRelational;
    }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return wxS("Z"); }
    uint8_t cmp;    ///< Comparison code
    int32_t branch; ///< Displacement of the target relative to offset
};

/// A node that works on an array.
class ArrayInstruction : public Instruction {
public:
    ArrayInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* arrayref)
        : Instruction(opcode, lineNumber, offset), arrayref(arrayref) {}
    ~ArrayInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&arrayref); }
    Instruction* arrayref; ///< The array, owned
};

/// Common base of ldc, ldc_w and ldc2_w.
class LdcInstruction : public IndexInstruction {
public:
    using IndexInstruction::IndexInstruction;
};

class DupStore;

/// A read of a duplicated value; links to (does not own) its DupStore.
class DupLoad : public Instruction {
public:
    DupLoad(uint16_t lineNumber, int32_t offset, DupStore* dupStore)
        : Instruction(DUPLOAD, lineNumber, offset), dupStore(dupStore) {}
    ~DupLoad() override;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    DupStore* dupStore; ///< The store of the value, not owned; null once it is gone
};

// ---------------------------------------------------------------------------------------
// Constants

class AConstNull : public Instruction {
public:
    AConstNull(uint16_t lineNumber, int32_t offset) : Instruction(kAconstNull, lineNumber, offset) {}
};

/// An int constant. Its signature starts as a guess from the value ("X" could be boolean,
/// "Y" any int-like type but boolean) and is narrowed by the local-variable analysis.
class IConst : public ConstInstruction {
public:
    IConst(uint16_t lineNumber, int32_t offset, int32_t value, uint16_t opcode = ICONST)
        : ConstInstruction(opcode, lineNumber, offset, value), signature(InitialSignature(value)) {}
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return signature; }
    /// The signature guessed from an int constant's value alone.
    static wxString InitialSignature(int32_t value);
    wxString signature; ///< Current type guess, a descriptor or the pseudo types "X" and "Y"
};

class BIPush : public IConst {
public:
    BIPush(uint16_t lineNumber, int32_t offset, int32_t value) : IConst(lineNumber, offset, value, kBipush) {}
};

class SIPush : public IConst {
public:
    SIPush(uint16_t lineNumber, int32_t offset, int32_t value) : IConst(lineNumber, offset, value, kSipush) {}
};

class LConst : public ConstInstruction {
public:
    LConst(uint16_t lineNumber, int32_t offset, int32_t value)
        : ConstInstruction(LCONST, lineNumber, offset, value) {}
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return wxS("J"); }
};

class FConst : public ConstInstruction {
public:
    FConst(uint16_t lineNumber, int32_t offset, int32_t value)
        : ConstInstruction(FCONST, lineNumber, offset, value) {}
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return wxS("F"); }
};

class DConst : public ConstInstruction {
public:
    DConst(uint16_t lineNumber, int32_t offset, int32_t value)
        : ConstInstruction(DCONST, lineNumber, offset, value) {}
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return wxS("D"); }
};

/// ldc and ldc_w.
class Ldc : public LdcInstruction {
public:
    Ldc(uint16_t lineNumber, int32_t offset, int32_t index)
        : LdcInstruction(kLdc, lineNumber, offset, index) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
};

class Ldc2W : public LdcInstruction {
public:
    Ldc2W(uint16_t lineNumber, int32_t offset, int32_t index)
        : LdcInstruction(kLdc2W, lineNumber, offset, index) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
};

// ---------------------------------------------------------------------------------------
// Local variables

/// lload, fload, dload (LOAD), and wide iload (opcode 21 with signature "I").
class LoadInstruction : public IndexInstruction {
public:
    LoadInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index,
                    const wxString& signature)
        : IndexInstruction(opcode, lineNumber, offset, index), signature(signature) {}
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return signature; }
    wxString signature; ///< Type of the loaded value
};

class ILoad : public LoadInstruction {
public:
    ILoad(uint16_t lineNumber, int32_t offset, int32_t index)
        : LoadInstruction(kIload, lineNumber, offset, index, wxString()) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int = 0) override;
};

class ALoad : public LoadInstruction {
public:
    ALoad(uint16_t lineNumber, int32_t offset, int32_t index)
        : LoadInstruction(kAload, lineNumber, offset, index, wxString()) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int = 0) override;
};

/// lstore, fstore, dstore (STORE), and wide istore (opcode 54 with signature "I").
class StoreInstruction : public IndexInstruction {
public:
    StoreInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index,
                     const wxString& signature, Instruction* valueref)
        : IndexInstruction(opcode, lineNumber, offset, index), signature(signature), valueref(valueref) {}
    ~StoreInstruction() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return signature; }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&valueref); }
    wxString signature;    ///< Type of the stored value
    Instruction* valueref; ///< The stored value, owned
};

class IStore : public StoreInstruction {
public:
    IStore(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* valueref)
        : StoreInstruction(kIstore, lineNumber, offset, index, wxString(), valueref) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
};

class AStore : public StoreInstruction {
public:
    AStore(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* valueref)
        : StoreInstruction(kAstore, lineNumber, offset, index, wxString(), valueref) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
};

/// iinc as a statement.
class IInc : public IndexInstruction {
public:
    IInc(uint16_t lineNumber, int32_t offset, int32_t index, int32_t count)
        : IndexInstruction(kIinc, lineNumber, offset, index), count(count) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables, int = 0) override;
    uint8_t GetPriority() override {
        return (count == 1 || count == -1) ? kPriorityUnary : kPriorityAssignment;
    }
    int32_t count; ///< Signed increment
};

/// ++i, --i, i += n used as a value (PREINC) and i++, i-- (POSTINC).
class IncInstruction : public Instruction {
public:
    IncInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* value, int32_t count)
        : Instruction(opcode, lineNumber, offset), value(value), count(count) {}
    ~IncInstruction() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override {
        return (count == 1 || count == -1) ? kPriorityUnary : kPriorityAssignment;
    }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&value); }
    Instruction* value; ///< The load of the variable (or field, or array element), owned
    int32_t count;      ///< Signed increment
};

// ---------------------------------------------------------------------------------------
// Arrays

/// iaload, laload, faload, daload, baload, caload, saload (ARRAYLOAD).
class ArrayLoadInstruction : public ArrayInstruction {
public:
    ArrayLoadInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, const wxString& signature,
                         Instruction* arrayref, Instruction* indexref)
        : ArrayInstruction(opcode, lineNumber, offset, arrayref), signature(signature), indexref(indexref) {}
    ~ArrayLoadInstruction() override { DeleteOperands(); }
    /// baload and bastore serve byte and boolean arrays alike: "B" is the element type only
    /// until the array's own type says boolean.
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override {
        ArrayInstruction::CollectOperandSlots(slots);
        slots.Add(&indexref);
    }
    wxString signature;    ///< Element type as the opcode gives it ("B" for byte and boolean)
    Instruction* indexref; ///< The index, owned
};

class AALoad : public ArrayLoadInstruction {
public:
    AALoad(uint16_t lineNumber, int32_t offset, Instruction* arrayref, Instruction* indexref)
        : ArrayLoadInstruction(ARRAYLOAD, lineNumber, offset, wxString(), arrayref, indexref) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
};

/// iastore ... sastore (ARRAYSTORE).
class ArrayStoreInstruction : public ArrayLoadInstruction {
public:
    ArrayStoreInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, const wxString& signature,
                          Instruction* arrayref, Instruction* indexref, Instruction* valueref)
        : ArrayLoadInstruction(opcode, lineNumber, offset, signature, arrayref, indexref),
          valueref(valueref) {}
    ~ArrayStoreInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        ArrayLoadInstruction::CollectOperandSlots(slots);
        slots.Add(&valueref);
    }
    Instruction* valueref; ///< The stored value, owned
};

class AAStore : public ArrayStoreInstruction {
public:
    AAStore(uint16_t lineNumber, int32_t offset, Instruction* arrayref, Instruction* indexref,
            Instruction* valueref)
        : ArrayStoreInstruction(kAastore, lineNumber, offset, wxString(), arrayref, indexref, valueref) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
};

class ArrayLength : public ArrayInstruction {
public:
    ArrayLength(uint16_t lineNumber, int32_t offset, Instruction* arrayref)
        : ArrayInstruction(kArraylength, lineNumber, offset, arrayref) {}
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return wxS("I"); }
};

/// newarray of a primitive element type.
class NewArray : public Instruction {
public:
    NewArray(uint16_t lineNumber, int32_t offset, uint8_t type, Instruction* dimension)
        : Instruction(kNewarray, lineNumber, offset), type(type), dimension(dimension) {}
    ~NewArray() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&dimension); }
    /// Descriptor letter of a JVM array type code (4-11), 0 for any other code.
    static wxChar ElementLetter(uint8_t type);
    uint8_t type;           ///< JVM array type code, 4 (boolean) to 11 (long)
    Instruction* dimension; ///< The length, owned
};

class ANewArray : public IndexInstruction {
public:
    ANewArray(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* dimension)
        : IndexInstruction(kAnewarray, lineNumber, offset, index), dimension(dimension) {}
    ~ANewArray() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&dimension); }
    Instruction* dimension; ///< The length, owned
};

class MultiANewArray : public IndexInstruction {
public:
    MultiANewArray(uint16_t lineNumber, int32_t offset, int32_t index, uint32_t dimensionCount)
        : IndexInstruction(kMultianewarray, lineNumber, offset, index), dimensions(dimensionCount) {}
    ~MultiANewArray() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override {
        for (Instruction*& dimension : dimensions)
            slots.Add(&dimension);
    }
    PtrArray<Instruction> dimensions; ///< Lengths, owned; element 0 is the last dimension
};

/// new T[] { ... }
class InitArrayInstruction : public Instruction {
public:
    InitArrayInstruction(uint16_t lineNumber, int32_t offset, Instruction* newArray)
        : Instruction(INITARRAY, lineNumber, offset), newArray(newArray) {}
    ~InitArrayInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        slots.Add(&newArray);
        for (Instruction*& value : values)
            slots.Add(&value);
    }
    Instruction* newArray;       ///< The array creation, owned
    PtrList<Instruction> values; ///< Element values in index order, owned
};

// ---------------------------------------------------------------------------------------
// Fields

class GetStatic : public IndexInstruction {
public:
    GetStatic(uint16_t lineNumber, int32_t offset, int32_t index, uint16_t opcode = kGetstatic)
        : IndexInstruction(opcode, lineNumber, offset, index) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
};

class PutStatic : public GetStatic {
public:
    PutStatic(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* valueref)
        : GetStatic(lineNumber, offset, index, kPutstatic), valueref(valueref) {}
    ~PutStatic() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&valueref); }
    Instruction* valueref; ///< The stored value, owned
};

class GetField : public IndexInstruction {
public:
    GetField(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* objectref,
             uint16_t opcode = kGetfield)
        : IndexInstruction(opcode, lineNumber, offset, index), objectref(objectref) {}
    ~GetField() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref; ///< The object, owned
};

class PutField : public GetField {
public:
    PutField(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* objectref,
             Instruction* valueref)
        : GetField(lineNumber, offset, index, objectref, kPutfield), valueref(valueref) {}
    ~PutField() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        GetField::CollectOperandSlots(slots);
        slots.Add(&valueref);
    }
    Instruction* valueref; ///< The stored value, owned
};

// ---------------------------------------------------------------------------------------
// Invocations and object creation

class InvokeInstruction : public IndexInstruction {
public:
    InvokeInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index)
        : IndexInstruction(opcode, lineNumber, offset, index) {}
    ~InvokeInstruction() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override {
        for (Instruction*& arg : args)
            slots.Add(&arg);
    }
    PtrList<Instruction> args; ///< Arguments in source order, owned
};

class Invokestatic : public InvokeInstruction {
public:
    Invokestatic(uint16_t lineNumber, int32_t offset, int32_t index)
        : InvokeInstruction(kInvokestatic, lineNumber, offset, index) {}
};

class InvokeNoStaticInstruction : public InvokeInstruction {
public:
    InvokeNoStaticInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index)
        : InvokeInstruction(opcode, lineNumber, offset, index) {}
    ~InvokeNoStaticInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        slots.Add(&objectref);
        InvokeInstruction::CollectOperandSlots(slots);
    }
    Instruction* objectref = nullptr; ///< The receiver, owned
};

class Invokevirtual : public InvokeNoStaticInstruction {
public:
    Invokevirtual(uint16_t lineNumber, int32_t offset, int32_t index)
        : InvokeNoStaticInstruction(kInvokevirtual, lineNumber, offset, index) {}
};

class Invokespecial : public InvokeNoStaticInstruction {
public:
    Invokespecial(uint16_t lineNumber, int32_t offset, int32_t index)
        : InvokeNoStaticInstruction(kInvokespecial, lineNumber, offset, index) {}
};

class Invokeinterface : public InvokeNoStaticInstruction {
public:
    Invokeinterface(uint16_t lineNumber, int32_t offset, int32_t index)
        : InvokeNoStaticInstruction(kInvokeinterface, lineNumber, offset, index) {}
};

class New : public IndexInstruction {
public:
    New(uint16_t lineNumber, int32_t offset, int32_t index)
        : IndexInstruction(kNew, lineNumber, offset, index) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
};

/// new T(args): a creation joined with its constructor call.
class InvokeNew : public Instruction {
public:
    InvokeNew(uint16_t lineNumber, int32_t offset, int32_t classIndex, int32_t methodIndex)
        : Instruction(INVOKENEW, lineNumber, offset), classIndex(classIndex), methodIndex(methodIndex) {}
    ~InvokeNew() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        for (Instruction*& arg : args)
            slots.Add(&arg);
    }
    int32_t classIndex;        ///< ConstantClass of the created type
    int32_t methodIndex;       ///< Method reference of the constructor
    PtrList<Instruction> args; ///< Arguments in source order, owned
};

class CheckCast : public IndexInstruction {
public:
    CheckCast(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* objectref)
        : IndexInstruction(kCheckcast, lineNumber, offset, index), objectref(objectref) {}
    ~CheckCast() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
    uint8_t GetPriority() override { return kPriorityUnary; }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref; ///< The cast value, owned
};

class InstanceOf : public IndexInstruction {
public:
    InstanceOf(uint16_t lineNumber, int32_t offset, int32_t index, Instruction* objectref)
        : IndexInstruction(kInstanceof, lineNumber, offset, index), objectref(objectref) {}
    ~InstanceOf() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return wxS("Z"); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref; ///< The tested value, owned
    /// A pattern's variable (o instanceof T t): its slot and an offset inside its range, or
    /// -1 for a plain type test.
    int32_t bindingSlot = -1;
    int32_t bindingOffset = -1;
};

// ---------------------------------------------------------------------------------------
// Branches

/// ifeq ... ifle (IF) and ifnull, ifnonnull (IFXNULL).
class IfInstruction : public BranchInstruction {
public:
    IfInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, uint8_t cmp, int32_t branch,
                  Instruction* value)
        : BranchInstruction(opcode, lineNumber, offset, cmp, branch), value(value) {}
    ~IfInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&value); }
    Instruction* value; ///< The tested value, owned
};

/// if_icmpXX and if_acmpXX (IFCMP).
class IfCmp : public BranchInstruction {
public:
    IfCmp(uint16_t lineNumber, int32_t offset, uint8_t cmp, int32_t branch, Instruction* value1,
          Instruction* value2)
        : BranchInstruction(IFCMP, lineNumber, offset, cmp, branch), value1(value1), value2(value2) {}
    ~IfCmp() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        slots.Add(&value1);
        slots.Add(&value2);
    }
    Instruction* value1; ///< Left operand, owned
    Instruction* value2; ///< Right operand, owned
    /// For a float or double comparison (fcmpl/fcmpg and a branch): whether the branch is taken
    /// when an operand is NaN. Java's <, <=, > and >= are false then, so a comparison taken on
    /// NaN reads !(a < b) where its operator alone would read a >= b. Inverting toggles it.
    bool takenOnNaN = false;
    bool floating = false; ///< Compares float or double values
};

class Goto : public Instruction {
public:
    Goto(uint16_t lineNumber, int32_t offset, int32_t branch)
        : Instruction(kGoto, lineNumber, offset), branch(branch) {}
    int32_t branch; ///< Displacement of the target relative to offset
};

class Jsr : public Instruction {
public:
    Jsr(uint16_t lineNumber, int32_t offset, int32_t branch)
        : Instruction(kJsr, lineNumber, offset), branch(branch) {}
    int32_t branch; ///< Displacement of the subroutine relative to offset
};

class Ret : public IndexInstruction {
public:
    Ret(uint16_t lineNumber, int32_t offset, int32_t index)
        : IndexInstruction(kRet, lineNumber, offset, index) {}
};

class TableSwitch : public Instruction {
public:
    TableSwitch(uint16_t lineNumber, int32_t offset) : Instruction(kTableswitch, lineNumber, offset) {}
    ~TableSwitch() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&key); }
    int32_t defaultOffset = 0;  ///< Displacement of the default case
    int32_t low = 0;            ///< Smallest key
    int32_t high = 0;           ///< Largest key
    Array<int32_t> offsets;     ///< Displacements of the keys low..high
    Instruction* key = nullptr; ///< The switched value, owned
};

class LookupSwitch : public Instruction {
public:
    LookupSwitch(uint16_t lineNumber, int32_t offset) : Instruction(kLookupswitch, lineNumber, offset) {}
    ~LookupSwitch() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&key); }
    int32_t defaultOffset = 0;  ///< Displacement of the default case
    Array<int32_t> keys;        ///< Case keys
    Array<int32_t> offsets;     ///< Displacements, one per key
    Instruction* key = nullptr; ///< The switched value, owned
};

// ---------------------------------------------------------------------------------------
// Returns, throws, monitors, discarded values

/// ireturn ... areturn (XRETURN).
class ReturnInstruction : public Instruction {
public:
    ReturnInstruction(uint16_t lineNumber, int32_t offset, Instruction* valueref)
        : Instruction(XRETURN, lineNumber, offset), valueref(valueref) {}
    ~ReturnInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&valueref); }
    Instruction* valueref; ///< The returned value, owned
};

class Return : public Instruction {
public:
    Return(uint16_t lineNumber, int32_t offset) : Instruction(kReturn, lineNumber, offset) {}
};

class AThrow : public Instruction {
public:
    AThrow(uint16_t lineNumber, int32_t offset, Instruction* value)
        : Instruction(kAthrow, lineNumber, offset), value(value) {}
    ~AThrow() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&value); }
    Instruction* value; ///< The thrown value, owned
};

/// monitorenter (194) and monitorexit (195).
class MonitorInstruction : public Instruction {
public:
    MonitorInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* objectref)
        : Instruction(opcode, lineNumber, offset), objectref(objectref) {}
    ~MonitorInstruction() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref; ///< The lock, owned
};

class MonitorEnter : public MonitorInstruction {
public:
    MonitorEnter(uint16_t lineNumber, int32_t offset, Instruction* objectref)
        : MonitorInstruction(kMonitorenter, lineNumber, offset, objectref) {}
};

class MonitorExit : public MonitorInstruction {
public:
    MonitorExit(uint16_t lineNumber, int32_t offset, Instruction* objectref)
        : MonitorInstruction(kMonitorexit, lineNumber, offset, objectref) {}
};

/// pop and pop2: an expression evaluated for its effect.
class Pop : public Instruction {
public:
    Pop(uint16_t lineNumber, int32_t offset, Instruction* objectref)
        : Instruction(kPop, lineNumber, offset), objectref(objectref) {}
    ~Pop() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref; ///< The discarded expression, owned
};

// ---------------------------------------------------------------------------------------
// Duplicated values

/// A value the bytecode duplicated, kept in a temporary that its two loads read.
class DupStore : public Instruction {
public:
    DupStore(uint16_t lineNumber, int32_t offset, Instruction* objectref);
    ~DupStore() override;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref; ///< The duplicated value, owned
    DupLoad* dupLoad1;      ///< First load, not owned; null once deleted
    DupLoad* dupLoad2;      ///< Second load, not owned; null once deleted
};

class DupLoad1 : public DupLoad {
public:
    using DupLoad::DupLoad;
};

class DupLoad2 : public DupLoad {
public:
    using DupLoad::DupLoad;
};

// ---------------------------------------------------------------------------------------
// Operators

class BinaryOperatorInstruction : public Instruction {
public:
    BinaryOperatorInstruction(uint16_t lineNumber, int32_t offset, uint8_t priority,
                              const wxString& signature, const wxString& op, Instruction* value1,
                              Instruction* value2, uint16_t opcode = BINARYOP)
        : Instruction(opcode, lineNumber, offset), priority(priority), signature(signature), operator_(op),
          value1(value1), value2(value2) {}
    ~BinaryOperatorInstruction() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return signature; }
    uint8_t GetPriority() override { return priority; }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        slots.Add(&value1);
        slots.Add(&value2);
    }
    uint8_t priority;    ///< Java precedence of the operator
    wxString signature;  ///< Result type
    wxString operator_;  ///< Operator text ("+", "<<", ...); `operator` is a C++ keyword
    Instruction* value1; ///< Left operand, owned
    Instruction* value2; ///< Right operand, owned
};

/// iand, ior, ixor: the result type follows the operands, the variable's before a constant's.
class IBinaryOperatorInstruction : public BinaryOperatorInstruction {
public:
    IBinaryOperatorInstruction(uint16_t lineNumber, int32_t offset, uint8_t priority, const wxString& op,
                               Instruction* value1, Instruction* value2)
        : BinaryOperatorInstruction(lineNumber, offset, priority, wxString(), op, value1, value2) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
};

/// target = value and compound assignments (target op= value).
class AssignmentInstruction : public BinaryOperatorInstruction {
public:
    AssignmentInstruction(uint16_t lineNumber, int32_t offset, uint8_t priority, const wxString& op,
                          Instruction* value1, Instruction* value2)
        : BinaryOperatorInstruction(lineNumber, offset, priority, wxString(), op, value1, value2,
                                    ASSIGNMENT) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
};

/// Negation.
class UnaryOperatorInstruction : public Instruction {
public:
    UnaryOperatorInstruction(uint16_t lineNumber, int32_t offset, const wxString& signature,
                             Instruction* value)
        : Instruction(UNARYOP, lineNumber, offset), priority(kPriorityUnary), signature(signature),
          operator_(wxS("-")), value(value) {}
    ~UnaryOperatorInstruction() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return signature; }
    uint8_t GetPriority() override { return kPriorityUnary; }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&value); }
    uint8_t priority;   ///< Always 2
    wxString signature; ///< Result type
    wxString operator_; ///< Always "-"
    Instruction* value; ///< The operand, owned
};

/// A narrowing or int-to-floating conversion (the widening ones leave no node).
class ConvertInstruction : public Instruction {
public:
    ConvertInstruction(uint16_t lineNumber, int32_t offset, const wxString& signature, Instruction* value)
        : Instruction(CONVERT, lineNumber, offset), signature(signature), value(value) {}
    ~ConvertInstruction() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool*, LocalVariables*, int = 0) override { return signature; }
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&value); }
    wxString signature; ///< Target type: "I", "J", "F", "B", "C" or "S"
    Instruction* value; ///< The converted value, owned
};

/// The first alternative of a conditional expression, left on the stack before its goto.
class TernaryOpStore : public Instruction {
public:
    TernaryOpStore(uint16_t lineNumber, int32_t offset, Instruction* objectref,
                   int32_t ternaryOp2ndValueOffset)
        : Instruction(TERNARYOPSTORE, lineNumber, offset), objectref(objectref),
          ternaryOp2ndValueOffset(ternaryOp2ndValueOffset) {}
    ~TernaryOpStore() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    void CollectOperandSlots(List<Instruction**>& slots) override { slots.Add(&objectref); }
    Instruction* objectref;          ///< The first alternative, owned
    int32_t ternaryOp2ndValueOffset; ///< Offset of the last value-producing instruction of the second
};

/// test ? value1 : value2
class TernaryOperator : public Instruction {
public:
    TernaryOperator(uint16_t lineNumber, int32_t offset, Instruction* test, Instruction* value1,
                    Instruction* value2)
        : Instruction(TERNARYOP, lineNumber, offset), test(test), value1(value1), value2(value2) {}
    ~TernaryOperator() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override { return kPriorityTernary; }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        slots.Add(&test);
        slots.Add(&value1);
        slots.Add(&value2);
    }
    Instruction* test;   ///< The condition, owned
    Instruction* value1; ///< Value when the condition holds, owned
    Instruction* value2; ///< Value otherwise, owned
};

/// switch (test) { case k1, k2 -> value; ...; default -> value; }: a switch whose every case
/// is one value.
class SwitchExpression : public Instruction {
public:
    SwitchExpression(uint16_t lineNumber, int32_t offset, Instruction* test)
        : Instruction(SWITCHEXPRESSION, lineNumber, offset), test(test) {}
    ~SwitchExpression() override { DeleteOperands(); }
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override { return kPriorityTernary; }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        slots.Add(&test);
        for (Instruction*& value : values)
            slots.Add(&value);
    }
    Instruction* test;           ///< The selector, owned
    PtrList<Instruction> values; ///< One value per case, in code order, owned
    List<int32_t> keys;          ///< The labels' keys
    List<uint32_t> keyValues;    ///< Per key: the index of its value
    int32_t defaultValue = -1;   ///< Index of the default's value
    /// In a switch on a string: per key, the string constant it stands for, owned; else empty.
    PtrList<Instruction> stringLabels;
};

/// The return address a jsr pushes, at the start of its subroutine.
class ReturnAddressLoad : public Instruction {
public:
    ReturnAddressLoad(uint16_t lineNumber, int32_t offset)
        : Instruction(RETURNADDRESSLOAD, lineNumber, offset) {}
};

/// The caught exception, at the start of its handler.
class ExceptionLoad : public IndexInstruction {
public:
    ExceptionLoad(uint16_t lineNumber, int32_t offset, uint16_t exceptionNameIndex)
        : IndexInstruction(EXCEPTIONLOAD, lineNumber, offset, -1), exceptionNameIndex(exceptionNameIndex) {}
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables*, int = 0) override;
    uint16_t exceptionNameIndex; ///< ConstantUtf8 of the caught type's descriptor, 0 for a catch-all
};

/// Calls f on every node of the tree under root (its operands; not the statement lists of
/// statement nodes), without recursion: trees may be deeper than the stack allows.
template <typename F> void ForEachNode(Instruction* root, F f) {
    List<Instruction*> work(16);
    List<Instruction**> slots(8);
    if (root != nullptr)
        work.Add(root);
    while (!work.IsEmpty()) {
        Instruction* node = work.RemoveAt(work.GetCount() - 1);
        f(node);
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            if (*slot != nullptr)
                work.Add(*slot);
    }
}

/// Calls f on every node of a statement: its operands and, through CollectStatementLists,
/// the statements nested in it and their nodes, without recursion.
template <typename F> void ForEachNodeInStatement(Instruction* root, F f) {
    List<Instruction*> work(16);
    List<Instruction**> slots(8);
    List<NestedList> lists(4);
    if (root != nullptr)
        work.Add(root);
    while (!work.IsEmpty()) {
        Instruction* node = work.RemoveAt(work.GetCount() - 1);
        f(node);
        lists.Clear();
        node->CollectStatementLists(lists);
        for (const NestedList& nested : lists)
            for (Instruction* statement : *nested.list)
                if (statement != nullptr)
                    work.Add(statement);
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            if (*slot != nullptr)
                work.Add(*slot);
    }
}
