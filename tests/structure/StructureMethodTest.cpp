// Structuring of instruction lists laid out the way javac compiles each control-flow shape.
#include "StructureTestSupport.h"

#include "structure/Conditions.h"
#include "structure/StatementListUtil.h"
#include "structure/StructureMethod.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace structure_test;

namespace {

// Feeds hand-built instruction lists to the structuring pass and compares the rendered statements
// with the expected Java shape. Most cases sit in one table of shapes, each built into a fresh
// Method, structured in place and rendered. Separate tests cover the helpers for conditions, index
// search, moving ranges, labels and nested lists. The last two push the pass with very deep
// nesting and with random jumps, where an exception of the program is an accepted result.
struct Shape {
    const char* name;
    std::function<void(Method&)> build; ///< Fills the method's list (and variables)
    const char* expected;
};

// Nodes are added in the order given, and the cases list them by rising offset, as they would lie
// in the code.
void Add(Method& m, std::initializer_list<Instruction*> nodes) {
    for (Instruction* node : nodes)
        m.instructions.Add(node);
}

// The null class file shows that these shapes need nothing from a constant pool. The method is
// local, so the text has to be rendered before it goes out of scope.
std::string Structure(const Shape& shape) {
    Method method;
    shape.build(method);
    StructureMethod(nullptr, &method, nullptr);
    return Render(method.instructions);
}

// Offsets are those javac gives: a statement node carries the offset of its last
// instruction, a jump targets the first byte of a statement.
const Shape kShapes[] = {
    {"if",
     [](Method& m) {
         // The branch jumps to 7 when v1 is zero, past the increment at 4. The Java condition is
         // therefore the inverse of the branch, v1.
         Add(m, {Branch(1, kCmpEqual, 7, 1), Inc(4, 2), ReturnVoid(7)});
     },
     "if (v1) { inc2; } return;"},
    {"if-else",
     [](Method& m) {
         // The jump at 7 ends the then part and goes to 13, so the statement at 10, where the
         // branch lands, is the else part.
         Add(m, {Branch(1, kCmpEqual, 10, 1), Inc(4, 2), Jump(7, 13), Inc(10, 3), ReturnVoid(13)});
     },
     "if (v1) { inc2; } else { inc3; } return;"},
    {"else-if chain",
     [](Method& m) {
         // Both jumps, at 7 and 17, go to 23. The second test therefore lies inside the else part
         // of the first and does not follow it.
         Add(m, {Branch(1, kCmpEqual, 10, 1), Inc(4, 2), Jump(7, 23), Branch(11, kCmpEqual, 20, 3),
                 Inc(14, 4), Jump(17, 23), Inc(20, 5), ReturnVoid(23)});
     },
     "if (v1) { inc2; } else { if (v3) { inc4; } else { inc5; } } return;"},
    {"a && b",
     [](Method& m) {
         // Both branches leave to 11, past the body, so the body runs when neither is taken.
         Add(m, {Branch(1, kCmpEqual, 11, 1), Branch(5, kCmpEqual, 11, 2), Inc(8, 3), ReturnVoid(11)});
     },
     "if ((v1 && v2)) { inc3; } return;"},
    {"a || b",
     [](Method& m) {
         // The first branch enters the body at 8 and the second leaves to 11. Opposite directions
         // like these make an or.
         Add(m, {Branch(1, kCmpNotEqual, 8, 1), Branch(5, kCmpEqual, 11, 2), Inc(8, 3), ReturnVoid(11)});
     },
     "if ((v1 || v2)) { inc3; } return;"},
    {"!a && b",
     [](Method& m) {
         // Both branches leave to 11 as in an and, but the first does so when v1 is not zero, so
         // its part is negated.
         Add(m, {Branch(1, kCmpNotEqual, 11, 1), Branch(5, kCmpEqual, 11, 2), Inc(8, 3), ReturnVoid(11)});
     },
     "if ((!v1 && v2)) { inc3; } return;"},
    {"a && (b || c)",
     [](Method& m) {
         // The second branch enters the body at 12, while the first and third leave to 15. The or
         // thus covers the last two tests.
         Add(m, {Branch(1, kCmpEqual, 15, 1), Branch(5, kCmpNotEqual, 12, 2), Branch(9, kCmpEqual, 15, 3),
                 Inc(12, 4), ReturnVoid(15)});
     },
     "if ((v1 && (v2 || v3))) { inc4; } return;"},
    {"(a || b) && c",
     [](Method& m) {
         // The first branch goes to 8, the first byte of the third test, whose node has offset 9.
         // That skips the second test but not the third.
         Add(m, {Branch(1, kCmpNotEqual, 8, 1), Branch(5, kCmpEqual, 15, 2), Branch(9, kCmpEqual, 15, 3),
                 Inc(12, 4), ReturnVoid(15)});
     },
     "if (((v1 || v2) && v3)) { inc4; } return;"},
    {"(a || b) && (c || d)",
     [](Method& m) {
         // The branch at 1 enters the second group at 8, and the branch at 9 enters the body at
         // 16. The other two leave to 19.
         Add(m, {Branch(1, kCmpNotEqual, 8, 1), Branch(5, kCmpEqual, 19, 2), Branch(9, kCmpNotEqual, 16, 3),
                 Branch(13, kCmpEqual, 19, 4), Inc(16, 5), ReturnVoid(19)});
     },
     "if (((v1 || v2) && (v3 || v4))) { inc5; } return;"},
    {"a && b || c",
     [](Method& m) {
         // A zero v1 skips to the third test at 8, and a non-zero v2 enters the body at 12, so the
         // third test is the alternative to the first two.
         Add(m, {Branch(1, kCmpEqual, 8, 1), Branch(5, kCmpNotEqual, 12, 2), Branch(9, kCmpEqual, 15, 3),
                 Inc(12, 4), ReturnVoid(15)});
     },
     "if (((v1 && v2) || v3)) { inc4; } return;"},
    {"an empty if before a condition stays apart",
     [](Method& m) {
         // The first branch goes to 5, where the second test already stands, so it guards nothing.
         // It must stay an if with an empty block and not become part of the second condition.
         Add(m, {Branch(1, kCmpEqual, 5, 1), Branch(5, kCmpEqual, 11, 2), Inc(8, 3), ReturnVoid(11)});
     },
     "if (v1) { } if (v2) { inc3; } return;"},
    {"while with the test on top",
     [](Method& m) {
         // The jump at 7 goes back to 0, the first byte of the test, and the test leaves to 10.
         // Together they make a while.
         Add(m, {Branch(1, kCmpEqual, 10, 1), Inc(4, 2), Jump(7, 0), ReturnVoid(10)});
     },
     "while (v1) { inc2; } return;"},
    {"while with a compound test",
     [](Method& m) {
         Add(m, {Branch(1, kCmpEqual, 14, 1), Branch(5, kCmpEqual, 14, 2), Inc(8, 3), Jump(11, 0),
                 ReturnVoid(14)});
     },
     "while ((v1 && v2)) { inc3; } return;"},
    {"while with the test at the bottom and a goto into it",
     [](Method& m) {
         // The opening jump enters at the test, so the test runs before the body and this is a
         // while. The branch at 7 goes backward into the loop and keeps its comparison.
         Add(m, {Jump(0, 6), Inc(3, 2), Branch(7, kCmpNotEqual, 3, 1), ReturnVoid(10)});
     },
     "while (v1) { inc2; } return;"},
    {"do-while",
     [](Method& m) {
         // Nothing jumps to the test first, so the body at 0 runs once before it, which separates
         // this from the while above.
         Add(m, {Inc(0, 1), IfCmp2(6, kCmpLess, 0, 1, 2), ReturnVoid(9)});
     },
     "do { inc1; } while (v1 < v2); return;"},
    {"do-while with a compound test",
     [](Method& m) {
         // The first branch leaves to 11 when v1 is zero, and the second repeats from 0 when v2 is
         // not zero. Repeating thus needs both.
         Add(m, {Inc(0, 3), Branch(4, kCmpEqual, 11, 1), Branch(8, kCmpNotEqual, 0, 2), ReturnVoid(11)});
     },
     "do { inc3; } while ((v1 && v2)); return;"},
    {"endless loop",
     [](Method& m) {
         // No branch leaves the loop and no return follows it, so the list may end with the
         // backward jump.
         Add(m, {Inc(0, 1), Jump(3, 0)});
     },
     "while (true) { inc1; }"},
    {"an empty endless loop jumps to itself",
     [](Method& m) {
         // The jump targets its own offset, so the loop has no statements and the increment at 0
         // stays in front of it.
         Add(m, {Inc(0, 1), Jump(3, 3)});
     },
     "inc1; while (true) { }"},
    {"a conditional jump to itself is an empty do-while",
     [](Method& m) {
         Add(m, {Branch(1, kCmpNotEqual, 1, 1), ReturnVoid(4)});
     },
     "do { } while (v1); return;"},
    {"while (true) with a break in the middle",
     [](Method& m) {
         // The branch at 4 goes to 13, the first statement after the backward jump at 10. It
         // leaves the loop from the middle and becomes a break.
         Add(m,
             {Inc(0, 2), Branch(4, kCmpNotEqual, 13, 1), Inc(7, 3), Jump(10, 0), Inc(13, 4), ReturnVoid(16)});
     },
     "while (true) { inc2; if (v1) break; inc3; } inc4; return;"},
    {"continue jumping back to the loop head",
     [](Method& m) {
         // The branch at 5 goes back to 0, the same target as the closing jump at 11, so it is a
         // continue and not a second loop.
         Add(m, {Branch(1, kCmpEqual, 16, 1), Branch(5, kCmpNotEqual, 0, 2), Inc(8, 3), Jump(11, 0),
                 Inc(16, 4), ReturnVoid(19)});
     },
     "while (v1) { if (v2) continue; inc3; } inc4; return;"},
    {"labelled break out of nested loops",
     [](Method& m) {
         // The inner loop is closed by the jump from 15 to 4 and the outer by the one from 21 to
         // 0. The branch at 9 goes to 24, past both, so it needs a label, which is named after
         // that offset.
         Add(m, {Branch(1, kCmpEqual, 24, 1), Branch(5, kCmpEqual, 18, 2), Branch(9, kCmpNotEqual, 24, 3),
                 Inc(12, 4), Jump(15, 4), Inc(18, 5), Jump(21, 0), Inc(24, 6), ReturnVoid(27)});
     },
     "label24: while (v1) { while (v2) { if (v3) break label24; inc4; } inc5; } inc6; return;"},
    {"labelled continue of the outer loop",
     [](Method& m) {
         // The same two loops, but the branch at 9 now goes to 0, the head of the outer loop. The
         // label takes the number 0 and the break becomes a continue.
         Add(m, {Branch(1, kCmpEqual, 24, 1), Branch(5, kCmpEqual, 18, 2), Branch(9, kCmpNotEqual, 0, 3),
                 Inc(12, 4), Jump(15, 4), Inc(18, 5), Jump(21, 0), Inc(24, 6), ReturnVoid(27)});
     },
     "label0: while (v1) { while (v2) { if (v3) continue label0; inc4; } inc5; } inc6; return;"},
    {"early return",
     [](Method& m) {
         // The branch skips the return at 4, so that return is the whole body of the if and no
         // else is made.
         Add(m, {Branch(1, kCmpEqual, 5, 1), ReturnVoid(4), Inc(5, 2), ReturnVoid(8)});
     },
     "if (v1) { return; } inc2; return;"},
    {"return of a jump to the final return",
     [](Method& m) {
         Add(m, {Branch(1, kCmpEqual, 10, 1), Inc(4, 2), Jump(7, 13), Inc(10, 3), ReturnVoid(13)});
     },
     "if (v1) { inc2; } else { inc3; } return;"},
    {"boolean return",
     [](Method& m) {
         // The branch goes to the false return when v1 >= v2, so true is returned for v1 < v2. The
         // target 7 is the first byte of the return whose node has offset 8.
         Add(m, {IfCmp2(2, kCmpGreaterOrEqual, 7, 1, 2), ReturnBoolean(6, true), ReturnBoolean(8, false)});
     },
     "return v1 < v2;"},
    {"boolean return of the negation",
     [](Method& m) {
         // With the two constants exchanged, the result is the comparison of the branch itself.
         Add(m, {IfCmp2(2, kCmpGreaterOrEqual, 7, 1, 2), ReturnBoolean(6, false), ReturnBoolean(8, true)});
     },
     "return v1 >= v2;"},
    {"goto to the next statement",
     [](Method& m) {
         // The jump at 3 goes to 6, where control would arrive anyway, so it leaves no trace in
         // the output.
         Add(m, {Inc(0, 1), Jump(3, 6), Inc(6, 2), ReturnVoid(9)});
     },
     "inc1; inc2; return;"},
    {"counting for loop with line numbers",
     [](Method& m) {
         Add(m, {StoreInt(1, 2, 0, 3), IfCmp2(4, kCmpGreaterOrEqual, 16, 2, 1, 3), Inc(7, 3, 4),
                 Inc(10, 2, 3), Jump(13, 2, 3), ReturnVoid(16, 5)});
         // The variable is visible from 2 for 14 bytes, up to the loop's exit at 16, so it can be
         // declared in the header.
         AddVariable(m, 2, 2, 14);
     },
     "for (int v2 = 0; v2 < v1; inc2;) { inc3; } return;"},
    {"counting for loop without line numbers",
     [](Method& m) {
         // Without lines, the last statement before the backward jump is taken as the update
         // because it changes the loop variable.
         Add(m, {StoreInt(1, 2, 0), IfCmp2(4, kCmpGreaterOrEqual, 16, 2, 1), Inc(7, 3), Inc(10, 2),
                 Jump(13, 2), ReturnVoid(16)});
         AddVariable(m, 2, 2, 14);
     },
     "for (int v2 = 0; v2 < v1; inc2;) { inc3; } return;"},
    {"for loop without init",
     [](Method& m) {
         Add(m, {Inc(0, 5, 2), IfCmp2(5, kCmpGreaterOrEqual, 17, 2, 1, 3), Inc(8, 3, 4), Inc(11, 2, 3),
                 Jump(14, 3, 3), ReturnVoid(17, 5)});
     },
     "inc5; for (; v2 < v1; inc2;) { inc3; } return;"},
    {"for loop without increment",
     [](Method& m) {
         Add(m, {StoreInt(1, 2, 0, 3), IfCmp2(4, kCmpGreaterOrEqual, 16, 2, 1, 3), Inc(7, 3, 4),
                 Inc(10, 2, 5), Jump(13, 2, 3), ReturnVoid(16, 6)});
         AddVariable(m, 2, 2, 14);
     },
     "for (int v2 = 0; v2 < v1; ) { inc3; inc2; } return;"},
    {"continue in a for loop goes to the increment",
     [](Method& m) {
         // The branch at 8 goes to 14, the update, so skipping the rest of the body reads as an if
         // around the increment at 11.
         Add(m, {StoreInt(1, 2, 0, 3), IfCmp2(4, kCmpGreaterOrEqual, 20, 2, 1, 3),
                 Branch(8, kCmpEqual, 14, 4, 4), Inc(11, 3, 5), Inc(14, 2, 3), Jump(17, 2, 3),
                 ReturnVoid(20, 6)});
         // The range is four bytes longer than in the loops above, so it again ends at the exit,
         // here 20.
         AddVariable(m, 2, 2, 18);
     },
     "for (int v2 = 0; v2 < v1; inc2;) { if (v4) { inc3; } } return;"},
    {"a method not ending in a return labels the target",
     [](Method& m) {
         // Offset 13 is both the end of the if-else and the head of the endless loop. The jump at
         // 7 therefore needs no label of its own.
         Add(m, {Branch(1, kCmpEqual, 10, 1), Inc(4, 2), Jump(7, 13), Inc(10, 3), Inc(13, 4), Jump(16, 13)});
     },
     "if (v1) { inc2; } else { inc3; } while (true) { inc4; }"},
};

class StructureShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(StructureShapes, RebuildTheJavaStatements) {
    EXPECT_EQ(GetParam().expected, Structure(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Javac, StructureShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // GoogleTest accepts letters, digits and underscores here, so other
                             // characters are replaced. "a && b" and "a || b" both become
                             // "a____b", and the index added below keeps them apart.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name + "_" + std::to_string(info.index);
                         });

// The first three branches form one condition over the increment at 12: v1 or v2, and v3 not below
// zero. Inverting has to swap and with or and negate each part, and doing so twice must give the
// same text.
TEST(Conditions, InvertingACompoundConditionTwiceRestoresIt) {
    PtrList<Instruction> list;
    list.Add(Branch(1, kCmpNotEqual, 8, 1));
    list.Add(Branch(5, kCmpEqual, 15, 2));
    list.Add(Branch(9, kCmpLess, 15, 3));
    list.Add(Inc(12, 4));
    AggregateConditions(list);
    // The merged condition takes the first place in the list, and its opcode shows that the
    // branches were joined.
    ASSERT_EQ(COMPLEXIF, list[0]->opcode);
    std::string before = Condition(list[0]);
    InvertCondition(list[0]);
    EXPECT_EQ("((!v1 && !v2) || v3 < 0)", Condition(list[0]));
    InvertCondition(list[0]);
    EXPECT_EQ(before, Condition(list[0]));
}

// A forward branch skips the statements it guards, so its comparison is turned round to give the
// Java condition. A backward branch repeats a loop while it holds and already reads as the
// condition.
TEST(Conditions, ASingleForwardBranchIsInvertedOnceAndABackwardOneNever) {
    PtrList<Instruction> list;
    list.Add(Inc(0, 1));
    list.Add(Branch(4, kCmpEqual, 10, 1));
    list.Add(Branch(8, kCmpLess, 0, 2));
    AggregateConditions(list);
    // No statement was removed, so the branches still stand at indexes 1 and 2.
    EXPECT_EQ(kCmpNotEqual, static_cast<BranchInstruction*>(list[1])->cmp);
    EXPECT_EQ(kCmpLess, static_cast<BranchInstruction*>(list[2])->cmp);
}

// An offset between two statements gives the later one. An offset past the end depends on the size
// of the list: with one statement the answer is -1, and with two it is the last index.
TEST(StatementListUtil, FindStatementIndexAnswersTheFirstStatementNotBelow) {
    PtrList<Instruction> one;
    one.Add(Inc(10, 1));
    EXPECT_EQ(0, FindStatementIndex(one, 4));
    EXPECT_EQ(-1, FindStatementIndex(one, 12));
    PtrList<Instruction> two;
    two.Add(Inc(10, 1));
    two.Add(Inc(20, 1));
    EXPECT_EQ(1, FindStatementIndex(two, 30));
    EXPECT_EQ(1, FindStatementIndex(two, 15));
    EXPECT_EQ(-1, FindStatementIndex(PtrList<Instruction>(), 0));
    PtrList<Instruction> many;
    for (int32_t offset = 0; offset < 100; offset += 3)
        many.Add(Inc(offset, 1));
    // Offsets 48 and 51 stand at indexes 16 and 17, so 50 gives 17. A longer list makes the search
    // take more than one step.
    EXPECT_EQ(17, FindStatementIndex(many, 50));
}

// The end index is exclusive: moving 0 to 1 takes one statement. Each bad range has its own
// message, and equal indexes inside the list belong to the last of them.
TEST(StatementListUtil, MoveRangeRejectsRangesOutsideTheList) {
    PtrList<Instruction> list;
    PtrList<Instruction> target;
    list.Add(Inc(0, 1));
    list.Add(Inc(3, 1));
    struct Case {
        uint32_t from, to;
        const char* message;
    } cases[] = {{2, 2, "'fromIndex' out of bounds"},
                 {0, 3, "'toIndex' out of bounds"},
                 {1, 0, "'fromIndex' is bigger or equals to 'toIndex'"}};
    for (const Case& c : cases) {
        try {
            MoveRange(list, c.from, c.to, target);
            ADD_FAILURE() << c.message;
        } catch (Exception* e) {
            std::unique_ptr<Exception> owned(e);
            EXPECT_EQ(c.message, testing_support::Utf8(e->GetMessage()));
        }
    }
    MoveRange(list, 0, 1, target);
    // One statement in each list also shows that the rejected calls above moved nothing.
    EXPECT_EQ(1u, list.GetCount());
    EXPECT_EQ(1u, target.GetCount());
    EXPECT_EQ(0, target[0]->offset);
}

TEST(StatementListUtil, InsertLabelGoesInsideTheCompoundStatementHoldingTheOffset) {
    PtrList<Instruction> list;
    // The if-else and its last statement both have offset 20, so the search has to go into the
    // else list and not stop at the outer statement.
    FastTest2Lists* ifElse = new FastTest2Lists(FAST_IF_ELSE, 7, 20, Branch(1, kCmpNotEqual, 10, 1));
    ifElse->instructions.Add(Inc(4, 2, 8));
    ifElse->instructions2.Add(Inc(10, 3, 9));
    ifElse->instructions2.Add(Inc(20, 4, 10));
    list.Add(ifElse);
    ASSERT_TRUE(InsertLabel(list, 20));
    EXPECT_EQ("if (v1) { inc2; } else { inc3; label20: inc4; }", Render(list));
    // The label takes the place of the statement it wraps and also its line number, 10.
    EXPECT_EQ(10, ifElse->instructions2[1]->lineNumber);
    PtrList<Instruction> empty;
    // An empty list has no statement to label, which is reported by the result and not by an
    // exception.
    EXPECT_FALSE(InsertLabel(empty, 3));
}

// Statements are built with as little content as possible, since what counts is which of their
// lists are reported, in which order and as which part.
TEST(StatementListUtil, EveryStatementKindReportsItsNestedListsInSourceOrder) {
    auto* tryStatement = new FastTry(FAST_TRY, 1, 30);
    tryStatement->catches.Add(new FastCatch(10, 0, 1, 20));
    tryStatement->catches.Add(new FastCatch(20, 0, 1, 30));
    auto* switchStatement = new FastSwitch(FAST_SWITCH, 1, 40, nullptr);
    switchStatement->pairs.Add(new FastSwitchPair(false, 1, 32));
    switchStatement->pairs.Add(new FastSwitchPair(true, 0, 36));
    auto* ifElse = new FastTest2Lists(FAST_IF_ELSE, 1, 50, nullptr);
    auto* loop = new FastFor(FAST_FOR, 1, 60, nullptr, nullptr, nullptr);
    auto* monitor = new FastSynchronized(FAST_SYNCHRONIZED, 1, 70, nullptr);
    auto* labelled = new FastLabel(FAST_LABEL, 1, 80, new FastList(FAST_BLOCK, 1, 80));
    auto* assertion = new FastAssert(1, 90, nullptr, nullptr);
    PtrList<Instruction> owner;
    for (Instruction* statement : std::initializer_list<Instruction*>{
             tryStatement, switchStatement, ifElse, loop, monitor, labelled, assertion})
        owner.Add(statement);

    using Part = NestedList::Part;
    struct Case {
        Instruction* statement;
        // Lists are compared by address, so an empty list cannot be mistaken for another empty
        // one.
        std::vector<std::pair<PtrList<Instruction>*, Part>> expected;
    };
    const std::vector<Case> cases = {
        {tryStatement,
         {{&tryStatement->instructions, NestedList::kBody},
          {&tryStatement->catches[0]->instructions, NestedList::kCatch},
          {&tryStatement->catches[1]->instructions, NestedList::kCatch},
          {&tryStatement->finallyInstructions, NestedList::kFinally}}},
        {switchStatement,
         {{&switchStatement->pairs[0]->instructions, NestedList::kCase},
          {&switchStatement->pairs[1]->instructions, NestedList::kCase}}},
        {ifElse, {{&ifElse->instructions, NestedList::kBody}, {&ifElse->instructions2, NestedList::kElse}}},
        {loop, {{&loop->instructions, NestedList::kBody}}},
        {monitor, {{&monitor->instructions, NestedList::kBody}}},
        {labelled, {}},  // a label holds a statement, not a list
        {assertion, {}}, // its empty body is no part of the Java statement
    };
    for (const Case& c : cases) {
        List<NestedList> lists(4);
        c.statement->CollectStatementLists(lists);
        std::vector<std::pair<PtrList<Instruction>*, Part>> got;
        for (const NestedList& nested : lists)
            got.emplace_back(nested.list, nested.part);
        EXPECT_EQ(c.expected, got) << "statement at offset " << c.statement->offset;
    }

    // The shared helper looks through labels only when asked to.
    List<PtrList<Instruction>*> through(2);
    // The label itself reports no list. With the last argument true, the helper goes on to the
    // block under it and finds that block's list.
    CollectNestedLists(labelled, through, true);
    ASSERT_EQ(1u, through.GetCount());
    EXPECT_EQ(&static_cast<FastList*>(labelled->instruction)->instructions, through[0]);
    List<PtrList<Instruction>*> notThrough(2);
    CollectNestedLists(labelled, notThrough, false);
    EXPECT_EQ(0u, notThrough.GetCount());
}

// The branches come first, then the innermost increment, then one closing increment for each
// level, so every if encloses the next.
TEST(StructureMethod, IfsNestedTooDeeplyFailWithAnError) {
    // if (v1) { if (v1) { ... { inc2; } inc3; } ... inc3; }
    Method method;
    const int32_t n = 10000;
    // Each branch takes four bytes, so the increments start at 40000. The outermost branch then
    // goes to 70003, the final return, and the innermost to 40006, just past its own inc3.
    const int32_t base = 4 * n;
    for (int32_t i = 0; i < n; ++i)
        method.instructions.Add(Branch(4 * i + 1, kCmpEqual, base + 3 * (n - i) + 3, 1));
    method.instructions.Add(Inc(base, 2));
    // Counting down gives rising offsets, from 40003 for the innermost level to 70000 for the
    // outermost.
    for (int32_t i = n - 1; i >= 0; --i)
        method.instructions.Add(Inc(base + 3 * (n - i), 3));
    method.instructions.Add(ReturnVoid(base + 3 * n + 3));
    try {
        StructureMethod(nullptr, &method, nullptr);
        // A normal return here would mean that the nesting was accepted without a limit.
        ADD_FAILURE() << "no error";
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        EXPECT_NE(std::string::npos, testing_support::Utf8(e->GetMessage()).find("nested too deeply"));
    }
}

} // namespace

namespace {

// Random jumps between random statements: hostile code must give statements or the
// program's exception, never a crash or a hang.
TEST(StructureMethod, RandomJumpsGiveStatementsOrTheProgramsException) {
    // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps, which is defined behaviour. The upper bits are used because the
    // low bits of such a generator repeat quickly. The bound must not be zero.
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    int structured = 0;
    for (int round = 0; round < 3000; ++round) {
        Method method;
        // Gives 2 to 31 statements.
        uint32_t count = 2 + next(30);
        for (uint32_t i = 0; i < count; ++i) {
            // Nodes stand at 1, 5, 9 and so on, while targets are multiples of four, so a target
            // is the first byte of a statement. The largest target, four times the count, lies
            // just after the last one.
            int32_t offset = int32_t(4 * i + 1);
            int32_t target = int32_t(4 * next(count + 1));
            switch (next(5)) {
            case 0:
                method.instructions.Add(Jump(offset, target));
                break;
            case 1:
                method.instructions.Add(
                    Branch(offset, uint8_t(next(2) ? kCmpEqual : kCmpNotEqual), target, 1));
                break;
            case 2:
                method.instructions.Add(IfCmp2(offset, kCmpLess, target, 1, 2));
                break;
            // Two of the five values come here, so on average three in five statements are jumps
            // or branches.
            default:
                method.instructions.Add(Inc(offset, 2));
            }
        }
        // About half the rounds end without a return, which also tests lists that run off their
        // end.
        if (next(2))
            method.instructions.Add(ReturnVoid(int32_t(4 * count + 1)));
        try {
            StructureMethod(nullptr, &method, nullptr);
            // The shape of a random method is not known in advance, so the check is that it
            // renders to some text.
            EXPECT_FALSE(Render(method.instructions).empty());
            ++structured;
        } catch (Exception* e) {
            // An exception of the program is a valid answer, so it is just deleted.
            std::unique_ptr<Exception> owned(e);
        } catch (...) {
            FAIL() << "round " << round << ": an exception outside the program's family";
        }
    }
    // More than a third of the rounds must succeed. Otherwise a pass that rejected nearly
    // everything would go unnoticed.
    EXPECT_GT(structured, 1000);
}

} // namespace
