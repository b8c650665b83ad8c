// The instruction list builder: a pre-scan for branch and subroutine targets, then one
// decoding pass with a factory per opcode over a simulated operand stack.
#include "analysis/InstructionListBuilder.h"

#include "analysis/ClassLiteralPatterns.h"

#include "analysis/InvokeDynamic.h"

#include "classfile/ClassFile.h"
#include "classfile/ConstantPool.h"
#include "classfile/Descriptor.h"
#include "classfile/Method.h"
#include "util/Exception.h"

#include <algorithm>
#include <memory>

namespace {

// ---------------------------------------------------------------------------------------
// Operand decoding. Every read is checked against the code length: hostile code must fail
// with the program's exception, never read past the buffer.

uint8_t ReadU1(const uint8_t* code, uint32_t codeLength, int64_t offset) {
    // The offset is 64-bit on purpose: sums such as a + 12 + i * 8 from a switch table cannot wrap
    // before they are tested here. A negative offset fails the same test instead of turning into a
    // large index.
    if (offset < 0 || offset >= int64_t(codeLength))
        throw new OutOfBoundException(wxString());
    return code[offset];
}

// The cast through int8_t extends the sign: the byte 0xFE comes back as -2, which bipush and the
// count of iinc rely on.
int32_t ReadS1(const uint8_t* code, uint32_t codeLength, int64_t offset) {
    return static_cast<int8_t>(ReadU1(code, codeLength, offset));
}

// Class files are big-endian, so the first byte is the high one: 0x01 0x02 gives 258. Each byte
// goes through its own bounds check, so an operand cut off by the end of the code throws.
uint16_t ReadU2(const uint8_t* code, uint32_t codeLength, int64_t offset) {
    return static_cast<uint16_t>((ReadU1(code, codeLength, offset) << 8) |
                                 ReadU1(code, codeLength, offset + 1));
}

// Signed 16-bit form, as branch displacements need it: 0xFFFD gives -3, a jump backwards.
int32_t ReadS2(const uint8_t* code, uint32_t codeLength, int64_t offset) {
    return static_cast<int16_t>(ReadU2(code, codeLength, offset));
}

int32_t ReadS4(const uint8_t* code, uint32_t codeLength, int64_t offset) {
    // The halves are joined as unsigned values because shifting a high half with its top bit set
    // would overflow a signed int. The cast at the end brings the sign back.
    uint32_t value =
        (uint32_t(ReadU2(code, codeLength, offset)) << 16) | ReadU2(code, codeLength, offset + 2);
    return static_cast<int32_t>(value);
}

// The short forms U1 to S4 take the code and its length from the context, so a factory names the
// operand's position and still gets the bounds check.
uint8_t U1(FactoryContext& c, int64_t offset) {
    return ReadU1(c.code, c.codeLength, offset);
}
int32_t S1(FactoryContext& c, int64_t offset) {
    return ReadS1(c.code, c.codeLength, offset);
}
uint16_t U2(FactoryContext& c, int64_t offset) {
    return ReadU2(c.code, c.codeLength, offset);
}
int32_t S2(FactoryContext& c, int64_t offset) {
    return ReadS2(c.code, c.codeLength, offset);
}
int32_t S4(FactoryContext& c, int64_t offset) {
    return ReadS4(c.code, c.codeLength, offset);
}

// Switch operands start at the next multiple of four after the opcode, counted from the start of
// the method's code. An opcode at 5 gives (5 + 4) & ~3 = 8, one at 7 also gives 8, and one at 8
// gives 12, with three padding bytes between.
int64_t SwitchOperandsStart(int32_t offset) {
    return (int64_t(offset) + 4) & ~int64_t(3);
}

// ---------------------------------------------------------------------------------------
// Stack and list helpers

// The widening conversions leave no node, so the node below an i2l still answers "I"; the
// duplication rules learn from this flag that the entry is two slots wide.

Instruction* PopValue(FactoryContext& c, bool* widened = nullptr) {
    // The node and its flag leave together. While decoding, nodes must come and go through Push
    // and PopValue, or the flags would slide onto the wrong entries. The caller owns the returned
    // node and has to hand it to a new owner.
    Instruction* node = c.stack->Pop();
    bool flag = false;
    if (!c.widened->IsEmpty())
        flag = c.widened->RemoveAt(c.widened->GetCount() - 1) != 0;
    if (widened != nullptr)
        *widened = flag;
    return node;
}

// Adds one flag per node, also for values that are not widened, so that c.widened stays parallel
// to the stack. The stack takes over the raw pointer.
void Push(FactoryContext& c, Instruction* node, bool widened = false) {
    c.stack->Push(node);
    c.widened->Add(widened ? 1 : 0);
}

/// Pushes a node that the operand stack will own until an instruction consumes it.
template <typename T> void PushNew(FactoryContext& c, std::unique_ptr<T>& node, bool typed) {
    // The typed list only borrows the node, whose owner is the stack and later the node or
    // statement that consumes it. Registering comes first because release() empties the pointer.
    if (typed)
        c.typedInstructions->Add(node.get());
    Push(c, node.release());
}

template <typename T> void AddStatement(FactoryContext& c, std::unique_ptr<T>& node, bool typed) {
    // As in PushNew, the typed list borrows the node while the statement list becomes its owner.
    // Whoever deletes a typed statement later must take it out of the typed list as well, as
    // PushIntLoad does.
    if (typed)
        c.typedInstructions->Add(node.get());
    c.statements->Add(node.release());
}

ConstantPool& Pool(FactoryContext& c) {
    return c.classFile->constantPool;
}

[[noreturn]] void InvalidEntry() {
    // Exceptions are thrown as pointers here, so code that swallows one has to delete it, as
    // BuildInstructionList does with a CaseValueException.
    throw new DeserializationException(wxS("Invalid constant pool entry."));
}

// The factories call this before they build a node, so no node is made with an index for which the
// pool gives no class entry.
void CheckClassIndex(FactoryContext& c, uint32_t index) {
    if (Pool(c).GetConstantClass(index) == nullptr)
        InvalidEntry();
}

void CheckFieldIndex(FactoryContext& c, uint32_t index) {
    if (Pool(c).GetConstantFieldref(index) == nullptr)
        InvalidEntry();
}

// Asks only that the pool has an entry at the index. The tag is looked at later by LdcFactory,
// which reads it without another null test because this check has passed.
void CheckLoadableIndex(FactoryContext& c, uint32_t index) {
    if (Pool(c).GetConstant(index) == nullptr)
        InvalidEntry();
}

// The dup instructions count slots while the simulated stack holds one node per value, so the dup
// forms ask this to find out how many nodes they move. A long local answers "J" and is wide by its
// signature; an int local under i2l still answers "I" and is wide by its flag alone.
bool IsWide(FactoryContext& c, Instruction* node, bool widened) {
    if (widened)
        return true;
    wxString signature = node->GetReturnedSignature(&Pool(c), &c.method->localVariables);
    return signature == wxS("J") || signature == wxS("D");
}

// The map holds the targets of conditional branches, gotos and switches that the pre-scan marked.
// Subroutine entries are not in it; they are collected in a list of their own.
bool IsJumpTarget(FactoryContext& c, int32_t offset) {
    return offset >= 0 && uint32_t(offset) < c.codeLength && c.jumpTargets[offset] != 0;
}

// Comparison code of each conditional branch, indexed from ifeq (153) to if_acmpne (166).
const uint8_t kBranchComparison[14] = {kCmpEqual,   kCmpNotEqual,       kCmpLess,    kCmpGreaterOrEqual,
                                       kCmpGreater, kCmpLessOrEqual,    kCmpEqual,   kCmpNotEqual,
                                       kCmpLess,    kCmpGreaterOrEqual, kCmpGreater, kCmpLessOrEqual,
                                       kCmpEqual,   kCmpNotEqual};

// The order int, long, float, double is that of the JVM's opcode groups, so a distance from the
// first opcode of a group indexes this directly. The reference kind, 4, lies outside the array and
// must be handled before indexing.
const wxChar* const kTypeLetters[4] = {wxS("I"), wxS("J"), wxS("F"), wxS("D")};

// ---------------------------------------------------------------------------------------
// Factories

int32_t Nothing(FactoryContext& c, int32_t offset) {
    // A factory returns the number of operand bytes after its opcode, and the decoding loop adds
    // one for the opcode itself. A wrong count would make the loop read operands as instructions.
    return OpcodeOperandLengths[c.code[offset]];
}

// A widening conversion makes no node: the value on top stays as it is and is only marked. The
// flag records a change of width for the dup forms, and widenedTo records the type the value now
// has, 'J' for i2l, 'F' for i2f and 'D' for i2d, l2d and f2d.
int32_t WideningFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    // These three turn a one-slot value into a two-slot one. l2d starts from a value that is wide
    // already and i2f stays at one slot, so neither touches the flag.
    if ((op == kI2l || op == kI2d || op == kF2d) && !c.widened->IsEmpty())
        c.widened->GetLast() = 1;
    if (!c.stack->IsEmpty()) {
        Instruction* value = c.stack->Peek();
        if (value != nullptr)
            value->widenedTo = (op == kI2l) ? 'J' : (op == kI2f || op == kL2f) ? 'F' : 'D';
    }
    return 0;
}

int32_t AConstNullFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<AConstNull>(c.lineNumber, offset);
    PushNew(c, node, false);
    return 0;
}

int32_t ConstFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    std::unique_ptr<Instruction> node;
    // The constant opcodes follow each other in the order int, long, float, double, so comparing
    // with the last of each group in turn finds the type. iconst_m1 sits just below iconst_0, and
    // the subtraction gives its value of -1.
    if (op <= kIconst5)
        node.reset(new IConst(c.lineNumber, offset, op - kIconst0));
    else if (op <= kLconst1)
        node.reset(new LConst(c.lineNumber, offset, op - kLconst0));
    else if (op <= kFconst2)
        node.reset(new FConst(c.lineNumber, offset, op - kFconst0));
    else
        node.reset(new DConst(c.lineNumber, offset, op - kDconst0));
    PushNew(c, node, false);
    return 0;
}

int32_t BIPushFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<BIPush>(c.lineNumber, offset, S1(c, offset + 1));
    PushNew(c, node, false);
    return 1;
}

int32_t SIPushFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<SIPush>(c.lineNumber, offset, S2(c, offset + 1));
    PushNew(c, node, false);
    return 2;
}

int32_t LdcFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    // ldc has a one-byte index, ldc_w and ldc2_w a two-byte one; the length returned at the end
    // has to make the same distinction.
    uint32_t index = op == kLdc ? U1(c, offset + 1) : U2(c, offset + 1);
    CheckLoadableIndex(c, index);
    std::unique_ptr<Instruction> node;
    const Constant* constant = Pool(c).GetConstant(index);
    // ldc2_w is told by its opcode before the tag is looked at, so the test for an int constant
    // applies to ldc and ldc_w.
    if (op == kLdc2W)
        node.reset(new Ldc2W(c.lineNumber, offset, int32_t(index)));
    else if (constant->tag == Constant::kInteger)
        // An int from the pool is an int constant like sipush's: it takes the type of its use
        // ('\uffff' is an ldc where a char is expected).
        node.reset(new IConst(c.lineNumber, offset, static_cast<const ConstantInteger*>(constant)->value));
    else
        node.reset(new Ldc(c.lineNumber, offset, int32_t(index)));
    PushNew(c, node, false);
    return op == kLdc ? 1 : 2;
}

// Whether a handler's range starts or ends at offset: the code before it and the code from it
// are different statements (try { i++; } finally { f(i); } without line numbers).
bool IsRangeBoundary(FactoryContext& c, int32_t offset) {
    // endPc is exclusive, so an instruction at endPc is the first one outside the range, just as
    // one at startPc is the first inside. The offsets are compared as 64-bit values to avoid
    // mixing signed and unsigned ones.
    if (c.method->exceptionTable != nullptr)
        for (const CodeException* row : *c.method->exceptionTable)
            if (row != nullptr && (int64_t(row->startPc) == offset || int64_t(row->endPc) == offset))
                return true;
    return false;
}

