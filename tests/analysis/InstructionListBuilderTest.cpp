// The builder on hand-assembled methods: increments, handlers, wide, switches, dups,
// conditional values, and malformed code.
#include "analysis/InstructionListBuilder.h"

#include "tests/analysis/AnalysisTestSupport.h"
#include "writer/ByteCodeSourceWriterVisitor.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace analysis_testing;

namespace {

// With this flag slot 0 holds the first int parameter, not `this`, so under the descriptor (II)V
// slots 0 and 1 are both ints and slot 2 is the first one free.
constexpr uint16_t kStatic = 0x0008;

// One run of the builder on a single hand-assembled method. The constructor does all the work and
// keeps the outcome, so a test first compares `raised` with the empty string and only then looks
// at the statements.
struct Built {
    SyntheticClass sample;
    Method* method = nullptr;
    // Filled by the builder next to the statement list. The tests look into it to see that nodes
    // which were dropped or merged away, or belong to a failed build, are no longer listed.
    List<Instruction*> typed{10};
    std::string raised;
    std::string message;

    Built(std::vector<uint8_t> code, std::vector<CodeException> handlers = {},
          std::vector<LineNumber> lines = {}, const std::function<void(SyntheticClass&)>& pool = nullptr) {
        // The pool callback runs before the method is added, so its entries take the first numbers
        // after those of a fresh SyntheticClass. Handler entries worked out on a second, equally
        // filled class rely on that.
        if (pool)
            pool(sample);
        method =
            sample.AddMethod(kStatic, "m", "(II)V", std::move(code), std::move(handlers), std::move(lines));
        // An exception from the builder ends here as a name and a message instead of leaving the
        // constructor, which lets malformed code be tested with the same struct.
        raised = Raised([&] { BuildInstructionList(&sample.classFile, method, &typed); }, &message);
    }
    PtrList<Instruction>& Statements() { return method->instructions; }
    Instruction* At(uint32_t i) { return method->instructions[i]; }
};

} // namespace

TEST(InstructionListBuilder, JoinsALoadAndAFollowingIincIntoAPostIncrementUnlessTheIincIsAJumpTarget) {
    Built plain({0x1b, 0x84, 0x01, 0x01, 0x3d, 0xb1}); // iload_1; iinc 1 1; istore_2; return
    ASSERT_EQ(plain.raised, "");
    ASSERT_EQ(Opcodes(plain.Statements()), (std::vector<int>{kIstore, kReturn}));
    // These casts are unchecked: the ASSERT on the opcodes above vouches for the store, while the
    // node it stores is only confirmed by the opcode comparison that follows.
    auto* increment = static_cast<IncInstruction*>(static_cast<StoreInstruction*>(plain.At(0))->valueref);
    EXPECT_EQ(increment->opcode, POSTINC);
    EXPECT_EQ(increment->count, 1);
    EXPECT_EQ(increment->value->opcode, kIload);

    // iload_1; iinc 1 1; pop; goto 1
    Built target({0x1b, 0x84, 0x01, 0x01, 0x57, 0xa7, 0xff, 0xfc});
    // The goto at offset 5 jumps by -4 to the iinc at 1, which therefore also runs without the
    // load before it. The load waits on the stack until the pop takes it, so the iinc comes first
    // in the statement list.
    ASSERT_EQ(target.raised, "");
    EXPECT_EQ(Opcodes(target.Statements()), (std::vector<int>{kIinc, kPop, kGoto}));
}

