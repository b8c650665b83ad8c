// Statement nodes of structured method bodies: loops, ifs, jumps, switch, try,
// synchronized, declarations and labels, all of them instruction nodes.
#pragma once

#include "classfile/Instruction.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

class ConstantPool;
class LocalVariables;

/// Opcodes of the statement nodes; they follow the pseudo-opcodes of the instruction model.
enum FastOpcode : uint16_t {
    FAST_WHILE = 301,              ///< FastTestList: while (test) { ... }
    FAST_DO_WHILE = 302,           ///< FastTestList: do { ... } while (test);
    FAST_INFINITE_LOOP = 303,      ///< FastList: while (true) { ... }
    FAST_FOR = 304,                ///< FastFor: for (init; test; inc) { ... }
    FAST_IF_SIMPLE = 305,          ///< FastTestList: if (test) { ... }
    FAST_IF_ELSE = 306,            ///< FastTest2Lists: if (test) { ... } else { ... }
    FAST_IF_CONTINUE = 307,        ///< FastInstruction holding the branch: if (cond) continue;
    FAST_IF_BREAK = 308,           ///< FastInstruction holding the branch: if (cond) break;
    FAST_IF_LABELED_BREAK = 309,   ///< FastInstruction holding the branch: if (cond) break labelN;
    FAST_GOTO_CONTINUE = 310,      ///< FastInstruction without instruction: continue;
    FAST_GOTO_BREAK = 311,         ///< FastInstruction without instruction: break;
    FAST_GOTO_LABELED_BREAK = 312, ///< FastInstruction holding the goto: break labelN;
    FAST_SWITCH = 313,             ///< FastSwitch
    FAST_DECLARE = 314,            ///< FastDeclaration
    FAST_TRY = 315,                ///< FastTry
    FAST_SYNCHRONIZED = 316,       ///< FastSynchronized
    FAST_LABEL = 317,              ///< FastLabel: labelN: statement
    // A continue of an enclosing loop cannot be told by a label on its target statement.
    FAST_IF_LABELED_CONTINUE = 318,   ///< FastInstruction holding the branch: if (cond) continue labelN;
    FAST_GOTO_LABELED_CONTINUE = 319, ///< FastInstruction holding the goto: continue labelN;
    FAST_ASSERT = 320,                ///< FastAssert: assert test : message;
    // A forward break out of statements that are not a loop or switch needs a block to name.
    FAST_BLOCK = 321, ///< FastList: { instructions }, only ever the statement of a FastLabel
};

/// True for the opcodes of the statement nodes above.
inline bool IsFastOpcode(uint16_t opcode) {
    return opcode >= FAST_WHILE && opcode <= FAST_BLOCK;
}

/// A statement with one body: the endless loop, and the base of every statement with a body.
class FastList : public Instruction {
public:
    FastList(uint16_t opcode, uint16_t lineNumber, int32_t offset);
    ~FastList() override = default;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override;
    void CollectStatementLists(List<NestedList>& lists) override;

    PtrList<Instruction> instructions; ///< The body, in offset order
};

/// A body with a condition: while, do-while and if.
class FastTestList : public FastList {
public:
    /// test is taken over (may be null).
    FastTestList(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* test);
    ~FastTestList() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;

    Instruction* test; ///< The condition (a branch node or a compound condition), owned, or null
};

/// for (init; test; inc) { instructions }
class FastFor : public FastTestList {
public:
    /// init, test and inc are taken over; each may be null.
    FastFor(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* init, Instruction* test,
            Instruction* inc);
    ~FastFor() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;

    Instruction* init; ///< Initialising statement, owned, or null
    Instruction* inc;  ///< Increment statement, owned, or null
};

/// for (Type name : iterable) { instructions }. It keeps the opcode of the for loop, so that
/// every pass that looks into loops sees its body: init is the declaration of the loop
/// variable (without a store), test the iterated array or Iterable, inc absent.
class FastForEach : public FastFor {
public:
    /// variable and iterable are taken over.
    FastForEach(uint16_t lineNumber, int32_t offset, Instruction* variable, Instruction* iterable)
        : FastFor(FAST_FOR, lineNumber, offset, variable, iterable, nullptr) {}
    ~FastForEach() override = default;
};

/// if (test) { instructions } else { instructions2 }
class FastTest2Lists : public FastTestList {
public:
    FastTest2Lists(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* test);
    ~FastTest2Lists() override = default;
    void CollectStatementLists(List<NestedList>& lists) override;

    PtrList<Instruction> instructions2; ///< The else branch
};

/// synchronized (monitor) { instructions }
class FastSynchronized : public FastList {
public:
    FastSynchronized(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* monitor);
    ~FastSynchronized() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;

    Instruction* monitor; ///< The locked expression, owned
    /// While not -1, the body still waits to be structured with the region around the
    /// statement (whose code ends at this offset), where its jumps out get their meaning.
    int32_t pendingEndOffset = -1;
};