/// iload: ++i and --i compile to iinc then iload on one line; the pair becomes one PREINC.
/// Only an iinc right before the load is its half: one that came earlier, with values pushed
/// since (++a; f(++a, a)), ran before those values were computed and stays a statement.
void PushIntLoad(FactoryContext& c, int32_t offset, int32_t slot) {
    auto load = std::make_unique<ILoad>(c.lineNumber, offset, slot);
    PtrList<Instruction>& statements = *c.statements;
    List<Instruction*>& typed = *c.typedInstructions;
    // A jump straight to the load would run it without the iinc, and a handler's range may cover
    // one of the two and not the other. In both cases the pair must stay two separate nodes.
    if (!statements.IsEmpty() && !IsJumpTarget(c, offset) && !IsRangeBoundary(c, offset)) {
        Instruction* last = statements.GetLast();
        if (last->opcode == kIinc) {
            IInc* increment = static_cast<IInc*>(last);
            // An iinc is three bytes long and its wide form six, so an iinc at 10 ends at 13 and
            // only a load at 13 can join it. Any instruction between the two makes the offsets
            // differ, even one that left no statement behind.
            int64_t incrementEnd = int64_t(increment->offset) + (c.code[increment->offset] == kWide ? 6 : 3);
            // The local-variable analysis sees every iinc; one it holds is only freed once it
            // is out of that list too.
            if (increment->index == slot && increment->lineNumber == c.lineNumber && incrementEnd == offset &&
                !typed.IsEmpty() && typed.GetLast() == increment) {
                // The increment must be out of both lists before it is deleted, or the typed list
                // would keep a pointer to freed memory. The condition above made sure that it is
                // the last entry in each, so removing the ends is enough.
                statements.RemoveAt(statements.GetCount() - 1);
                typed.RemoveAt(typed.GetCount() - 1);
                int32_t count = increment->count;
                delete increment;
                // The load stands in the typed list for the pair, so a use of the slot stays
                // visible there. That is why the PREINC itself is pushed untyped below.
                typed.Add(load.get());
                auto preIncrement =
                    std::make_unique<IncInstruction>(PREINC, c.lineNumber, offset, load.get(), count);
                // The PREINC owns the load by now. Releasing it earlier would leave the load
                // without an owner if building the PREINC threw.
                load.release();
                PushNew(c, preIncrement, false);
                return;
            }
        }
    }
    PushNew(c, load, true);
}

int32_t LoadFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    int32_t slot;
    int32_t length = 0;
    int kind; // 0 int, 1 long, 2 float, 3 double, 4 reference
    if (op >= kIload && op <= kAload) {
        slot = U1(c, offset + 1);
        length = 1;
        kind = op - kIload;
    } else {
        // The short forms come in groups of four per kind, with the slot as the place within the
        // group. lload_2 is iload_0 + 6, so its kind is 6 / 4 = 1, a long, and its slot 6 % 4 = 2.
        kind = (op - kIload0) / 4;
        slot = (op - kIload0) % 4;
    }
    if (kind == 0) {
        PushIntLoad(c, offset, slot);
    } else if (kind == 4) {
        auto node = std::make_unique<ALoad>(c.lineNumber, offset, slot);
        PushNew(c, node, true);
    } else {
        // Long, float and double loads share one node class and differ in their type letter. Ints
        // and references have classes of their own because later steps look for them by opcode, as
        // IincFactory does for iload.
        auto node = std::make_unique<LoadInstruction>(LOAD, c.lineNumber, offset, slot, kTypeLetters[kind]);
        PushNew(c, node, true);
    }
    return length;
}

int32_t ArrayLoadFactory(FactoryContext& c, int32_t offset) {
    // Indexed by the distance from iaload. The null at place 4 is where aaload would fall, and the
    // branch below takes that opcode before the table is read. The JVM uses baload for boolean
    // arrays too, so "B" does not prove a byte array.
    static const wxChar* const kSignatures[8] = {wxS("I"), wxS("J"), wxS("F"), wxS("D"),
                                                 nullptr,  wxS("B"), wxS("C"), wxS("S")};
    uint8_t op = c.code[offset];
    std::unique_ptr<ArrayLoadInstruction> node;
    if (op == kAaload)
        node.reset(new AALoad(c.lineNumber, offset, nullptr, nullptr));
    else
        node.reset(new ArrayLoadInstruction(ARRAYLOAD, c.lineNumber, offset, kSignatures[op - kIaload],
                                            nullptr, nullptr));
    // The index lies above the array, so it is popped first. The node is built with empty operands
    // and filled afterwards, so that each popped value has an owner at once.
    node->indexref = PopValue(c);
    node->arrayref = PopValue(c);
    PushNew(c, node, true);
    return 0;
}

// Shared by the store forms with a slot byte and those with the slot in the opcode. kind is coded
// as in LoadFactory: 0 int, 1 long, 2 float, 3 double, 4 reference. Stores are typed statements,
// since the stored value tells something about the variable.
void AddStore(FactoryContext& c, int32_t offset, int kind, int32_t slot) {
    std::unique_ptr<StoreInstruction> node;
    if (kind == 0)
        node.reset(new IStore(c.lineNumber, offset, slot, nullptr));
    else if (kind == 4)
        node.reset(new AStore(c.lineNumber, offset, slot, nullptr));
    else
        node.reset(new StoreInstruction(STORE, c.lineNumber, offset, slot, kTypeLetters[kind], nullptr));
    node->valueref = PopValue(c);
    AddStatement(c, node, true);
}

int32_t StoreFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    if (op >= kIstore && op <= kAstore) {
        AddStore(c, offset, op - kIstore, U1(c, offset + 1));
        return 1;
    }
    // Same arithmetic as for the short loads: astore_3 is istore_0 + 19, which gives kind 19 / 4 =
    // 4 and slot 19 % 4 = 3.
    AddStore(c, offset, (op - kIstore0) / 4, (op - kIstore0) % 4);
    return 0;
}

int32_t ArrayStoreFactory(FactoryContext& c, int32_t offset) {
    static const wxChar* const kSignatures[8] = {wxS("I"), wxS("J"), wxS("F"), wxS("D"),
                                                 nullptr,  wxS("B"), wxS("C"), wxS("S")};
    uint8_t op = c.code[offset];
    std::unique_ptr<ArrayStoreInstruction> node;
    if (op == kAastore)
        node.reset(new AAStore(c.lineNumber, offset, nullptr, nullptr, nullptr));
    else
        node.reset(new ArrayStoreInstruction(ARRAYSTORE, c.lineNumber, offset, kSignatures[op - kIastore],
                                             nullptr, nullptr, nullptr));
    // The value was pushed last, after the index and the array, so the operands come off in the
    // reverse of their source order a[i] = v.
    node->valueref = PopValue(c);
    node->indexref = PopValue(c);
    node->arrayref = PopValue(c);
    AddStatement(c, node, true);
    return 0;
}

int32_t PopFactory(FactoryContext& c, int32_t offset) {
    // pop2 removes one node whatever the width of the values: the stack holds one node per
    // value, not per slot.
    auto node = std::make_unique<Pop>(c.lineNumber, offset, nullptr);
    // The dropped expression becomes a statement of its own, because evaluating it may have an
    // effect, as with a call whose result is not used.
    node->objectref = PopValue(c);
    AddStatement(c, node, false);
    return 0;
}

// Moves the value into a DupStore statement. The returned pointer is borrowed from the statement
// list and serves the caller to reach the store's two loads.
DupStore* AddDupStore(FactoryContext& c, int32_t offset, std::unique_ptr<Instruction>& value) {
    auto store = std::make_unique<DupStore>(c.lineNumber, offset, value.release());
    DupStore* result = store.get();
    c.statements->Add(store.release());
    return result;
}

/// A popped stack entry with its width flag.
struct Entry {
    // Holding the node here means that an entry already popped is freed if the factory fails
    // before pushing it back.
    std::unique_ptr<Instruction> node;
    bool widened = false;
};

void PopEntry(FactoryContext& c, Entry& entry) {
    entry.node.reset(PopValue(c, &entry.widened));
}

void PushEntry(FactoryContext& c, Entry& entry) {
    bool widened = entry.widened;
    Push(c, entry.node.release(), widened);
}

/// The two loads of a new store for entry's value; they keep the value's width.
struct Loads {
    // Both loads belong to the same store. The dup forms push each of them exactly once, load1 for
    // the lower copy and load2 for the upper one.
    DupLoad* load1;
    DupLoad* load2;
    bool widened;
};

// The value is computed once, in the DupStore, and from then on two loads stand for it on the
// stack. The width is read first and handed to both loads, since a load of an int under i2l would
// otherwise look narrow again. entry holds no node afterwards.
Loads Store(FactoryContext& c, int32_t offset, Entry& entry) {
    bool widened = entry.widened;
    DupStore* store = AddDupStore(c, offset, entry.node);
    return Loads{store->dupLoad1, store->dupLoad2, widened};
}

int32_t DupFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    // The names go from the top of the stack downwards: t is on top, then u, w and z. An entry is
    // popped only once the widths above it show that the instruction reaches it.
    Entry t, u, w, z;
    PopEntry(c, t);
    switch (op) {
    case kDup: {
        Loads a = Store(c, offset, t);
        Push(c, a.load1, a.widened);
        Push(c, a.load2, a.widened);
        break;
    }
    case kDupX1: {
        PopEntry(c, u);
        // The stack ..., u, t becomes ..., t, u, t. u is moved and not copied, so it needs no
        // store of its own.
        Loads a = Store(c, offset, t);
        Push(c, a.load1, a.widened);
        PushEntry(c, u);
        Push(c, a.load2, a.widened);
        break;
    }
    case kDupX2: {
        PopEntry(c, u);
        // A wide u fills both slots under t, so the instruction does not reach any further down:
        // ..., u, t becomes ..., t, u, t.
        if (IsWide(c, u.node.get(), u.widened)) {
            Loads a = Store(c, offset, t);
            Push(c, a.load1, a.widened);
            PushEntry(c, u);
            Push(c, a.load2, a.widened);
        } else {
            PopEntry(c, w);
            // Two one-slot values lie under t here: ..., w, u, t becomes ..., t, w, u, t.
            Loads a = Store(c, offset, t);
            Push(c, a.load1, a.widened);
            PushEntry(c, w);
            PushEntry(c, u);
            Push(c, a.load2, a.widened);
        }
        break;
    }
    case kDup2: {
        // One wide value fills both slots, so dup2 does the same as dup on it. Popping a second
        // node here would copy a value that the instruction never touches.
        if (IsWide(c, t.node.get(), t.widened)) {
            Loads a = Store(c, offset, t);
            Push(c, a.load1, a.widened);
            Push(c, a.load2, a.widened);
        } else {
            PopEntry(c, u);
            // Two one-slot values are copied as a pair: ..., u, t becomes ..., u, t, u, t. Each
            // gets its own store, and the pushes put u back under t in both copies.
            Loads a = Store(c, offset, t);
            Loads b = Store(c, offset, u);
            Push(c, b.load1, b.widened);
            Push(c, a.load1, a.widened);
            Push(c, b.load2, b.widened);
            Push(c, a.load2, a.widened);
        }
        break;
    }
    case kDup2X1: {
        PopEntry(c, u);
        if (IsWide(c, t.node.get(), t.widened)) {
            // The wide t counts as the two slots to copy: ..., u, t becomes ..., t, u, t.
            Loads a = Store(c, offset, t);
            Push(c, a.load1, a.widened);
            PushEntry(c, u);
            Push(c, a.load2, a.widened);
        } else {
            PopEntry(c, w);
            // The pair u, t is copied below w: ..., w, u, t becomes ..., u, t, w, u, t.
            Loads a = Store(c, offset, t);
            Loads b = Store(c, offset, u);
            Push(c, b.load1, b.widened);
            Push(c, a.load1, a.widened);
            PushEntry(c, w);
            Push(c, b.load2, b.widened);
            Push(c, a.load2, a.widened);
        }
        break;
    }
    default: { // dup2_x2
        PopEntry(c, u);
        PopEntry(c, w);
        if (IsWide(c, t.node.get(), t.widened)) {
            Loads a = Store(c, offset, t);
            Push(c, a.load1, a.widened);
            PushEntry(c, w);
            PushEntry(c, u);
            Push(c, a.load2, a.widened);
        } else {
            PopEntry(c, z);
            Loads a = Store(c, offset, t);
            Loads b = Store(c, offset, u);
            Push(c, b.load1, b.widened);
            Push(c, a.load1, a.widened);
            PushEntry(c, z);
            PushEntry(c, w);
            Push(c, b.load2, b.widened);
            Push(c, a.load2, a.widened);
        }
        break;
    }
    }
    return 0;
}