TEST(InstructionListBuilder, JoinsAnIincAndALoadOnOneLineIntoAPreIncrement) {
    std::vector<uint8_t> code = {0x84, 0x01, 0x01, 0x1b, 0x3d, 0xb1}; // iinc 1 1; iload_1; istore_2; return
    Built sameLine(code, {}, {{0, 10}});
    ASSERT_EQ(sameLine.raised, "");
    ASSERT_EQ(Opcodes(sameLine.Statements()), (std::vector<int>{kIstore, kReturn}));
    auto* increment = static_cast<IncInstruction*>(static_cast<StoreInstruction*>(sameLine.At(0))->valueref);
    EXPECT_EQ(increment->opcode, PREINC);
    // The joined node takes the offset of the load, 3, and not that of the iinc, 0.
    EXPECT_EQ(increment->offset, 3);
    EXPECT_EQ(sameLine.typed.IndexOf(increment->value), 0)
        << "the iinc left the typed list, the load took its place";

    Built otherLine(code, {}, {{0, 10}, {3, 11}});
    EXPECT_EQ(Opcodes(otherLine.Statements()), (std::vector<int>{kIinc, kIstore, kReturn}));
    EXPECT_EQ(otherLine.At(1)->lineNumber, 11);

    // iinc 1 1; iload_1; istore_2; goto 3
    Built jumpTarget({0x84, 0x01, 0x01, 0x1b, 0x3d, 0xa7, 0xff, 0xfe}, {}, {{0, 10}});
    EXPECT_EQ(Opcodes(jumpTarget.Statements()), (std::vector<int>{kIinc, kIstore, kGoto}));
}

TEST(InstructionListBuilder, DropsValuesLeftOnTheStackAndForgetsThem) {
    // At the return two values are still on the stack: the constant 1 and the sum of the load and
    // 2. Neither becomes a statement, and an entry left in the typed list would hand a dropped
    // node to the local-variable analysis.
    Built built({0x04, 0x1b, 0x05, 0x60, 0xb1}); // iconst_1; iload_1; iconst_2; iadd; return
    ASSERT_EQ(built.raised, "");
    EXPECT_EQ(Opcodes(built.Statements()), (std::vector<int>{kReturn}));
    EXPECT_EQ(built.typed.GetCount(), 0u) << "the dropped load and addition are no longer listed";
}

TEST(InstructionListBuilder, MakesOneExceptionLoadPerHandlerAndSharesTheCaughtTypesName) {
    // 0 nop; 1 return; 2 astore_1; 3 return; 4 astore_1; 5 return; 6 astore_1; 7 return
    std::vector<uint8_t> code = {0x00, 0xb1, 0x4c, 0xb1, 0x4c, 0xb1, 0x4c, 0xb1};
    auto classes = [](SyntheticClass& s) {
        s.Class("java/io/IOException");
        s.Class("java/lang/IllegalStateException");
    };
    SyntheticClass probe; // a fresh pool numbers the same entries the same way
    classes(probe);
    // Asking again for a name already entered has to give back its existing index, because that
    // index is then used in the pool of another class filled by the same lambda.
    uint32_t io = probe.Class("java/io/IOException");
    uint32_t state = probe.Class("java/lang/IllegalStateException");
    // The handlers are listed out of order as 6, 2, 2, 4. Handler 2 appears with two caught types
    // yet gets one exception load, which carries the name from its first entry, IOException.
    Built handlers(code, {{0, 1, 6, io}, {0, 1, 2, io}, {0, 1, 2, state}, {0, 1, 4, 0}}, {}, classes);
    ASSERT_EQ(handlers.raised, "");
    ASSERT_EQ(Opcodes(handlers.Statements()),
              (std::vector<int>{kReturn, kAstore, kReturn, kAstore, kReturn, kAstore, kReturn}));
    auto catchOf = [&](uint32_t i) {
        return static_cast<ExceptionLoad*>(static_cast<StoreInstruction*>(handlers.At(i))->valueref);
    };
    EXPECT_EQ(Utf8(handlers.sample.Pool().GetConstantUtf8Text(catchOf(1)->exceptionNameIndex)),
              "Ljava/io/IOException;");
    EXPECT_EQ(catchOf(3)->exceptionNameIndex, 0) << "a catch-all handler";
    EXPECT_EQ(catchOf(5)->exceptionNameIndex, catchOf(1)->exceptionNameIndex)
        << "one UTF-8 constant per type";
    // The builder sorts the method's own table in place, so code that runs after it no longer sees
    // the order in which the entries were given.
    EXPECT_EQ((*handlers.method->exceptionTable)[0]->handlerPc, 2u) << "the table is sorted by handler";
}