/// One catch clause of a try statement.
class FastCatch {
public:
    FastCatch(int32_t offset, uint32_t exceptionNameIndex, int32_t index, int32_t endOffset)
        : offset(offset), exceptionNameIndex(exceptionNameIndex), index(index), endOffset(endOffset) {}
    virtual ~FastCatch() = default;

    int32_t offset;                    ///< Offset of the handler's last instruction
    uint32_t exceptionNameIndex;       ///< UTF-8 constant of the caught type's descriptor, 0 for any type
    int32_t index;                     ///< Local slot of the catch variable
    int32_t endOffset;                 ///< Offset just after the handler's code
    PtrList<Instruction> instructions; ///< The handler's statements
    List<uint32_t> otherExceptionNameIndexes; ///< UTF-8 descriptors of a multi-catch's further types
    uint16_t lineNumber = 0;           ///< Source line of the handler's store of the exception, 0 for none
};

/// try { instructions } catch (...) { ... } finally { finallyInstructions }
class FastTry : public FastList {
public:
    FastTry(uint16_t opcode, uint16_t lineNumber, int32_t offset);
    ~FastTry() override = default;
    void CollectStatementLists(List<NestedList>& lists) override;

    PtrList<FastCatch> catches;               ///< In handler order
    PtrList<Instruction> finallyInstructions; ///< Empty without a finally block
    /// While not -1, the blocks still wait to be structured with the region around the
    /// statement (whose code ends at this offset), where their jumps out get their meaning.
    int32_t pendingEndOffset = -1;
};

/// try (Type name = value; ...) { instructions } catch (...) { ... } finally { ... }. It keeps
/// the opcode of the try statement, so that every pass that looks into blocks sees its body,
/// catches and finally block; the resources are its operands.
class FastTryWithResources : public FastTry {
public:
    FastTryWithResources(uint16_t lineNumber, int32_t offset) : FastTry(FAST_TRY, lineNumber, offset) {}
    ~FastTryWithResources() override { DeleteOperands(); }
    void CollectOperandSlots(List<Instruction**>& slots) override {
        for (Instruction*& resource : resources)
            slots.Add(&resource);
    }

    List<Instruction*> resources; ///< The resources' declarations in order, owned (as operands)
};

/// Type name; or Type name = value;
class FastDeclaration : public Instruction {
public:
    /// instruction (the initialising store) is taken over and may be null.
    FastDeclaration(uint16_t opcode, uint16_t lineNumber, int32_t offset, int32_t index,
                    Instruction* instruction);
    ~FastDeclaration() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override;

    int32_t index;            ///< Slot of the declared variable, found with this node's offset
    Instruction* instruction; ///< The initialising store, owned, or null
};

/// A jump turned into a statement: continue, break, break labelN and their conditional forms.
class FastInstruction : public Instruction {
public:
    FastInstruction(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* instruction);
    ~FastInstruction() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override;

    Instruction* instruction; ///< The branch or goto the statement came from, owned, or null
};

/// labelN: statement, N being this node's offset.
class FastLabel : public Instruction {
public:
    FastLabel(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* instruction);
    ~FastLabel() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;
    /// The labelled statement's signature: a label is transparent.
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override;

    Instruction* instruction; ///< The labelled statement, owned, or null
};

/// assert test; or assert test : message; an empty body, so that it is a FastTestList to the
/// passes that look into bodies.
class FastAssert : public FastTestList {
public:
    /// test and message are taken over; message may be null.
    FastAssert(uint16_t lineNumber, int32_t offset, Instruction* test, Instruction* message);
    ~FastAssert() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;
    /// None: the body is empty and no part of the Java statement.
    void CollectStatementLists(List<NestedList>& lists) override { (void)lists; }

    Instruction* message; ///< The detail message, owned, or null
};

/// One case (or the default) of a switch statement.
class FastSwitchPair {
public:
    FastSwitchPair(bool isDefault, int32_t key, int32_t offset)
        : isDefault(isDefault), key(key), offset(offset) {}
    virtual ~FastSwitchPair() { delete stringLabel; }
    FastSwitchPair(const FastSwitchPair&) = delete;
    FastSwitchPair& operator=(const FastSwitchPair&) = delete;

    bool isDefault;                     ///< The default label rather than a case
    wxString enumConstantName;          ///< In a switch on an enum: the case's constant, else empty
    Instruction* stringLabel = nullptr; ///< In a switch on a string: the case's constant, owned, else null
    int32_t key;                        ///< The case value
    int32_t offset;                     ///< Offset of the case's first byte
    PtrList<Instruction> instructions;  ///< The case's statements
};

/// switch (test) { case ...: ... }
class FastSwitch : public Instruction {
public:
    FastSwitch(uint16_t opcode, uint16_t lineNumber, int32_t offset, Instruction* test);
    ~FastSwitch() override;
    void CollectOperandSlots(List<Instruction**>& slots) override;
    wxString GetReturnedSignature(ConstantPool* constants, LocalVariables* localVariables,
                                  int depth = 0) override;
    uint8_t GetPriority() override;
    void CollectStatementLists(List<NestedList>& lists) override;

    Instruction* test;             ///< The selector expression, owned
    PtrList<FastSwitchPair> pairs; ///< In ascending offset order
};