// Neither value is duplicated, so both nodes change places without a DupStore. The width flags
// travel with them inside the entries.
int32_t SwapFactory(FactoryContext& c, int32_t) {
    Entry t, u;
    PopEntry(c, t);
    PopEntry(c, u);
    PushEntry(c, t);
    PushEntry(c, u);
    return 0;
}

int32_t ArithmeticFactory(FactoryContext& c, int32_t offset) {
    static const wxChar* const kOperators[5] = {wxS("+"), wxS("-"), wxS("*"), wxS("/"), wxS("%")};
    static const uint8_t kPriorities[5] = {kPriorityAdditive, kPriorityAdditive, kPriorityMultiplicative,
                                           kPriorityMultiplicative, kPriorityMultiplicative};
    uint8_t op = c.code[offset];
    std::unique_ptr<BinaryOperatorInstruction> node;
    if (op <= kDrem) {
        // The opcodes from iadd to drem are grouped by operator, with the four types in each
        // group. ldiv is iadd + 13, so 13 / 4 = 3 picks "/" and 13 % 4 = 1 picks "J".
        int group = (op - kIadd) / 4;
        node.reset(new BinaryOperatorInstruction(c.lineNumber, offset, kPriorities[group],
                                                 kTypeLetters[(op - kIadd) % 4], kOperators[group], nullptr,
                                                 nullptr));
    } else if (op <= kLushr) {
        // Shifts exist for int and long only, so the opcodes alternate between two types. lushr is
        // ishl + 5, which gives the operator 5 / 2 = 2, ">>>", and the type 5 % 2 = 1, "J".
        static const wxChar* const kShifts[3] = {wxS("<<"), wxS(">>"), wxS(">>>")};
        node.reset(new BinaryOperatorInstruction(c.lineNumber, offset, kPriorityShift,
                                                 kTypeLetters[(op - kIshl) % 2], kShifts[(op - kIshl) / 2],
                                                 nullptr, nullptr));
    } else {
        static const wxChar* const kBitwise[3] = {wxS("&"), wxS("|"), wxS("^")};
        static const uint8_t kBitwisePriorities[3] = {kPriorityAnd, kPriorityOr, kPriorityXor};
        // Again int and long alternate: lor is iand + 3, so 3 / 2 = 1 picks "|" and the odd
        // remainder makes it a long. The JVM uses the int forms for booleans as well, so their
        // node class is given no fixed signature.
        int group = (op - kIand) / 2;
        if ((op - kIand) % 2 == 0)
            node.reset(new IBinaryOperatorInstruction(c.lineNumber, offset, kBitwisePriorities[group],
                                                      kBitwise[group], nullptr, nullptr));
        else
            node.reset(new BinaryOperatorInstruction(c.lineNumber, offset, kBitwisePriorities[group],
                                                     wxS("J"), kBitwise[group], nullptr, nullptr));
    }
    // The right operand is on top. Popping in the other order would turn a - b into b - a, and the
    // same goes for division, remainder and shifts.
    node->value2 = PopValue(c);
    node->value1 = PopValue(c);
    PushNew(c, node, true);
    return 0;
}

int32_t NegFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    auto node =
        std::make_unique<UnaryOperatorInstruction>(c.lineNumber, offset, kTypeLetters[op - kIneg], nullptr);
    node->value = PopValue(c);
    PushNew(c, node, false);
    return 0;
}

int32_t IincFactory(FactoryContext& c, int32_t offset) {
    int32_t slot = U1(c, offset + 1);
    int32_t count = S1(c, offset + 2);
    // i++ used as a value compiles to iload then iinc: the load on top becomes a POSTINC.
    if (!c.stack->IsEmpty() && !IsJumpTarget(c, offset)) {
        Instruction* top = c.stack->Peek();
        // The load has to be on top and of the same slot; a load further down belongs to another
        // expression, and the iinc then stays a statement. A jump to the iinc rules the pair out
        // too, since that path would not have pushed the load.
        if (top->opcode == kIload && static_cast<IndexInstruction*>(top)->index == slot) {
            auto node = std::make_unique<IncInstruction>(POSTINC, c.lineNumber, offset, nullptr, count);
            // The load moves under the POSTINC, so the stack keeps its depth: one value off, one
            // on. It also stays in the typed list, where it was entered when it was pushed.
            node->value = PopValue(c);
            PushNew(c, node, true);
            return 2;
        }
    }
    auto node = std::make_unique<IInc>(c.lineNumber, offset, slot, count);
    AddStatement(c, node, true);
    return 2;
}

int32_t ConvertFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    const wxChar* signature;
    switch (op) {
    case kL2i:
    case kF2i:
    case kD2i:
        signature = wxS("I");
        break;
    case kF2l:
    case kD2l:
        signature = wxS("J");
        break;
    case kL2f:
    case kD2f:
        signature = wxS("F");
        break;
    case kI2b:
        signature = wxS("B");
        break;
    case kI2c:
        signature = wxS("C");
        break;
    // i2s is what remains. The widening conversions never get here, because MakeFactoryTable
    // overwrites their entries with WideningFactory.
    default:
        signature = wxS("S");
        break;
    }
    auto node = std::make_unique<ConvertInstruction>(c.lineNumber, offset, signature, nullptr);
    node->value = PopValue(c);
    PushNew(c, node, false);
    return 0;
}

int32_t CompareFactory(FactoryContext& c, int32_t offset) {
    // The placeholder says which way NaN goes: fcmpl and dcmpl give -1, fcmpg and dcmpg 1.
    uint8_t op = c.code[offset];
    const wxChar* kind = op == kLcmp ? wxS("<") : ((op == kFcmpl || op == kDcmpl) ? wxS("<l") : wxS("<g"));
    // lcmp and its float and double relatives leave -1, 0 or 1 for a branch such as iflt to test.
    // Keeping both operands in one node lets that branch, which pops the node as its value, still
    // reach what was compared.
    auto node = std::make_unique<BinaryOperatorInstruction>(c.lineNumber, offset, kPriorityRelational,
                                                            wxS("Z"), kind, nullptr, nullptr);
    node->value2 = PopValue(c);
    node->value1 = PopValue(c);
    PushNew(c, node, true);
    return 0;
}

int32_t IfFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    // Tells GotoFactory that a later goto with a value on the stack may sit between the two values
    // of cond ? a : b. The flag is not reset within one decoding pass.
    c.conditionalSeen = true;
    int32_t branch = S2(c, offset + 1);
    // ifeq to ifle test one value against zero, while the if_icmp and if_acmp forms in the last
    // branch compare two. Both index the same table from ifeq: if_icmplt is ifeq + 8 and finds
    // kCmpLess there.
    if (op >= kIfeq && op <= kIfle) {
        auto node = std::make_unique<IfInstruction>(IF, c.lineNumber, offset, kBranchComparison[op - kIfeq],
                                                    branch, nullptr);
        node->value = PopValue(c);
        AddStatement(c, node, false);
    } else if (op == kIfnull || op == kIfnonnull) {
        auto node = std::make_unique<IfInstruction>(
            IFXNULL, c.lineNumber, offset, op == kIfnull ? kCmpEqual : kCmpNotEqual, branch, nullptr);
        node->value = PopValue(c);
        AddStatement(c, node, false);
    } else {
        auto node = std::make_unique<IfCmp>(c.lineNumber, offset, kBranchComparison[op - kIfeq], branch,
                                            nullptr, nullptr);
        node->value2 = PopValue(c);
        node->value1 = PopValue(c);
        AddStatement(c, node, true);
    }
    return 2;
}

// A switch expression leaves each case's value on the stack and jumps past the last label,
// where the values meet. A conditional expression inside a case jumps the same way, but then
// some branch since the switch lands between the jump and its target, on the other value.
bool IsCaseValueJump(FactoryContext& c, int32_t offset, int64_t target) {
    if (c.switches == nullptr || c.switches->IsEmpty() || c.stack->IsEmpty())
        return false;
    // Only the innermost open switch is asked. The outer ones get their values when
    // CloseSwitchExpressions finishes the inner one.
    const OpenSwitch* open = c.switches->GetLast();
    // The jump must leave a value above what lay on the stack at the switch, and it must go beyond
    // the last label. A target at or before the last label lies among the cases and cannot be
    // where the values meet.
    if (c.stack->GetCount() <= open->depth || target <= open->lastLabel)
        return false;
    // Walks back over the statements made since the switch. For cond ? a : b in a case, with the
    // if landing at 50 and the goto at 47 going to 54, 47 < 50 <= 54 holds: the goto skips b and
    // carries a conditional's value, not the case's.
    for (uint32_t i = c.statements->GetCount(); i > 0; --i) {
        Instruction* statement = c.statements->Get(i - 1);
        if (statement->offset <= open->offset)
            break;
        if (statement->opcode != IF && statement->opcode != IFCMP && statement->opcode != IFXNULL)
            continue;
        int64_t branchTarget =
            int64_t(statement->offset) + static_cast<BranchInstruction*>(statement)->branch;
        if (branchTarget > offset && branchTarget <= target)
            return false;
    }
    return true;
}

// A case value the builder cannot place; the method is decoded once more with values going to
// locals, and fails when that does not place it either.
class CaseValueException : public UnexpectedInstructionException {
public:
    using UnexpectedInstructionException::UnexpectedInstructionException;
};

[[noreturn]] void RejectCaseValue() {
    throw new CaseValueException(wxS("A switch case leaves a value on the stack"));
}

// The label of the case whose code holds offset.
int32_t CaseLabelBefore(const OpenSwitch& open, int32_t offset) {
    // The labels are in ascending order, so the last one not beyond offset wins: with labels 20,
    // 30 and 40, offset 35 belongs to 30. An offset before the first label gives -1.
    int32_t label = -1;
    for (int32_t candidate : open.labels)
        if (candidate <= offset)
            label = candidate;
    return label;
}

// The value on top of the stack is the one of the case that holds offset.
void TakeCaseValue(FactoryContext& c, OpenSwitch& open, int32_t offset) {
    // Exactly one value may lie above the depth at the switch. With fewer there is nothing to
    // take, and with more the case left part of an unfinished expression.
    if (c.stack->GetCount() != open.depth + 1)
        RejectCaseValue();
    int32_t label = CaseLabelBefore(open, offset);
    for (int32_t taken : open.valueLabels)
        if (taken == label)
            RejectCaseValue(); // one value per case: anything else is more than a value
    // valueLabels and values are parallel lists: entry i of one belongs to entry i of the other.
    // The value's ownership goes from the stack to the open switch.
    open.valueLabels.Add(label);
    open.values.Add(PopValue(c));
}

// The jump of a case value to where the values meet.
void TakeJumpedCaseValue(FactoryContext& c, int32_t offset, int64_t target) {
    if (!IsCaseValueJump(c, offset, target))
        return;
    OpenSwitch& open = *c.switches->GetLast();
    // A negative end means that no join is known yet. The first value jump sets it, and the others
    // must go to the same place, since a switch expression has a single point where its values
    // meet.
    if (open.end >= 0 && open.end != target)
        RejectCaseValue();
    open.end = int32_t(target);
    TakeCaseValue(c, open, offset);
}

// Index of the first statement after the open switch's own; rejects when it is not there.
uint32_t StatementsAfterSwitch(FactoryContext& c, const OpenSwitch& open) {
    // Searches from the end because the switch is normally near it. The result is one past the
    // switch, so the switch itself is at the result minus one.
    PtrList<Instruction>& statements = *c.statements;
    uint32_t at = statements.GetCount();
    while (at > 0 && statements[at - 1] != open.node)
        --at;
    if (at == 0)
        RejectCaseValue();
    return at;
}