TEST(InstructionListBuilder, DecodesWideLoadsAndIncrementsWithTheirOwnLengths) {
    // wide iload 300; pop; wide iinc 300 -1000; return
    Built built({0xc4, 0x15, 0x01, 0x2c, 0x57, 0xc4, 0x84, 0x01, 0x2c, 0xfc, 0x18, 0xb1});
    ASSERT_EQ(built.raised, "");
    ASSERT_EQ(Opcodes(built.Statements()), (std::vector<int>{kPop, kIinc, kReturn}));
    auto* load = static_cast<LoadInstruction*>(static_cast<Pop*>(built.At(0))->objectref);
    EXPECT_EQ(load->opcode, kIload);
    EXPECT_EQ(load->index, 300);
    EXPECT_EQ(Utf8(load->signature), "I");
    auto* increment = static_cast<IInc*>(built.At(1));
    EXPECT_EQ(increment->index, 300);
    EXPECT_EQ(increment->count, -1000);
    // The wide load takes 4 bytes, the pop 1 and the wide iinc 6, which puts the return at 11.
    // Measuring either wide form by its normal length would move this offset.
    EXPECT_EQ(built.At(2)->offset, 11);
}

TEST(InstructionListBuilder, ReadsSwitchOperandsFromTheNextAlignedOffset) {
    // tableswitch at offset 3 (no padding): default, low 0, high 0, one offset; return at 20.
    Built unpadded({0x00, 0x00, 0x03, 0xaa, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 0xb1});
    ASSERT_EQ(unpadded.raised, "") << unpadded.message;
    ASSERT_EQ(Opcodes(unpadded.Statements()), (std::vector<int>{kTableswitch, kReturn}));
    // The operands start at 4, already a multiple of four. Jump distances count from the opcode,
    // so 3 + 17 = 20 is the return, while defaultOffset keeps the distance 17 itself.
    EXPECT_EQ(unpadded.At(1)->offset, 20);
    EXPECT_EQ(static_cast<TableSwitch*>(unpadded.At(0))->defaultOffset, 17);

    // tableswitch at offset 4: three padding bytes; low 1, high 2; return at 28.
    Built padded({0x00, 0x00, 0x00, 0x03, 0xaa, 0xff, 0xff, 0xff, 0,  0, 0, 24, 0,  0,   0,
                  1,    0,    0,    0,    2,    0,    0,    0,    24, 0, 0, 0,  24, 0xb1});
    // The padding is 0xff on purpose: read as part of an operand it would spoil the default, low
    // or high value. The operands start at 8, and 4 + 24 = 28 is the return.
    ASSERT_EQ(padded.raised, "") << padded.message;
    ASSERT_EQ(Opcodes(padded.Statements()), (std::vector<int>{kTableswitch, kReturn}));
    auto* table = static_cast<TableSwitch*>(padded.At(0));
    EXPECT_EQ(table->low, 1);
    EXPECT_EQ(table->high, 2);
    EXPECT_EQ(table->offsets.GetSize(), 2u);
    EXPECT_EQ(padded.At(1)->offset, 28);

    // lookupswitch with a negative pair count reads no pairs and decoding goes on after it.
    Built negative({0x03, 0xab, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xb1});
    // The pair count is 0xffffffff, which is -1 as a signed int and over four thousand million as
    // an unsigned one. Decoding has to resume at offset 12, right behind the count.
    ASSERT_EQ(negative.raised, "");
    EXPECT_EQ(Opcodes(negative.Statements()), (std::vector<int>{kLookupswitch, kReturn}));
}

TEST(InstructionListBuilder, DuplicatesALongOnceAndAPairOfIntsTwice) {
    Built wide({0x1f, 0x5c, 0x41, 0x37, 0x05, 0xb1}); // lload_1; dup2; lstore_3; lstore 5; return
    ASSERT_EQ(wide.raised, "");
    // A long fills two stack slots but is a single node here, so dup2 makes one DUPSTORE and the
    // two stores share it.
    EXPECT_EQ(Opcodes(wide.Statements()), (std::vector<int>{DUPSTORE, STORE, STORE, kReturn}));

    // iload_1; i2l; dup2; lstore_3; lstore 5: the widened int is one long.
    Built widened({0x1b, 0x85, 0x5c, 0x41, 0x37, 0x05, 0xb1});
    ASSERT_EQ(widened.raised, "") << widened.message;
    // The type has to come from the conversion and not from the int beneath it: for an int, dup2
    // needs a second value, and the stack holds none.
    EXPECT_EQ(Opcodes(widened.Statements()), (std::vector<int>{DUPSTORE, STORE, STORE, kReturn}));

    // iload_0; iload_1; dup2; istore_2; istore_3; istore_2; istore_3
    Built pair({0x1a, 0x1b, 0x5c, 0x3d, 0x3e, 0x3d, 0x3e, 0xb1});
    ASSERT_EQ(pair.raised, "");
    EXPECT_EQ(Opcodes(pair.Statements()),
              (std::vector<int>{DUPSTORE, DUPSTORE, kIstore, kIstore, kIstore, kIstore, kReturn}));

    Built pop2({0x04, 0x05, 0x58, 0xb1}); // iconst_1; iconst_2; pop2: one node per value
    ASSERT_EQ(pop2.raised, "");
    EXPECT_EQ(Opcodes(pop2.Statements()), (std::vector<int>{kPop, kReturn}));
}

