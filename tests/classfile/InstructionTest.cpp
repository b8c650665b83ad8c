// Type queries, priorities and deletion of instruction trees.
#include "classfile/Instruction.h"

#include "classfile/LocalVariables.h"
#include "tests/analysis/AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace analysis_testing;

TEST(Instruction, GuessesAnIntConstantsTypeFromItsValue) {
    // The values sit on both sides of each boundary: X for 0 and 1, Y up to 127, C up to 255, S up
    // to 32767, then I. Negative values cannot be chars, so -1 to -128 give B, and S runs down to
    // -32768. That is why 200 gives C but -200 gives S. X and Y are not JVM type letters.
    struct Case {
        int32_t value;
        const char* signature;
    } cases[] = {{0, "X"},    {1, "X"},    {2, "Y"},    {100, "Y"},    {127, "Y"},    {128, "C"},
                 {200, "C"},  {255, "C"},  {256, "S"},  {32767, "S"},  {32768, "I"},  {-1, "B"},
                 {-128, "B"}, {-129, "S"}, {-200, "S"}, {-32768, "S"}, {-32769, "I"}, {100000, "I"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(IConst::InitialSignature(c.value)), c.signature) << c.value;
}

TEST(Instruction, AnswersTheTypeOfItsValue) {
    SyntheticClass sample;
    ConstantPool& pool = sample.Pool();
    LocalVariables variables;
    uint32_t intArray = sample.Class("[I");
    uint32_t string = sample.Class("java/lang/String");
    uint32_t hundredThousand = sample.Integer(100000);

    EXPECT_EQ(Utf8(ANewArray(0, 0, int32_t(intArray), nullptr).GetReturnedSignature(&pool, &variables)),
              "[[I");
    EXPECT_EQ(Utf8(ANewArray(0, 0, int32_t(string), nullptr).GetReturnedSignature(&pool, &variables)),
              "[Ljava/lang/String;");
    EXPECT_EQ(Utf8(NewArray(0, 0, 10, nullptr).GetReturnedSignature(&pool, &variables)), "[I");
    // 10 is the JVM's code for an int array; 3 is no array type code, and the answer is then empty
    // text instead of a failure.
    EXPECT_EQ(Utf8(NewArray(0, 0, 3, nullptr).GetReturnedSignature(&pool, &variables)), "");
    EXPECT_EQ(Utf8(Ldc(0, 0, int32_t(hundredThousand)).GetReturnedSignature(&pool, &variables)), "I");
    // Loading a class constant yields the Class object, not an instance of the class it names.
    EXPECT_EQ(Utf8(Ldc(0, 0, int32_t(string)).GetReturnedSignature(&pool, &variables)), "Ljava/lang/Class;");
    // With a table but no row for slot 4 an object load falls back to Object. Without a table, or
    // for an int load, the type stays unknown and the text is empty.
    EXPECT_EQ(Utf8(ALoad(0, 0, 4).GetReturnedSignature(&pool, &variables)), "Ljava/lang/Object;");
    EXPECT_EQ(Utf8(ALoad(0, 0, 4).GetReturnedSignature(&pool, nullptr)), "");
    EXPECT_EQ(Utf8(ILoad(0, 0, 4).GetReturnedSignature(&pool, &variables)), "");

    // In x & 1 the variable's type wins; the constant's only when the variable has none.
    auto* row = new LocalVariable();
    row->length = 10;
    row->index = 1;
    row->signatureIndex = int32_t(sample.Utf8("C"));
    variables.Add(row);
    // The constant stands first here and second in the untyped case below, so neither result can
    // come from simply taking the left operand. Slot 1 has the row with C; slot 7 has none, which
    // leaves the constant's X.
    IBinaryOperatorInstruction typed(0, 0, kPriorityAnd, wxS("&"), new IConst(0, 0, 1), new ILoad(0, 2, 1));
    EXPECT_EQ(Utf8(typed.GetReturnedSignature(&pool, &variables)), "C");
    IBinaryOperatorInstruction untyped(0, 0, kPriorityAnd, wxS("&"), new ILoad(0, 2, 7), new IConst(0, 0, 1));
    EXPECT_EQ(Utf8(untyped.GetReturnedSignature(&pool, &variables)), "X");

    // With the first value missing the type has to come from the second, a long.
    TernaryOperator firstAbsent(0, 0, new IConst(0, 0, 1), nullptr, new LConst(0, 0, 1));
    EXPECT_EQ(Utf8(firstAbsent.GetReturnedSignature(&pool, &variables)), "J");
}

TEST(Instruction, GivesIncrementsByOneTheUnaryPriority) {
    // A lower number binds tighter. A step of 1 or -1 can be written as ++ or --, a unary
    // operator; a step of 5 needs an assignment, which binds far more loosely. Likewise != binds
    // more loosely than <.
    EXPECT_EQ(IncInstruction(PREINC, 0, 0, nullptr, 1).GetPriority(), 2);
    EXPECT_EQ(IncInstruction(POSTINC, 0, 0, nullptr, -1).GetPriority(), 2);
    EXPECT_EQ(IncInstruction(PREINC, 0, 0, nullptr, 5).GetPriority(), 14);
    EXPECT_EQ(IfCmp(0, 0, kCmpNotEqual, 0, nullptr, nullptr).GetPriority(), 7);
    EXPECT_EQ(IfCmp(0, 0, kCmpLess, 0, nullptr, nullptr).GetPriority(), 6);
}

TEST(Instruction, DeletesATreeDeeperThanTheStackCouldRecurse) {
    Instruction* tree = new ILoad(0, 0, 1);
    // Each round makes the old tree the left operand, so the depth reaches a million. Destructors
    // that called each other once per level would overflow the stack, so deletion must not recurse
    // along this chain.
    for (int i = 0; i < 1000000; ++i)
        tree = new BinaryOperatorInstruction(0, 0, kPriorityAdditive, wxS("I"), wxS("+"), tree,
                                             new IConst(0, 0, 1));
    delete tree;

    // The loads of a duplicated value forget their store when it goes, and the other way round.
    auto* store = new DupStore(0, 0, new IConst(0, 0, 1));
    DupLoad* load1 = store->dupLoad1;
    DupLoad* load2 = store->dupLoad2;
    // The load must clear the store's pointer on its way out, or deleting the store later would
    // reach into freed memory.
    delete load1;
    EXPECT_EQ(store->dupLoad1, nullptr);
    delete store;
    EXPECT_EQ(load2->dupStore, nullptr);
    delete load2;
}