// At the join of a switch expression: the last case's value, then the switch and the jumps
// of its cases (all there is when each case is one value) become one expression node.
void CloseSwitchExpression(FactoryContext& c, int32_t offset) {
    OpenSwitch& open = *c.switches->GetLast();
    // The last case reaches the join without a jump, so its value is still on the stack. offset -
    // 1 is the last byte before the join and therefore lies in that case's code.
    if (c.stack->GetCount() > open.depth)
        TakeCaseValue(c, open, offset - 1);
    PtrList<Instruction>& statements = *c.statements;
    uint32_t at = StatementsAfterSwitch(c, open);
    for (uint32_t i = at; i < statements.GetCount(); ++i) {
        // These statements are deleted below, so anything but a goto to the join would vanish from
        // the method. Such a switch is rejected here and decoded again with its values in a local.
        Instruction* statement = statements[i];
        if (statement->opcode != kGoto ||
            statement->offset + static_cast<Goto*>(statement)->branch != open.end)
            RejectCaseValue(); // a case with statements of its own
    }
    // Every label has its value: one per case, in code order.
    for (int32_t label : open.labels) {
        // A label without a value means a case that gives none at the join, and an expression
        // could not say what happens for its keys.
        bool found = false;
        for (int32_t taken : open.valueLabels)
            found = found || taken == label;
        if (!found)
            RejectCaseValue();
    }
    Instruction* switchNode = open.node;
    int32_t defaultLabel;
    const Array<int32_t>* offsets;
    // Stays null for a tableswitch, whose keys are not stored but follow from low. The loop over
    // the offsets uses this to tell the two forms apart.
    const Array<int32_t>* keys = nullptr;
    Instruction** key;
    int32_t low = 0;
    if (switchNode->opcode == kTableswitch) {
        auto* table = static_cast<TableSwitch*>(switchNode);
        defaultLabel = table->offset + table->defaultOffset;
        offsets = &table->offsets;
        low = table->low;
        key = &table->key;
    } else {
        auto* lookup = static_cast<LookupSwitch*>(switchNode);
        defaultLabel = lookup->offset + lookup->defaultOffset;
        offsets = &lookup->offsets;
        keys = &lookup->keys;
        key = &lookup->key;
    }
    // The selector moves into the expression. Clearing the switch's own pointer right after keeps
    // the selector from being freed when the switch node is deleted.
    auto expression = std::make_unique<SwitchExpression>(switchNode->lineNumber, switchNode->offset, *key);
    *key = nullptr;
    // Values in code order; each label points at its value.
    List<int32_t> order;
    for (int32_t label : open.labels) {
        for (uint32_t i = 0; i < open.valueLabels.GetCount(); ++i)
            if (open.valueLabels[i] == label) {
                order.Add(label);
                // Set hands the value over and leaves null in its place, so the positions in
                // open.values still match valueLabels. order receives the labels in step with
                // expression->values and so serves as the index from label to value.
                expression->values.Add(open.values.Set(i, nullptr));
            }
    }
    auto valueIndex = [&order](int32_t label) {
        for (uint32_t i = 0; i < order.GetCount(); ++i)
            if (order[i] == label)
                return i;
        // Not reached for labels of this switch: the loop above has found a value for each, and
        // the default's label is among them.
        return uint32_t(0);
    };
    for (uint32_t i = 0; i < offsets->GetSize(); ++i) {
        int32_t label = switchNode->offset + (*offsets)[i];
        // A case that shares the default's value goes without saying.
        if (label == defaultLabel)
            continue;
        // In a tableswitch the key is the position plus low: with low 5 the offset at place 2 is
        // for key 7. The sum is made in 64 bits so that it cannot overflow on the way. Keys that
        // share a label get the same value index.
        expression->keys.Add(keys != nullptr ? (*keys)[i] : int32_t(int64_t(low) + i));
        expression->keyValues.Add(valueIndex(label));
    }
    expression->defaultValue = int32_t(valueIndex(defaultLabel));
    // Only the gotos checked above are left after the switch. Neither they nor the switch were
    // ever put on the typed list, so deleting them leaves no stale pointer there.
    while (statements.GetCount() > at)
        delete statements.RemoveAt(statements.GetCount() - 1);
    // offsets, keys and key point into this node, so it may go only after their last use.
    delete statements.RemoveAt(at - 1);
    // The reference open is dead after this line, and the expression below must not depend on it.
    delete c.switches->RemoveAt(c.switches->GetCount() - 1);
    Push(c, expression.release());
}

bool IsSwitchLabel(const OpenSwitch& open, uint32_t offset);

// The kind of local a case value goes to: 0 int, 1 long, 2 float, 3 double, 4 reference, or -1
// when the value does not say.
int SpillKindOf(FactoryContext& c, Instruction* value) {
    // These three are references by their kind of node, so they are settled before any signature
    // is asked for. No variable table is passed below, which leaves a local's signature without
    // that help.
    if (value->opcode == kAconstNull || value->opcode == kAload || dynamic_cast<AALoad*>(value) != nullptr)
        return 4;
    wxString signature = value->GetReturnedSignature(&Pool(c), nullptr);
    // Without a signature only an iload still tells its kind. The -1 for anything else makes
    // SpillCaseValue reject the switch instead of guessing a type for the local.
    if (signature.IsEmpty())
        return value->opcode == kIload ? 0 : -1;
    wxChar letter = signature[0];
    if (letter == wxS('L') || letter == wxS('['))
        return 4;
    if (signature.length() != 1)
        return -1;
    switch (letter) {
    case wxS('I'):
    case wxS('Z'):
    case wxS('B'):
    case wxS('C'):
    case wxS('S'):
    case wxS('X'): // the guesses for an int constant that may be a boolean or a char
    case wxS('Y'):
        return 0;
    case wxS('J'):
        return 1;
    case wxS('F'):
        return 2;
    case wxS('D'):
        return 3;
    default:
        return -1;
    }
}

// The value on top of the stack goes to the switch's local.
void SpillCaseValue(FactoryContext& c, OpenSwitch& open) {
    Instruction* value = c.stack->Peek();
    int kind = SpillKindOf(c, value);
    // One local holds the values of all cases, so their kinds must agree. A switch that gives an
    // int in one case and a reference in another is rejected.
    if (kind < 0 || (open.spillKind >= 0 && open.spillKind != kind))
        RejectCaseValue();
    // The local is chosen at the first value and kept for the rest of the switch.
    if (open.spillSlot < 0) {
        open.spillSlot = c.nextSpillSlot;
        open.spillKind = kind;
        // Two slots are taken whatever the kind, so that a long or double never overlaps the local
        // of the next switch.
        c.nextSpillSlot += 2;
    }
    std::unique_ptr<StoreInstruction> node;
    // The store takes the line and offset of its value and not those of the jump, which places it
    // inside the case, ahead of the goto added after it.
    if (kind == 0)
        node.reset(new IStore(value->lineNumber, value->offset, open.spillSlot, nullptr));
    else if (kind == 4)
        node.reset(new AStore(value->lineNumber, value->offset, open.spillSlot, nullptr));
    else
        node.reset(new StoreInstruction(STORE, value->lineNumber, value->offset, open.spillSlot,
                                        kTypeLetters[kind], nullptr));
    node->valueref = PopValue(c);
    // Remembered, without ownership, so that CloseSpilledSwitches can point the store to another
    // local if this switch turns out to be the value of an outer one.
    open.spillStores.Add(node.get());
    AddStatement(c, node, true);
}

// A jump that carries a case value to where the values meet: the value goes to the local of
// the innermost switch it belongs to. A jump past the last label that leaves an earlier case
// is one, as is a jump to the known join; a jump inside a case is a conditional's.
bool SpillJumpedCaseValue(FactoryContext& c, int32_t offset, int64_t target) {
    if (c.switches->IsEmpty() || c.stack->IsEmpty())
        return false;
    uint32_t count = c.stack->GetCount();
    for (uint32_t i = c.switches->GetCount(); i > 0; --i) {
        OpenSwitch& open = *(*c.switches)[i - 1];
        // The value must be the only one above what lay on the stack at this switch. That picks
        // the right switch when several are nested at different depths.
        if (open.depth + 1 != count || offset <= open.offset)
            continue;
        // With labels 20 and 40, a goto at 33 to 52 leaves the first case past the last label, so
        // 52 becomes the join. A goto at 45 to 52 starts in the last case, where a conditional
        // could jump the same way, and counts only once 52 is known to be the join.
        bool join = open.end >= 0 ? open.end == target : (target > open.lastLabel && offset < open.lastLabel);
        if (!join)
            continue;
        open.end = int32_t(target);
        SpillCaseValue(c, open);
        // CloseSpilledSwitch compares the branches that reach the join with this list, since a
        // branch that is not in it would arrive without a stored value.
        open.spillJumps.Add(offset);
        return true;
    }
    return false;
}

bool IsBranchStatement(const Instruction* statement) {
    return statement->opcode == kGoto || statement->opcode == IF || statement->opcode == IFCMP ||
           statement->opcode == IFXNULL;
}

// The displacement of a branch statement: a goto is no BranchInstruction.
int32_t BranchDisplacement(const Instruction* statement) {
    return statement->opcode == kGoto ? static_cast<const Goto*>(statement)->branch
                                      : static_cast<const BranchInstruction*>(statement)->branch;
}

// Whether a switch statement has a label at offset.
bool SwitchLabelsReach(const Instruction* statement, int32_t offset) {
    const Array<int32_t>* offsets;
    int32_t defaultOffset;
    if (statement->opcode == kTableswitch) {
        offsets = &static_cast<const TableSwitch*>(statement)->offsets;
        defaultOffset = static_cast<const TableSwitch*>(statement)->defaultOffset;
    } else if (statement->opcode == kLookupswitch) {
        offsets = &static_cast<const LookupSwitch*>(statement)->offsets;
        defaultOffset = static_cast<const LookupSwitch*>(statement)->defaultOffset;
    } else {
        return false;
    }
    if (int64_t(statement->offset) + defaultOffset == offset)
        return true;
    for (uint32_t i = 0; i < offsets->GetSize(); ++i)
        if (int64_t(statement->offset) + (*offsets)[i] == offset)
            return true;
    return false;
}

// Whether some instruction in [from, to) writes the local at slot (a long or double one takes
// slot and the one after it).
bool SlotWrittenIn(FactoryContext& c, int32_t slot, int32_t from, int32_t to) {
    // Reads the bytecode and not the nodes, so that writes which ended up inside an expression,
    // such as an iinc turned into a POSTINC, are seen as well.
    for (int32_t at = from; at >= 0 && at < to && uint32_t(at) < c.codeLength;) {
        uint8_t op = c.code[at];
        int32_t written = -1;
        uint8_t kind = 0; // the opcode that says the width: a store or iinc
        if (op >= kIstore && op <= kAstore && uint32_t(at) + 1 < c.codeLength) {
            written = c.code[at + 1];
            kind = op;
        } else if (op >= kIstore0 && op <= kAstore3) {
            written = (op - kIstore0) % 4;
            kind = uint8_t(kIstore + (op - kIstore0) / 4);
        } else if (op == kIinc && uint32_t(at) + 1 < c.codeLength) {
            written = c.code[at + 1];
            kind = op;
        } else if (op == kWide && uint32_t(at) + 3 < c.codeLength) {
            // After wide comes the real opcode and then a two-byte slot. kind takes that opcode,
            // so the width test below works as for the short forms.
            kind = c.code[at + 1];
            if ((kind >= kIstore && kind <= kAstore) || kind == kIinc)
                written = (c.code[at + 2] << 8) | c.code[at + 3];
        } else if (op == kRet) {
            // A ret counts as a write to any slot, which leads the caller to treat the value as
            // changed.
            return true;
        }
        if (written >= 0) {
            int32_t width = (kind == kLstore || kind == kDstore) ? 2 : 1;
            // slot is treated as two slots wide because the caller does not say its type. For slot
            // 4, an lstore 3 covers 3 and 4 and counts, an istore 5 counts as well, and an istore
            // 3 does not.
            if (written <= slot + 1 && slot < written + width)
                return true;
        }
        int32_t next = GetNextInstructionOffset(c.code, c.codeLength, at);
        if (next <= at)
            break;
        at = next;
    }
    return false;
}