TEST(InstructionListBuilder, KeepsTheFirstValueOfAConditionalExpressionBeforeItsGoto) {
    // iload_1; ifeq 8; iconst_1; goto 9; iconst_2; istore_2; return
    Built conditional({0x1b, 0x99, 0x00, 0x07, 0x04, 0xa7, 0x00, 0x04, 0x05, 0x3d, 0xb1});
    ASSERT_EQ(conditional.raised, "");
    ASSERT_EQ(Opcodes(conditional.Statements()),
              (std::vector<int>{IF, TERNARYOPSTORE, kGoto, kIstore, kReturn}));
    auto* store = static_cast<TernaryOpStore*>(conditional.At(1));
    EXPECT_EQ(store->objectref->opcode, ICONST);
    // The second value begins right behind the three-byte goto at 5, hence 8. It gets no statement
    // of its own: it stays on the stack and the istore at 9 takes it.
    EXPECT_EQ(store->ternaryOp2ndValueOffset, 8);

    // iconst_0; ifeq 7; goto 7; return: nothing on the stack at the goto.
    Built empty({0x03, 0x99, 0x00, 0x06, 0xa7, 0x00, 0x03, 0xb1});
    ASSERT_EQ(empty.raised, "");
    // The ifeq has already used up the constant, so the goto finds an empty stack. That must yield
    // no TERNARYOPSTORE and must not fail either.
    EXPECT_EQ(Opcodes(empty.Statements()), (std::vector<int>{IF, kGoto, kReturn}));
}

// iload_0; lookupswitch {default: 25 or 23, 1: 20}, then the cases from offset 20.
std::vector<uint8_t> SwitchOnSlot0(uint8_t defaultLabel, const std::vector<uint8_t>& cases) {
    // The switch opcode sits at offset 1 and jump distances count from there, hence the label
    // minus 1: label 25 is stored as 24. In the same way case 1 holds 19 and lands on 20.
    std::vector<uint8_t> code{0x1a, 0xab, 0, 0, 0, 0, 0, uint8_t(defaultLabel - 1), 0, 0, 0, 1, 0,
                              0,    0,    1, 0, 0, 0, 19};
    for (uint8_t byte : cases)
        code.push_back(byte);
    return code;
}