// Values below the switch were computed before it; they may wait for its end only when their
// evaluation does not depend on it: constants, and locals no case writes.
bool StableBelow(FactoryContext& c, const OpenSwitch& open) {
    const List<Instruction*>& entries = c.stack->GetList();
    // The switch becomes a statement while these entries are still waiting on the stack, so they
    // end up evaluated after it. For a call or a field read that could change the result, which is
    // why only the kinds listed below pass.
    for (uint32_t i = 0; i < open.depth && i < entries.GetCount(); ++i) {
        Instruction* entry = entries[i];
        uint16_t op = entry->opcode;
        bool constant = op == ICONST || op == kBipush || op == kSipush || op == LCONST || op == FCONST ||
                        op == DCONST || op == kLdc || op == kLdcW || op == kLdc2W || op == kAconstNull;
        if (constant)
            continue;
        bool load = op == kIload || op == LOAD || op == kAload;
        // The range runs from the switch to the join, which covers the code of all the cases.
        // open.end must therefore be known when this is called.
        if (!load || SlotWrittenIn(c, static_cast<IndexInstruction*>(entry)->index, open.offset, open.end))
            return false;
    }
    return true;
}

// Where the values of a switch whose cases went to its local meet: the last case's value, if it
// falls in, goes there too, and the local's value takes the switch's place on the stack.
void CloseSpilledSwitch(FactoryContext& c, uint32_t index, int32_t offset) {
    PtrList<OpenSwitch>& switches = *c.switches;
    // Switch statements inside the cases ended before here.
    while (switches.GetCount() > index + 1) {
        OpenSwitch* inner = switches.GetLast();
        // An inner switch that still has values in its local has not reached its own join, so it
        // cannot be dropped here.
        if (inner->spillSlot >= 0)
            RejectCaseValue();
        delete switches.RemoveAt(switches.GetCount() - 1);
    }
    OpenSwitch& open = *switches.GetLast();
    // The last case falls into the join without a jump and so still has its value on the stack. It
    // is stored now, and the stack is then back at the depth it had at the switch.
    if (c.stack->GetCount() == open.depth + 1)
        SpillCaseValue(c, open);
    if (c.stack->GetCount() != open.depth || open.spillSlot < 0 || !StableBelow(c, open))
        RejectCaseValue();
    // Nothing but the case values' jumps may come here from inside the switch.
    PtrList<Instruction>& statements = *c.statements;
    // Scans the statements made since the switch. A path that reached the join without going
    // through one of the stores would read a local that was never set.
    for (uint32_t i = StatementsAfterSwitch(c, open); i < statements.GetCount(); ++i) {
        Instruction* statement = statements[i];
        // A jsr or a switch label at the join gives a way in that carries no stored value, so
        // neither is accepted.
        if (statement->opcode == kJsr || SwitchLabelsReach(statement, offset))
            RejectCaseValue();
        if (!IsBranchStatement(statement) || int64_t(statement->offset) + BranchDisplacement(statement) != offset)
            continue;
        bool carried = false;
        for (int32_t jump : open.spillJumps)
            carried = carried || jump == statement->offset;
        if (!carried)
            RejectCaseValue();
    }
    // The load sits at the join's offset and is pushed before the instruction there is decoded,
    // which can then pop it like any other value. It is typed, like the loads that the code
    // contains itself.
    Instruction* load;
    if (open.spillKind == 0)
        load = new ILoad(c.lineNumber, offset, open.spillSlot);
    else if (open.spillKind == 4)
        load = new ALoad(c.lineNumber, offset, open.spillSlot);
    else
        load = new LoadInstruction(LOAD, c.lineNumber, offset, open.spillSlot, kTypeLetters[open.spillKind]);
    c.typedInstructions->Add(load);
    Push(c, load);
    delete switches.RemoveAt(switches.GetCount() - 1);
}

// A switch whose values meet beyond the next label of the switch around it gives that switch's
// values (javac chains the jumps): both go to one local. Switches that end here close.
void CloseSpilledSwitches(FactoryContext& c, int32_t offset) {
    PtrList<OpenSwitch>& switches = *c.switches;
    while (switches.GetCount() >= 2 && switches.GetLast()->spillSlot >= 0 && switches.GetLast()->end > offset) {
        OpenSwitch& inner = *switches.GetLast();
        OpenSwitch& outer = *switches[switches.GetCount() - 2];
        // Merging waits for a label of the outer switch: there the inner switch has given its
        // value as the whole of one outer case.
        if (offset <= outer.offset || !IsSwitchLabel(outer, uint32_t(offset)))
            break;
        // Both switches must lead to the same join and have started at the same depth. The stack
        // must be back at that depth too, since the inner values are in their local by now.
        if ((outer.end >= 0 && outer.end != inner.end) || inner.depth != outer.depth ||
            c.stack->GetCount() != outer.depth)
            RejectCaseValue();
        // If the outer switch has no local yet it takes over the inner one's. Otherwise the inner
        // stores are redirected: with the outer local at slot 10 and the inner one at 12, the
        // stores to 12 now write 10.
        if (outer.spillSlot < 0) {
            outer.spillSlot = inner.spillSlot;
            outer.spillKind = inner.spillKind;
        } else if (outer.spillKind != inner.spillKind) {
            RejectCaseValue();
        }
        // The stores and jumps pass to the outer switch so that its own closing, or a further
        // merge, covers them too. This must be done before the inner switch is deleted.
        for (StoreInstruction* store : inner.spillStores) {
            store->index = outer.spillSlot;
            outer.spillStores.Add(store);
        }
        for (int32_t jump : inner.spillJumps)
            outer.spillJumps.Add(jump);
        outer.end = inner.end;
        delete switches.RemoveAt(switches.GetCount() - 1);
    }
    for (uint32_t i = switches.GetCount(); i > 0; --i) {
        OpenSwitch& open = *switches[i - 1];
        if (open.end == offset && open.spillSlot >= 0) {
            CloseSpilledSwitch(c, i - 1, offset);
            // Closing a switch also removes those inside it, so i may be past the end of the list.
            // It is set so that the loop's own decrement starts again at the innermost switch
            // left.
            i = switches.GetCount() + 1;
            continue;
        }
        // A label of a switch while one inside it still waits for its values beyond it.
        if (open.spillSlot >= 0 && open.end > offset)
            for (uint32_t k = 0; k + 1 < i; ++k)
                if (offset > switches[k]->offset && IsSwitchLabel(*switches[k], uint32_t(offset)))
                    RejectCaseValue();
    }
}

bool IsSwitchLabel(const OpenSwitch& open, uint32_t offset) {
    // Taking the address of the first label needs at least one entry. The binary search relies on
    // the labels being in ascending order, as OpenSwitchCases leaves them.
    if (open.labels.IsEmpty())
        return false;
    const int32_t* first = &open.labels[0];
    const int32_t* last = first + open.labels.GetCount();
    return std::binary_search(first, last, int32_t(offset));
}

// A switch expression ends where its values meet, or, as the value of a case of another
// switch expression whose jumps javac chains to the same place, at that switch's next label.
void CloseSwitchExpressions(FactoryContext& c, int32_t offset) {
    PtrList<OpenSwitch>& switches = *c.switches;
    while (switches.GetCount() >= 2 && switches.GetLast()->end >= 0) {
        OpenSwitch& inner = *switches.GetLast();
        OpenSwitch& outer = *switches[switches.GetCount() - 2];
        if (offset <= outer.offset || !IsSwitchLabel(outer, uint32_t(offset)) || offset >= inner.end)
            break;
        if (outer.end >= 0 && outer.end != inner.end)
            RejectCaseValue();
        // Saved first, because closing the inner switch deletes it. The outer switch then gets the
        // same join, to which its other cases must jump as well.
        int32_t end = inner.end;
        CloseSwitchExpression(c, offset);
        outer.end = end;
        // Closing the inner switch has left its expression on the stack, and that is the outer
        // case's value. offset is already the next outer label, so offset - 1 is used to find the
        // case that ends here.
        TakeCaseValue(c, outer, offset - 1);
    }
    // Nested switches can end at the same offset. The innermost closes first, and its expression
    // is then on the stack as the last value of the one around it.
    while (!switches.IsEmpty() && switches.GetLast()->end == offset)
        CloseSwitchExpression(c, offset);
}

void OpenSwitchCases(FactoryContext& c, Instruction* node, int32_t offset, int32_t defaultOffset,
                     const Array<int32_t>& offsets) {
    if (c.switches == nullptr)
        return;
    auto open = std::make_unique<OpenSwitch>();
    open->offset = offset;
    // Borrowed: the caller adds the node to the statement list right after this, and
    // StatementsAfterSwitch later finds it there by its address.
    open->node = node;
    // The callers have popped the selector already, so this counts just what lies below the
    // switch. A case value shows up later as one entry more than this.
    open->depth = c.stack->GetCount();
    open->lastLabel = offset;
    // Several keys of one case share its label; each label is kept once.
    List<int32_t> labels(offsets.GetSize() + 1);
    // The default's label is listed with the others, so the default needs a value as well. It also
    // means that labels is never empty. A default at 60 with cases at 24, 24 and 40 leaves 24, 40,
    // 60 after sorting, and lastLabel is 60.
    labels.Add(int32_t(int64_t(offset) + defaultOffset));
    for (uint32_t i = 0; i < offsets.GetSize(); ++i)
        labels.Add(int32_t(int64_t(offset) + offsets[i]));
    int32_t* first = &labels[0];
    std::sort(first, first + labels.GetCount());
    for (uint32_t i = 0; i < labels.GetCount(); ++i)
        if (i == 0 || labels[i] != labels[i - 1])
            open->labels.Add(labels[i]);
    open->lastLabel = std::max(open->lastLabel, open->labels.GetLast());
    c.switches->Add(open.release());
}

int32_t GotoFactory(FactoryContext& c, int32_t offset) {
    int32_t branch = S2(c, offset + 1);
    bool carried = false;
    // The second pass stores a case value in a local and reports that it did. The first pass pops
    // the value into the open switch, to be joined into an expression at the end.
    if (c.spillCaseValues)
        carried = SpillJumpedCaseValue(c, offset, int64_t(offset) + branch);
    else
        TakeJumpedCaseValue(c, offset, int64_t(offset) + branch);
    // cond ? a : b leaves a on the stack before the goto over b; a is kept in a TernaryOpStore
    // that the expression passes later join with the condition and b.
    // Statements are only ever appended (an iinc is the one that can go again), so one flag
    // answers whether a conditional branch precedes, without a scan per goto.
    if (!carried && !c.stack->IsEmpty() && !c.statements->IsEmpty() && c.conditionalSeen) {
        int64_t target = int64_t(offset) + branch;
        // The end is held to the code's length, so that the search below stays inside the code.
        int32_t end = target > int64_t(c.codeLength) ? int32_t(c.codeLength) : int32_t(target);
        // Finds where b ends. With the goto at 8, b an iload_2 at 11 and the target 12, the result
        // is 11: the last instruction before the target that leaves a value.
        int32_t last = FindLastValueInstructionOffset(c.code, c.codeLength, offset, end);
        Instruction* value = c.stack->Peek();
        // The store takes the position of the value a and not that of the goto, and it is added
        // before the goto so that the two stay in code order.
        auto store = std::make_unique<TernaryOpStore>(value->lineNumber, value->offset, nullptr, last);
        store->objectref = PopValue(c);
        AddStatement(c, store, true);
    }
    auto node = std::make_unique<Goto>(c.lineNumber, offset, branch);
    AddStatement(c, node, false);
    return 2;
}

int32_t GotoWFactory(FactoryContext& c, int32_t offset) {
    if (c.spillCaseValues)
        SpillJumpedCaseValue(c, offset, int64_t(offset) + S4(c, offset + 1));
    else
        TakeJumpedCaseValue(c, offset, int64_t(offset) + S4(c, offset + 1));
    auto node = std::make_unique<Goto>(c.lineNumber, offset, S4(c, offset + 1));
    AddStatement(c, node, false);
    return 4;
}

int32_t JsrFactory(FactoryContext& c, int32_t offset) {
    bool wide = c.code[offset] == kJsrW;
    // Nothing is pushed here. The return address appears on the stack at the subroutine's entry,
    // where the decoding loop pushes a ReturnAddressLoad.
    auto node = std::make_unique<Jsr>(c.lineNumber, offset, wide ? S4(c, offset + 1) : S2(c, offset + 1));
    AddStatement(c, node, false);
    return wide ? 4 : 2;
}

int32_t RetFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<Ret>(c.lineNumber, offset, U1(c, offset + 1));
    AddStatement(c, node, false);
    return 1;
}

int32_t TableSwitchFactory(FactoryContext& c, int32_t offset) {
    // Must come before the count is used: it throws when the bounds are reversed or the table runs
    // past the code. A forged high bound thus fails here and does not lead to a huge array.
    int32_t end = GetTableSwitchEnd(c.code, c.codeLength, offset);
    int64_t a = SwitchOperandsStart(offset);
    auto node = std::make_unique<TableSwitch>(c.lineNumber, offset);
    node->defaultOffset = S4(c, a);
    node->low = S4(c, a + 4);
    node->high = S4(c, a + 8);
    // Worked out in 64 bits, since high - low can exceed the range of an int. The check above has
    // made the result at least 1.
    uint32_t count = uint32_t(int64_t(node->high) - node->low + 1);
    node->offsets.SetSize(count);
    for (uint32_t i = 0; i < count; ++i)
        node->offsets[i] = S4(c, a + 12 + int64_t(i) * 4);
    // The selector has to be off the stack before OpenSwitchCases notes the depth, or case values
    // would be looked for one entry too high.
    node->key = PopValue(c);
    OpenSwitchCases(c, node.get(), offset, node->defaultOffset, node->offsets);
    AddStatement(c, node, false);
    // end is the index of the last operand byte, so the difference counts the padding and the
    // operands, which is what the loop expects.
    return end - offset;
}

int32_t LookupSwitchFactory(FactoryContext& c, int32_t offset) {
    int32_t end = GetLookupSwitchEnd(c.code, c.codeLength, offset);
    int64_t a = SwitchOperandsStart(offset);
    auto node = std::make_unique<LookupSwitch>(c.lineNumber, offset);
    node->defaultOffset = S4(c, a);
    int32_t pairs = S4(c, a + 4);
    // A negative pair count reads as no pairs, in step with GetLookupSwitchEnd; the arrays and the
    // instruction's length would disagree otherwise.
    uint32_t count = pairs > 0 ? uint32_t(pairs) : 0;
    node->keys.SetSize(count);
    node->offsets.SetSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A pair is eight bytes, the key first and then the offset, so keys start at a + 8 and
        // offsets at a + 12.
        node->keys[i] = S4(c, a + 8 + int64_t(i) * 8);
        node->offsets[i] = S4(c, a + 12 + int64_t(i) * 8);
    }
    node->key = PopValue(c);
    OpenSwitchCases(c, node.get(), offset, node->defaultOffset, node->offsets);
    AddStatement(c, node, false);
    return end - offset;
}

int32_t ReturnFactory(FactoryContext& c, int32_t offset) {
    if (c.code[offset] == kReturn) {
        auto node = std::make_unique<Return>(c.lineNumber, offset);
        AddStatement(c, node, false);
        return 0;
    }
    auto node = std::make_unique<ReturnInstruction>(c.lineNumber, offset, nullptr);
    node->valueref = PopValue(c);
    AddStatement(c, node, true);
    return 0;
}

int32_t FieldFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    uint32_t index = U2(c, offset + 1);
    CheckFieldIndex(c, index);
    switch (op) {
    case kGetstatic: {
        auto node = std::make_unique<GetStatic>(c.lineNumber, offset, int32_t(index));
        PushNew(c, node, false);
        break;
    }
    case kPutstatic: {
        auto node = std::make_unique<PutStatic>(c.lineNumber, offset, int32_t(index), nullptr);
        node->valueref = PopValue(c);
        AddStatement(c, node, true);
        break;
    }
    case kGetfield: {
        auto node = std::make_unique<GetField>(c.lineNumber, offset, int32_t(index), nullptr);
        node->objectref = PopValue(c);
        PushNew(c, node, false);
        break;
    }
    default: {
        auto node = std::make_unique<PutField>(c.lineNumber, offset, int32_t(index), nullptr, nullptr);
        // The value lies above the object whose field is set, so it comes off first.
        node->valueref = PopValue(c);
        node->objectref = PopValue(c);
        AddStatement(c, node, true);
        break;
    }
    }
    return 2;
}

void ReverseArguments(PtrList<Instruction>& args) {
    // Arguments are popped from last to first: f(a, b, c) gives c, b, a, and swapping the ends
    // restores the source order. The middle one of an odd number stays where it is.
    uint32_t n = args.GetCount();
    for (uint32_t i = 0; i < n / 2; ++i)
        std::swap(args[i], args[n - 1 - i]);
}

int32_t InvokeFactory(FactoryContext& c, int32_t offset) {
    uint8_t op = c.code[offset];
    uint32_t index = U2(c, offset + 1);
    ConstantMethodref* method = Pool(c).GetConstantMethodref(index);
    if (method == nullptr)
        InvalidEntry();
    // Fills in the parameter and return signatures that the rest of this method reads. Without it
    // the number of arguments to pop is not known.
    PrepareMethodReference(Pool(c), method);
    std::unique_ptr<InvokeInstruction> node;
    switch (op) {
    case kInvokevirtual:
        node.reset(new Invokevirtual(c.lineNumber, offset, int32_t(index)));
        break;
    case kInvokespecial:
        node.reset(new Invokespecial(c.lineNumber, offset, int32_t(index)));
        break;
    case kInvokestatic:
        node.reset(new Invokestatic(c.lineNumber, offset, int32_t(index)));
        break;
    default:
        node.reset(new Invokeinterface(c.lineNumber, offset, int32_t(index)));
        break;
    }
    // Counts values and not slots: a long argument is one node on the stack, so it takes one pop.
    uint32_t count = static_cast<uint32_t>(method->parameterSignatures.GetCount());
    for (uint32_t i = 0; i < count; ++i)
        node->args.Add(PopValue(c));
    ReverseArguments(node->args);
    // The receiver was pushed before the arguments, so it is on top only once they are all gone.
    if (op != kInvokestatic)
        static_cast<InvokeNoStaticInstruction*>(node.get())->objectref = PopValue(c);
    if (method->returnSignature == wxS("V"))
        AddStatement(c, node, true);
    else
        PushNew(c, node, true);
    // invokeinterface has two more operand bytes after its index, a count and a zero, which are
    // skipped unread.
    return op == kInvokeinterface ? 4 : 2;
}

// invokedynamic: operands popped per the call site's descriptor, the result pushed unless
// it is void; the two zero bytes after the index are not checked.
int32_t InvokeDynamicFactory(FactoryContext& c, int32_t offset) {
    uint32_t index = U2(c, offset + 1);
    auto node = std::make_unique<InvokeDynamic>(c.lineNumber, offset, int32_t(index));
    // Must come before the pops, because it supplies the parameter signatures that say how many
    // operands to take.
    node->Resolve(*c.classFile);
    uint32_t count = static_cast<uint32_t>(node->parameterSignatures.GetCount());
    for (uint32_t i = 0; i < count; ++i)
        node->args.Add(PopValue(c));
    ReverseArguments(node->args);
    node->FoldReceiverNullCheck(Pool(c), *c.statements, *c.typedInstructions);
    // Typed: the operand types tell the types of the variables passed.
    if (node->returnSignature == wxS("V"))
        AddStatement(c, node, true);
    else
        PushNew(c, node, true);
    return 4;
}

int32_t NewFactory(FactoryContext& c, int32_t offset) {
    uint32_t index = U2(c, offset + 1);
    CheckClassIndex(c, index);
    auto node = std::make_unique<New>(c.lineNumber, offset, int32_t(index));
    // A dup and a constructor call usually follow. The dup then moves this node into a DupStore,
    // and the call takes one of the store's loads as its receiver.
    PushNew(c, node, true);
    return 2;
}

int32_t NewArrayFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<NewArray>(c.lineNumber, offset, U1(c, offset + 1), nullptr);
    node->dimension = PopValue(c);
    PushNew(c, node, false);
    return 1;
}

int32_t ANewArrayFactory(FactoryContext& c, int32_t offset) {
    uint32_t index = U2(c, offset + 1);
    CheckClassIndex(c, index);
    auto node = std::make_unique<ANewArray>(c.lineNumber, offset, int32_t(index), nullptr);
    node->dimension = PopValue(c);
    PushNew(c, node, true);
    return 2;
}

int32_t ArrayLengthFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<ArrayLength>(c.lineNumber, offset, nullptr);
    node->arrayref = PopValue(c);
    PushNew(c, node, false);
    return 0;
}

int32_t AThrowFactory(FactoryContext& c, int32_t offset) {
    auto node = std::make_unique<AThrow>(c.lineNumber, offset, nullptr);
    node->value = PopValue(c);
    AddStatement(c, node, false);
    return 0;
}

int32_t TypeCheckFactory(FactoryContext& c, int32_t offset) {
    uint32_t index = U2(c, offset + 1);
    CheckClassIndex(c, index);
    if (c.code[offset] == kCheckcast) {
        auto node = std::make_unique<CheckCast>(c.lineNumber, offset, int32_t(index), nullptr);
        node->objectref = PopValue(c);
        PushNew(c, node, false);
    } else {
        auto node = std::make_unique<InstanceOf>(c.lineNumber, offset, int32_t(index), nullptr);
        node->objectref = PopValue(c);
        PushNew(c, node, false);
    }
    return 2;
}

int32_t MonitorFactory(FactoryContext& c, int32_t offset) {
    std::unique_ptr<MonitorInstruction> node;
    if (c.code[offset] == kMonitorenter)
        node.reset(new MonitorEnter(c.lineNumber, offset, nullptr));
    else
        node.reset(new MonitorExit(c.lineNumber, offset, nullptr));
    node->objectref = PopValue(c);
    AddStatement(c, node, false);
    return 0;
}

int32_t WideFactory(FactoryContext& c, int32_t offset) {
    // The opcode after the prefix decides the form. Slots are two bytes wide here, so locals
    // beyond 255 can be reached.
    uint8_t op = U1(c, offset + 1);
    if (op == kIinc) {
        auto node = std::make_unique<IInc>(c.lineNumber, offset, U2(c, offset + 2), S2(c, offset + 4));
        AddStatement(c, node, true);
        return 5;
    }
    int32_t slot = U2(c, offset + 2);
    if (op >= kIload && op <= kDload) {
        static const wxChar* const kSignatures[4] = {wxS("I"), wxS("J"), wxS("F"), wxS("D")};
        // An int keeps the opcode kIload and does not become LOAD, so tests for that opcode, like
        // the one in IincFactory, treat it as any other int load.
        auto node = std::make_unique<LoadInstruction>(op == kIload ? uint16_t(kIload) : uint16_t(LOAD),
                                                      c.lineNumber, offset, slot, kSignatures[op - kIload]);
        PushNew(c, node, true);
    } else if (op == kAload) {
        auto node = std::make_unique<ALoad>(c.lineNumber, offset, slot);
        PushNew(c, node, true);
    } else if (op >= kIstore && op <= kDstore) {
        static const wxChar* const kSignatures[4] = {wxS("I"), wxS("J"), wxS("F"), wxS("D")};
        auto node = std::make_unique<StoreInstruction>(op == kIstore ? uint16_t(kIstore) : uint16_t(STORE),
                                                       c.lineNumber, offset, slot, kSignatures[op - kIstore],
                                                       nullptr);
        node->valueref = PopValue(c);
        AddStatement(c, node, true);
    } else if (op == kAstore) {
        auto node = std::make_unique<AStore>(c.lineNumber, offset, slot, nullptr);
        node->valueref = PopValue(c);
        AddStatement(c, node, true);
    } else if (op == kRet) {
        auto node = std::make_unique<Ret>(c.lineNumber, offset, slot);
        AddStatement(c, node, false);
    }
    // The prefix is followed by the opcode and a two-byte slot, three bytes in all. The iinc form
    // above returns 5 for its count of two more bytes, and GetWideEnd has to give the same
    // lengths.
    return 3;
}

int32_t MultiANewArrayFactory(FactoryContext& c, int32_t offset) {
    uint32_t index = U2(c, offset + 1);
    CheckClassIndex(c, index);
    uint8_t dimensions = U1(c, offset + 3);
    auto node = std::make_unique<MultiANewArray>(c.lineNumber, offset, int32_t(index), dimensions);
    // The dimensions stay in the order they are popped, without the reversal that arguments get:
    // for new int[2][3] the 3 comes first, so dimensions[0] holds the last dimension.
    for (uint32_t i = 0; i < dimensions; ++i)
        node->dimensions[i] = PopValue(c);
    PushNew(c, node, true);
    return 3;
}