TEST(InstructionListBuilder, CaseValuesMakeASwitchExpressionOrFailAndALabelEndsAnIncrement) {
    // case 1: bipush 10; goto 27; default: bipush 20; 27: istore_1; return
    Built values(SwitchOnSlot0(25, {0x10, 10, 0xa7, 0, 5, 0x10, 20, 0x3c, 0xb1}));
    ASSERT_EQ(values.raised, "") << values.message;
    // Each case leaves exactly one value and both meet at 27, so the switch and its goto disappear
    // into the value of the store.
    ASSERT_EQ(Opcodes(values.Statements()), (std::vector<int>{kIstore, kReturn}));
    auto* expression = static_cast<SwitchExpression*>(static_cast<StoreInstruction*>(values.At(0))->valueref);
    ASSERT_EQ(expression->opcode, SWITCHEXPRESSION);
    ASSERT_EQ(expression->values.GetCount(), 2u);
    EXPECT_EQ(static_cast<IConst*>(expression->values[0])->value, 10);
    EXPECT_EQ(static_cast<IConst*>(expression->values[1])->value, 20);
    ASSERT_EQ(expression->keys.GetCount(), 1u);
    EXPECT_EQ(expression->keys[0], 1);
    // Keys and default refer to positions in `values`: key 1 selects entry 0, the constant 10, and
    // the default selects entry 1, the constant 20.
    EXPECT_EQ(expression->keyValues[0], 0u);
    EXPECT_EQ(expression->defaultValue, 1);

    // A case with a statement of its own before its value: each value goes to one new local,
    // which is read where they meet.
    // case 1: iinc 0 1; bipush 10; goto 30; default: bipush 20; 30: istore_1; return
    Built spilled(SwitchOnSlot0(28, {0x84, 0, 1, 0x10, 10, 0xa7, 0, 5, 0x10, 20, 0x3c, 0xb1}));
    ASSERT_EQ(spilled.raised, "") << spilled.message;
    ASSERT_EQ(Opcodes(spilled.Statements()),
              (std::vector<int>{kLookupswitch, kIinc, kIstore, kGoto, kIstore, kIstore, kReturn}));
    auto* first = static_cast<StoreInstruction*>(spilled.At(2));
    auto* second = static_cast<StoreInstruction*>(spilled.At(4));
    auto* joinLoad = static_cast<StoreInstruction*>(spilled.At(5))->valueref;
    EXPECT_EQ(static_cast<IConst*>(first->valueref)->value, 10);
    EXPECT_EQ(static_cast<IConst*>(second->valueref)->value, 20);
    ASSERT_EQ(joinLoad->opcode, kIload);
    EXPECT_EQ(static_cast<IndexInstruction*>(joinLoad)->index, first->index);
    EXPECT_EQ(second->index, first->index);
    // Slots 0 and 1 belong to the two int parameters, so the new local has to lie above them or it
    // would overwrite one.
    EXPECT_GT(first->index, 1);

    // One value left by two instructions, a value running into the next label: both would
    // lose or misplace a value.
    struct Case {
        const char* name;
        uint8_t defaultLabel;
        std::vector<uint8_t> cases;
    } rejected[] = {
        // case 1: bipush 10; bipush 11; goto 29; default: bipush 20; 29: istore_1; return
        {"two values", 27, {0x10, 10, 0x10, 11, 0xa7, 0, 5, 0x10, 20, 0x3c, 0xb1}},
        // case 1: bipush 10; default: istore_1; return
        {"value into the next label", 22, {0x10, 10, 0x3c, 0xb1}},
    };
    for (const Case& c : rejected) {
        // In the second case the store at 22 is reached with 10 on the stack from case 1 and with
        // nothing from the default, so no single value fits both paths.
        Built built(SwitchOnSlot0(c.defaultLabel, c.cases));
        EXPECT_EQ(built.raised, "UnexpectedInstructionException") << c.name << ": " << built.message;
        EXPECT_EQ(built.typed.GetCount(), 0u) << c.name;
    }

    // case 1: iinc 0 1; default: iload_0; ireturn: the load at the label is no ++k.
    Built joined(SwitchOnSlot0(23, {0x84, 0, 1, 0x1a, 0xac}));
    ASSERT_EQ(joined.raised, "") << joined.message;
    // The load at 23 is the default label and is also reached without the iinc. Merged into ++, it
    // would increment on the default path too.
    ASSERT_EQ(Opcodes(joined.Statements()), (std::vector<int>{kLookupswitch, kIinc, XRETURN}));
    EXPECT_EQ(static_cast<ReturnInstruction*>(joined.At(2))->valueref->opcode, kIload);
}