// The array is wrapped in a struct because a constexpr function can return a struct but not an
// array.
struct FactoryTable {
    InstructionFactory entries[256];
};

// Both ends of the range are included. A later call overwrites an earlier one, which
// MakeFactoryTable relies on for the conversions.
constexpr void SetFactories(FactoryTable& table, int from, int to, InstructionFactory factory) {
    for (int op = from; op <= to; ++op)
        table.entries[op] = factory;
}

constexpr FactoryTable MakeFactoryTable() {
    // The braces set all entries to null. Opcodes that get no factory below stay null, and the
    // decoding loop steps over them.
    FactoryTable table{};
    {
        SetFactories(table, kNop, kNop, Nothing);
        SetFactories(table, kAconstNull, kAconstNull, AConstNullFactory);
        SetFactories(table, kIconstM1, kDconst1, ConstFactory);
        SetFactories(table, kBipush, kBipush, BIPushFactory);
        SetFactories(table, kSipush, kSipush, SIPushFactory);
        SetFactories(table, kLdc, kLdc2W, LdcFactory);
        SetFactories(table, kIload, kAload3, LoadFactory);
        SetFactories(table, kIaload, kSaload, ArrayLoadFactory);
        SetFactories(table, kIstore, kAstore3, StoreFactory);
        SetFactories(table, kIastore, kSastore, ArrayStoreFactory);
        SetFactories(table, kPop, kPop2, PopFactory);
        SetFactories(table, kDup, kDup2X2, DupFactory);
        SetFactories(table, kSwap, kSwap, SwapFactory);
        SetFactories(table, kIadd, kDrem, ArithmeticFactory);
        SetFactories(table, kIneg, kDneg, NegFactory);
        SetFactories(table, kIshl, kLxor, ArithmeticFactory);
        SetFactories(table, kIinc, kIinc, IincFactory);
        // The order matters here: the whole range of conversions is set first, and then the
        // widening ones are replaced. Moving this line below the next three would give i2l a
        // conversion node.
        SetFactories(table, kI2l, kI2s, ConvertFactory);
        SetFactories(table, kI2l, kI2d, WideningFactory);
        SetFactories(table, kL2d, kL2d, WideningFactory);
        SetFactories(table, kF2d, kF2d, WideningFactory);
        SetFactories(table, kLcmp, kDcmpg, CompareFactory);
        SetFactories(table, kIfeq, kIfAcmpne, IfFactory);
        SetFactories(table, kGoto, kGoto, GotoFactory);
        SetFactories(table, kJsr, kJsr, JsrFactory);
        SetFactories(table, kRet, kRet, RetFactory);
        SetFactories(table, kTableswitch, kTableswitch, TableSwitchFactory);
        SetFactories(table, kLookupswitch, kLookupswitch, LookupSwitchFactory);
        SetFactories(table, kIreturn, kReturn, ReturnFactory);
        SetFactories(table, kGetstatic, kPutfield, FieldFactory);
        SetFactories(table, kInvokevirtual, kInvokeinterface, InvokeFactory);
        SetFactories(table, kInvokedynamic, kInvokedynamic, InvokeDynamicFactory);
        SetFactories(table, kNew, kNew, NewFactory);
        SetFactories(table, kNewarray, kNewarray, NewArrayFactory);
        SetFactories(table, kAnewarray, kAnewarray, ANewArrayFactory);
        SetFactories(table, kArraylength, kArraylength, ArrayLengthFactory);
        SetFactories(table, kAthrow, kAthrow, AThrowFactory);
        SetFactories(table, kCheckcast, kInstanceof, TypeCheckFactory);
        SetFactories(table, kMonitorenter, kMonitorexit, MonitorFactory);
        SetFactories(table, kWide, kWide, WideFactory);
        SetFactories(table, kMultianewarray, kMultianewarray, MultiANewArrayFactory);
        SetFactories(table, kIfnull, kIfnonnull, IfFactory);
        SetFactories(table, kGotoW, kGotoW, GotoWFactory);
        SetFactories(table, kJsrW, kJsrW, JsrFactory);
    }
    return table;
}

// Built at compile time, so the table is ready before any static initialiser could use it.
constexpr FactoryTable kFactoryTable = MakeFactoryTable();

// ---------------------------------------------------------------------------------------
// Build

bool IsBranchWithShortDisplacement(uint8_t op) {
    // The range from ifeq to goto takes in the if_icmp and if_acmp forms. jsr is left out because
    // the pre-scan has to treat its target differently.
    return (op >= kIfeq && op <= kGoto) || op == kIfnull || op == kIfnonnull;
}

/// Nodes left on the stack at the end belong to no statement; they are deleted and dropped
/// from the typed list so that nothing points at them afterwards.
void DropStack(Stack<Instruction*>& stack, List<Instruction*>& typedInstructions) {
    if (stack.IsEmpty())
        return;
    List<Instruction*> dropped;
    List<Instruction*> work;
    List<Instruction**> slots;
    while (!stack.IsEmpty())
        work.Add(stack.Pop());
    // work is used up by the walk below, so the stack's own nodes are copied here. Only these are
    // deleted at the end, since a node frees its operands.
    List<Instruction*> roots;
    for (Instruction* root : work)
        roots.Add(root);
    while (!work.IsEmpty()) {
        Instruction* node = work.RemoveAt(work.GetCount() - 1);
        dropped.Add(node);
        slots.Clear();
        node->CollectOperandSlots(slots);
        for (Instruction** slot : slots)
            if (*slot != nullptr)
                work.Add(*slot);
    }
    // Sorted by address for the binary search below, so that a long typed list is not compared
    // with each dropped node in turn.
    std::sort(dropped.begin(), dropped.end());
    // The kept entries are moved forward in place, which preserves their order, and the rest of
    // the list is then cut off.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < typedInstructions.GetCount(); ++i) {
        Instruction* node = typedInstructions[i];
        if (!std::binary_search(dropped.begin(), dropped.end(), node))
            typedInstructions[kept++] = node;
    }
    while (typedInstructions.GetCount() > kept)
        typedInstructions.RemoveAt(typedInstructions.GetCount() - 1);
    // Deleting comes last: the walk has read the operands by now, and the typed list no longer
    // mentions any of the nodes.
    for (Instruction* root : roots)
        delete root;
}

void SortExceptionTable(PtrArray<CodeException>* table) {
    if (table == nullptr || table->GetSize() == 0)
        return;
    CodeException** rows = table->GetData();
    // Null rows cannot come from the reader; they sort last and are skipped.
    std::stable_sort(rows, rows + table->GetSize(), [](const CodeException* a, const CodeException* b) {
        // A null row is greater than any other and equal to another null. That keeps the
        // comparison a strict weak ordering, which std::stable_sort requires.
        if (a == nullptr || b == nullptr)
            return a != nullptr && b == nullptr;
        // The handler's position comes first, so that the decoding loop can follow the rows with
        // one cursor as its offset grows.
        if (a->handlerPc != b->handlerPc)
            return a->handlerPc < b->handlerPc;
        if (a->endPc != b->endPc)
            return a->endPc < b->endPc;
        return a->startPc < b->startPc;
    });
}

} // namespace

const InstructionFactory* const InstructionFactoryTable = kFactoryTable.entries;

// ---------------------------------------------------------------------------------------

int32_t GetTableSwitchEnd(const uint8_t* code, uint32_t codeLength, int32_t offset) {
    // An opcode at 7 with low 1 and high 3 has its operands at 8: 8 + 2 * 4 + 15 = 31 is the last
    // byte of the third offset, and the next instruction starts at 32.
    int64_t a = SwitchOperandsStart(offset);
    int32_t low = ReadS4(code, codeLength, a + 4);
    int32_t high = ReadS4(code, codeLength, a + 8);
    // A table whose bounds are reversed or run past the code is malformed; the end must lie
    // inside the code so that decoding always moves forward.
    int64_t end = a + (int64_t(high) - int64_t(low)) * 4 + 15;
    if (high < low || end >= int64_t(codeLength))
        throw new OutOfBoundException(wxString());
    return int32_t(end);
}

int32_t GetLookupSwitchEnd(const uint8_t* code, uint32_t codeLength, int32_t offset) {
    // An opcode at 4 with two pairs has its operands at 8: 8 + 2 * 8 + 7 = 31. As for a
    // tableswitch, the result is the last byte of the instruction and not the start of the next.
    int64_t a = SwitchOperandsStart(offset);
    int32_t pairs = ReadS4(code, codeLength, a + 4);
    // A negative pair count reads no pairs; counting it in would move decoding backwards.
    int64_t end = a + int64_t(pairs > 0 ? pairs : 0) * 8 + 7;
    if (end >= int64_t(codeLength))
        throw new OutOfBoundException(wxString());
    return int32_t(end);
}

int32_t GetWideEnd(const uint8_t* code, uint32_t codeLength, int32_t offset) {
    return ReadU1(code, codeLength, int64_t(offset) + 1) == kIinc ? offset + 5 : offset + 3;
}

int32_t GetNextInstructionOffset(const uint8_t* code, uint32_t codeLength, int32_t offset) {
    uint8_t op = ReadU1(code, codeLength, offset);
    switch (op) {
    case kTableswitch:
        return GetTableSwitchEnd(code, codeLength, offset) + 1;
    case kLookupswitch:
        return GetLookupSwitchEnd(code, codeLength, offset) + 1;
    case kWide:
        return GetWideEnd(code, codeLength, offset) + 1;
    default: {
        // A negative entry in the length table counts as no operands. The result is thus at least
        // offset + 1, and loops over the code always move forward.
        int16_t length = OpcodeOperandLengths[op];
        return offset + 1 + (length > 0 ? length : 0);
    }
    }
}

int32_t FindLastValueInstructionOffset(const uint8_t* code, uint32_t codeLength, int32_t fromOffset,
                                       int32_t toOffset) {
    // Stands as the answer when no instruction in the range leaves a value.
    int32_t last = fromOffset;
    int32_t offset = fromOffset;
    while (offset < toOffset && offset >= 0 && uint32_t(offset) < codeLength) {
        uint8_t op = code[offset];
        // The ranges follow the numbering of the JVM's opcodes: istore to pop2 holds the stores,
        // array stores and pops, and ifeq to return holds the branches, switches and returns.
        bool producesValue =
            !(op == kNop || (op >= kIstore && op <= kPop2) || (op >= kIfeq && op <= kReturn) ||
              op == kPutstatic || op == kPutfield || op == kAthrow ||
              op == kMonitorenter || op == kMonitorexit || op >= kIfnull);
        if (producesValue)
            last = offset;
        offset = GetNextInstructionOffset(code, codeLength, offset);
    }
    return last;
}

void PrepareMethodReference(ConstantPool& constants, ConstantMethodref* method) {
    // A filled return signature marks a constant that is prepared already, which works because
    // even a void method has "V" there. Calls to the same method thus parse its descriptor once.
    if (!method->returnSignature.IsEmpty())
        return;
    ConstantNameAndType* nameAndType = constants.GetConstantNameAndType(method->nameAndTypeIndex);
    if (nameAndType == nullptr)
        InvalidEntry();
    const wxString& descriptor = constants.GetConstantUtf8Text(nameAndType->descriptorIndex);
    wxArrayString parameters;
    wxString returned;
    if (!Descriptor::SplitMethod(descriptor, Descriptor::kDescriptor, parameters, returned))
        throw new SignatureFormatException(descriptor);
    // Written only after the whole descriptor has parsed, so a failure leaves the constant
    // unprepared and not half filled.
    method->parameterSignatures = parameters;
    method->returnSignature = returned;
}

namespace {

// A case label joins the paths of the switch and of the case before it: a load there is no
// part of an increment before it.
void MarkSwitchTargets(const uint8_t* code, uint32_t codeLength, int64_t offset, Array<uint8_t>& jumpTargets,
                       List<int64_t>& targets) {
    int64_t a = SwitchOperandsStart(int32_t(offset));
    auto mark = [&](int64_t displacement) {
        int64_t target = offset + displacement;
        // The target is listed even when it lies outside the code, so that BuildInstructionList
        // can refuse it. The map is marked just for targets inside, which keeps the index valid.
        targets.Add(target);
        if (target >= 0 && target < codeLength)
            jumpTargets[uint32_t(target)] = 1;
    };
    mark(ReadS4(code, codeLength, a));
    if (code[offset] == kTableswitch) {
        // The bounds are not checked yet when this runs. Reversed ones give a count of zero or
        // less and mark nothing, and a count too large ends when ReadS4 throws at the end of the
        // code.
        int64_t count = int64_t(ReadS4(code, codeLength, a + 8)) - ReadS4(code, codeLength, a + 4) + 1;
        for (int64_t i = 0; i < count; ++i)
            mark(ReadS4(code, codeLength, a + 12 + i * 4));
    } else {
        int64_t count = ReadS4(code, codeLength, a + 4);
        for (int64_t i = 0; i < count; ++i)
            mark(ReadS4(code, codeLength, a + 12 + i * 8));
    }
}

} // namespace

void BuildInstructionList(ClassFile* classFile, Method* method, List<Instruction*>* typedInstructions) {
    // A method without code, such as an abstract or native one, keeps its instruction list as it
    // is.
    if (method->code == nullptr)
        return;
    const uint8_t* code = method->code->GetData();
    uint32_t codeLength = method->code->GetSize();
    // A method with code has at least one instruction; an empty body would say it does nothing.
    if (codeLength == 0)
        throw new UnexpectedInstructionException(wxS("The method's code is empty"));

    // Pre-scan: branch targets (a load there cannot join an increment) and subroutine entries.
    Array<uint8_t> jumpTargets(codeLength);
    // Marks the first byte of each instruction, so that a branch into the middle of one can be
    // told from a valid one.
    Array<uint8_t> starts(codeLength);
    List<int64_t> targets;
    List<int32_t> jsrTargets;
    for (int64_t offset = 0; offset < codeLength;) {
        uint8_t op = code[offset];
        starts[uint32_t(offset)] = 1;
        if (IsBranchWithShortDisplacement(op) || op == kJsr || op == kGotoW || op == kJsrW) {
            bool wide = op == kGotoW || op == kJsrW;
            int64_t target =
                offset + (wide ? ReadS4(code, codeLength, offset + 1) : ReadS2(code, codeLength, offset + 1));
            targets.Add(target);
            if (target >= 0 && target < codeLength) {
                // A subroutine's entry is kept apart because decoding must push a return address
                // there.
                if (op == kJsr || op == kJsrW)
                    jsrTargets.Add(int32_t(target));
                else
                    jumpTargets[uint32_t(target)] = 1;
            }
        } else if (op == kTableswitch || op == kLookupswitch) {
            MarkSwitchTargets(code, codeLength, offset, jumpTargets, targets);
        }
        offset = GetNextInstructionOffset(code, codeLength, int32_t(offset));
    }
    // A branch outside the code or into the middle of an instruction has no Java form; the
    // same holds for a handler range that does not lie on instructions of the code.
    auto isStart = [&](int64_t at) { return at >= 0 && at < codeLength && starts[uint32_t(at)] != 0; };
    // The targets are checked after the whole scan, because a forward branch points to
    // instructions that starts does not know yet when the branch is read.
    for (int64_t target : targets)
        if (!isStart(target))
            throw new DeserializationException(wxString::Format(
                wxS("Branch to offset %lld outside the instructions"), static_cast<long long>(target)));
    // endPc is exclusive and may equal the code's length, for a range that reaches the end of the
    // method. startPc and handlerPc must be instructions themselves.
    if (method->exceptionTable != nullptr)
        for (const CodeException* row : *method->exceptionTable)
            if (row != nullptr &&
                (!isStart(row->startPc) || !isStart(row->handlerPc) || row->endPc <= row->startPc ||
                 (row->endPc != codeLength && !isStart(row->endPc))))
                throw new DeserializationException(
                    wxString::Format(wxS("Exception handler %u-%u at %u outside the instructions"),
                                     unsigned(row->startPc), unsigned(row->endPc), unsigned(row->handlerPc)));
    // In ascending order, the entries can be followed with one cursor while decoding. An entry
    // called from several places appears several times, and the loop steps over the repeats.
    std::sort(jsrTargets.begin(), jsrTargets.end());

    SortExceptionTable(method->exceptionTable);
    uint32_t handlerCount = method->exceptionTable != nullptr ? method->exceptionTable->GetSize() : 0;

    // The line table in offset order; the first group's line holds until the next start.
    struct LineRow {
        uint32_t startPc;
        uint16_t line;
    };
    List<LineRow> lines;
    if (method->lineNumbers != nullptr)
        for (LineNumber* row : *method->lineNumbers)
            if (row != nullptr)
                lines.Add(LineRow{row->startPc, row->lineNumber});
    // Rows with the same startPc keep the order of the table. The loops that read them let the
    // last one win, so that order decides the line.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LineRow& a, const LineRow& b) { return a.startPc < b.startPc; });
    // Locals of switch values come after every slot the code names, whatever max_locals says.
    AttributeCode* codeAttribute = method->GetCodeAttribute();
    int32_t firstFreeSlot = codeAttribute != nullptr ? int32_t(codeAttribute->maxLocals) : 0;
    for (int32_t at = 0; uint32_t(at) < codeLength;) {
        uint8_t op = code[at];
        int32_t slot = -1;
        if (((op >= kIload && op <= kAload) || (op >= kIstore && op <= kAstore) || op == kIinc || op == kRet) &&
            uint32_t(at) + 1 < codeLength)
            slot = code[at + 1];
        else if (op >= kIload0 && op <= kAload3)
            slot = (op - kIload0) % 4;
        else if (op >= kIstore0 && op <= kAstore3)
            slot = (op - kIstore0) % 4;
        else if (op == kWide && uint32_t(at) + 3 < codeLength)
            slot = (code[at + 2] << 8) | code[at + 3];
        // slot + 2 leaves room for a long or double, which takes the next slot too. With
        // max_locals 3 and an lstore 4 in the code, the first free slot is 6.
        firstFreeSlot = std::max(firstFreeSlot, slot + 2);
        int32_t next = GetNextInstructionOffset(code, codeLength, at);
        if (next <= at)
            break;
        at = next;
    }

    // Decodes the whole method; with spill, the values of switches whose cases hold statements
    // go to locals of their own.
    auto decode = [&](bool spill) {
    // The cursors, the line and the stack are local to one call, so a second pass starts from the
    // beginning with nothing left from the first.
    uint32_t handlerCursor = 0;
    uint32_t jsrCursor = 0;
    uint16_t lineNumber = 0;
    uint32_t lineCursor = 0;
    if (!lines.IsEmpty()) {
        // The rows of the first group are used up before the loop, so instructions ahead of the
        // first startPc get a line number too.
        uint32_t first = lines[0].startPc;
        while (lineCursor < lines.GetCount() && lines[lineCursor].startPc == first)
            lineNumber = lines[lineCursor++].line;
    }

    Stack<Instruction*> stack;
    List<uint8_t> widened;
    PtrList<OpenSwitch> switches;
    FactoryContext context{
        classFile,  method, &method->instructions, typedInstructions, &stack, &widened, code,
        codeLength, 0,      jumpTargets.GetData()};
    context.switches = &switches;
    context.spillCaseValues = spill;
    context.nextSpillSlot = firstFreeSlot;
    ConstantPool& constants = classFile->constantPool;
    try {
        for (uint32_t offset = 0; offset < codeLength;) {
            InstructionFactory factory = InstructionFactoryTable[code[offset]];
            if (factory == nullptr) {
                // An opcode without a factory is passed over as a single byte and leaves no node.
                // The cursors catch up at the next opcode that has one.
                ++offset;
                continue;
            }
            while (handlerCursor < handlerCount && (*method->exceptionTable)[handlerCursor] != nullptr &&
                   (*method->exceptionTable)[handlerCursor]->handlerPc < offset)
                ++handlerCursor;
            if (handlerCursor < handlerCount && (*method->exceptionTable)[handlerCursor] != nullptr &&
                (*method->exceptionTable)[handlerCursor]->handlerPc == offset) {
                // The table is sorted by handler, so this is the first of the rows that share it.
                // A catch of several types has several rows for one handler but must push a single
                // exception.
                uint32_t catchType = (*method->exceptionTable)[handlerCursor]->catchType;
                uint32_t nameIndex = 0;
                // A catch type of 0 catches anything, as for finally, and leaves the name index at
                // 0.
                if (catchType != 0) {
                    // The class name is turned into a type signature, java/io/IOException into
                    // "Ljava/io/IOException;", and is added to the pool if it is not there yet.
                    nameIndex = constants.FindOrAddUtf8(wxS("L") + constants.GetConstantClassName(catchType) +
                                                        wxS(";"));
                    // The node keeps the index in 16 bits; a larger one would be cut off silently
                    // by the cast below and name another entry.
                    if (nameIndex > 0xFFFF)
                        throw new OutOfBoundException(wxS("Index out of bounds"));
                }
                auto load = std::make_unique<ExceptionLoad>(lineNumber, int32_t(offset), uint16_t(nameIndex));
                typedInstructions->Add(load.get());
                // The JVM enters a handler with the exception on the stack, so the load goes on
                // before the handler's first instruction, usually a store, is decoded and pops it.
                Push(context, load.release());
                while (handlerCursor < handlerCount && (*method->exceptionTable)[handlerCursor] != nullptr &&
                       (*method->exceptionTable)[handlerCursor]->handlerPc == offset)
                    ++handlerCursor;
            }
            while (jsrCursor < jsrTargets.GetCount() && uint32_t(jsrTargets[jsrCursor]) < offset)
                ++jsrCursor;
            if (jsrCursor < jsrTargets.GetCount() && uint32_t(jsrTargets[jsrCursor]) == offset) {
                // The JVM leaves the return address on the stack at a subroutine's entry, and the
                // store that usually comes first there needs a value to pop.
                Push(context, new ReturnAddressLoad(lineNumber, int32_t(offset)));
                while (jsrCursor < jsrTargets.GetCount() && uint32_t(jsrTargets[jsrCursor]) == offset)
                    ++jsrCursor;
            }
            if (lineCursor < lines.GetCount() && lines[lineCursor].startPc <= offset) {
                while (lineCursor < lines.GetCount() && lines[lineCursor].startPc <= offset)
                    lineNumber = lines[lineCursor++].line;
            }
            // Set before the switches are closed and the factory runs, since both build nodes with
            // this line.
            context.lineNumber = lineNumber;
            // Switches close before the instruction at their join is decoded, because that
            // instruction may pop the switch's value.
            if (spill)
                CloseSpilledSwitches(context, int32_t(offset));
            else
                CloseSwitchExpressions(context, int32_t(offset));
            // Falling into the next case with a value would lose the value.
            if (!switches.IsEmpty() && stack.GetCount() > switches.GetLast()->depth &&
                int32_t(offset) > switches.GetLast()->offset && IsSwitchLabel(*switches.GetLast(), offset))
                RejectCaseValue();
            uint32_t literalEnd = 0;
            // A match, told by an index other than 0, covers several instructions. They are
            // replaced by one constant, and decoding goes on at literalEnd without calling their
            // factories.
            uint32_t literal = MatchClassLiteralLookup(classFile, code, codeLength, offset, &literalEnd);
            if (literal != 0) {
                Push(context, new Ldc(lineNumber, int32_t(offset), int32_t(literal)));
                offset = literalEnd;
                continue;
            }
            int32_t length = factory(context, int32_t(offset));
            offset += uint32_t(length) + 1;
        }
        // A case value whose switch never reaches the join would be lost with the switch.
        for (const OpenSwitch* open : switches)
            if (!open->values.IsEmpty() || open->spillSlot >= 0)
                RejectCaseValue();
    } catch (Exception*) {
        // Nodes on the stack belong to no statement, so nobody else would free them. The typed
        // list may point at them and is emptied too, and then the same exception goes on to the
        // caller.
        while (!stack.IsEmpty())
            delete stack.Pop();
        typedInstructions->Clear();
        throw;
    }
    DropStack(stack, *typedInstructions);
    };
    try {
        decode(false);
    } catch (CaseValueException* e) {
        // The exception was thrown as a pointer and ends here, so it is deleted here.
        delete e;
        // The statements of the failed pass are dropped before the second one, which would
        // otherwise append to them. The typed list is empty already, since decode clears it when
        // it fails.
        method->instructions.Clear();
        // A failure in this pass is not caught here, so a method whose case values cannot be
        // placed either way ends with the exception.
        decode(true);
    }
}