TEST(InstructionListBuilder, FailsCleanlyOnMalformedCode) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        const char* exception;
        // Null leaves the message unchecked, whereas an empty string demands that the exception
        // carries no text.
        const char* message;
    } cases[] = {
        {"invokedynamic of a constant that is no call site",
         {0xba, 0x00, 0x01, 0x00, 0x00, 0xb1},
         "DeserializationException",
         nullptr},
        {"truncated sipush", {0x11, 0x00}, "OutOfBoundException", ""},
        {"truncated goto_w", {0xc8, 0x00, 0x00}, "OutOfBoundException", ""},
        {"iadd on an empty stack", {0x60, 0xb1}, "EmptyStackException", ""},
        {"ldc past the pool", {0x12, 0xf0, 0x57, 0xb1}, "OutOfBoundException", "Index out of bounds"},
        {"invokestatic past the pool",
         {0xb8, 0x0f, 0xf0, 0xb1},
         "OutOfBoundException",
         "Index out of bounds"},
        {"ldc of entry 0", {0x12, 0x00, 0x57, 0xb1}, "DeserializationException", nullptr},
        {"tableswitch over every int",
         {0x03, 0xaa, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff},
         "OutOfBoundException",
         ""},
        {"lookupswitch with more pairs than bytes",
         {0x03, 0xab, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0},
         "OutOfBoundException",
         ""},
    };
    for (const Case& c : cases) {
        // The switch over every int has 2^32 entries, a count that wraps to 0 in 32 bits, and the
        // lookupswitch claims 0x10000000 pairs. Both have to end as out of bounds rather than be
        // taken as small or allocated.
        Built built(c.code);
        EXPECT_EQ(built.raised, c.exception) << c.name;
        if (c.message != nullptr) {
            EXPECT_EQ(built.message, c.message) << c.name;
        }
        EXPECT_EQ(built.typed.GetCount(), 0u) << c.name;
    }
}

TEST(InstructionListBuilder, StepsOverInvokedynamicWholeWhenScanning) {
    // The operand bytes of invokedynamic look like a goto; a scan must not decode them.
    const uint8_t code[] = {0xba, 0xa7, 0x00, 0x03, 0x00, 0xb1};
    // One opcode byte and four operand bytes lead to 5. With a shorter length the scan would stop
    // inside the operands and read 0xa7 0x00 0x03 as a goto.
    EXPECT_EQ(GetNextInstructionOffset(code, sizeof code, 0), 5);
    EXPECT_EQ(OpcodeOperandLengths[kInvokedynamic], 4);
    EXPECT_STREQ(OpcodeMnemonics[kInvokedynamic], wxS("invokedynamic"));
    EXPECT_EQ(FindLastValueInstructionOffset(code, sizeof code, 0, 6), 0);
}

TEST(InstructionListBuilder, SurvivesRandomCodeWithTheProgramsExceptionsOnly) {
    // Bytes drawn from a fixed seed, biased towards small pool indices and real opcodes, run
    // through the builder, the local-variable analysis and the expression writer.
    std::mt19937 random(20261222);
    size_t built = 0;
    for (int round = 0; round < 3000; ++round) {
        SyntheticClass sample;
        sample.Methodref("test/Sample", "f", "(IJ)I");
        sample.Methodref("java/lang/Object", "<init>", "()V");
        sample.Fieldref("test/Sample", "x", "I");
        sample.Integer(7);
        sample.Long(9);
        sample.String("s");
        // The length runs from 4 to 63 bytes, and the catch-all handler added below starts at a
        // third of it, inside its own protected half and often in the middle of an instruction.
        std::vector<uint8_t> code(4 + random() % 60);
        for (uint8_t& byte : code)
            byte = random() % 3 == 0 ? uint8_t(random() % 24) : uint8_t(random());
        Method* method = sample.AddMethod(random() % 2 ? 0x0008 : 0, "m", "(IJLjava/lang/String;)V", code,
                                          {{0, uint32_t(code.size() / 2), uint32_t(code.size() / 3), 0}});
        VariableNameGenerator names(sample.classFile);
        List<Instruction*> typed(10);
        // The order matters: the analysis works on the statements and the typed list the builder
        // fills, and the visitor reads the method's local variables after it. An exception at any
        // step just ends the round.
        std::string raised = Raised([&] {
            BuildInstructionList(&sample.classFile, method, &typed);
            AnalyzeLocalVariables(&sample.classFile, method, &names, &typed);
            ReferenceMap references;
            std::string text = writer_testing::PrintWith([&](Printer& printer) {
                ByteCodeSourceWriterVisitor visitor(&printer, &references, &sample.classFile,
                                                    &method->localVariables);
                for (Instruction* statement : method->instructions)
                    visitor.Visit(statement);
            });
        });
        if (raised.empty())
            ++built;
    }
    // Without this lower bound the test would still pass if every round failed in the builder and
    // the later stages never ran.
    EXPECT_GT(built, 10u) << "some random methods are valid enough to get through";
}
