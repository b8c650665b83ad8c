// The statement forms of the writer on hand-built statement trees, printed through the
// export printer.
#include "StructureTestSupport.h"

#include "classfile/LocalVariables.h"
#include "writer/FastSourceWriterVisitor.h"
#include "writer/StatementWriter.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace structure_test;

namespace {

// A method whose slot 1 is the boolean x and slot 2 the char c, over [0, 100).
struct Body {
    // Supplies the class file, constant pool and reference map the writer needs, while the
    // statements and variables come from the hand-built method below.
    std::unique_ptr<writer_testing::PreparedClass> prepared;
    Method method;

    // The loaded class lends its pool and references; its own methods are not printed. Both
    // variables are added here, so a case can use slots 1 and 2 at once.
    Body() {
        DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
        prepared = writer_testing::Prepare(loader, "fixtures/structure/Lines.class");
        Variable(1, "x", "Z");
        Variable(2, "c", "C");
    }

    // A row refers to its name and type by constant pool index, so both texts are first found in
    // or added to the pool.
    void Variable(int32_t slot, const char* name, const char* type) {
        ConstantPool& pool = prepared->classFile.constantPool;
        LocalVariable* row = new LocalVariable();
        row->index = slot;
        row->startPc = 0;
        // With a start of 0, the row covers offsets 0 to 99, which includes the offsets of the
        // statements in the cases below.
        row->length = 100;
        row->nameIndex = static_cast<int32_t>(pool.FindOrAddUtf8(wxString::FromUTF8(name)));
        row->signatureIndex = static_cast<int32_t>(pool.FindOrAddUtf8(wxString::FromUTF8(type)));
        method.localVariables.Add(row);
    }

    /// The body as the export printer lays it out (without the line break it starts with).
    std::string Print() {
        // The body is printed between a block start and a block end, which accounts for the outer
        // braces in the expected texts.
        std::string text = writer_testing::PrintWith([&](Printer& printer) {
            printer.StartOfBlock();
            StatementWriter::WriteMethodBody(method, prepared->classFile, prepared->referenceMap, printer);
            printer.EndOfBlock();
        });
        // Comparing one character from position 0 is also valid on an empty text, which is then
        // returned unchanged.
        return text.compare(0, 1, "\n") == 0 ? text.substr(1) : text;
    }
};

// if (x) / while (x): a test of the boolean in slot 1 (as after the condition pass).
Instruction* TestX(int32_t offset, uint16_t line = 0) {
    // The target lies 50 past the branch, so TestX(5) jumps to 55. The not-equal comparison prints
    // as plain x, and an equal comparison prints as !(x).
    return Branch(offset, kCmpNotEqual, offset + 50, 1, line);
}

struct Case {
    const char* name;
    // The builder gets the whole Body because some cases need its constant pool as well as its
    // method.
    std::function<void(Body&)> build;
    const char* expected;
};

const Case kCases[] = {
    {"a while loop with an empty body ends with a semicolon",
     [](Body& b) { b.method.instructions.Add(new FastTestList(FAST_WHILE, 0, 10, TestX(5))); },
     "{\n  while (x);\n}"},
    {"a for loop without parts",
     [](Body& b) {
         // The three null parts stand for init, test and increment, and the header still prints
         // both semicolons.
         FastFor* loop = new FastFor(FAST_FOR, 0, 10, nullptr, nullptr, nullptr);
         loop->instructions.Add(Inc(5, 2));
         b.method.instructions.Add(loop);
     },
     "{\n  for (; ; )\n    c++;\n}"},
    {"do-while",
     [](Body& b) {
         FastTestList* loop = new FastTestList(FAST_DO_WHILE, 0, 10, TestX(9));
         loop->instructions.Add(Inc(5, 2));
         b.method.instructions.Add(loop);
     },
     "{\n  do\n    c++;\n  while (x);\n}"},
    {"an else-if chain continues on the line of each else",
     [](Body& b) {
         // The else list holds a single if-else, which is what lets the inner test continue on the
         // line of the else.
         FastTest2Lists* outer = new FastTest2Lists(FAST_IF_ELSE, 0, 30, TestX(1));
         outer->instructions.Add(Inc(4, 2));
         FastTest2Lists* inner = new FastTest2Lists(FAST_IF_ELSE, 0, 30, Branch(11, kCmpEqual, 40, 1));
         // A plain break or continue needs no jump, so null is passed; a labelled one takes its
         // label from the jump target.
         inner->instructions.Add(new FastInstruction(FAST_GOTO_BREAK, 0, 14, nullptr));
         inner->instructions2.Add(new FastInstruction(FAST_GOTO_CONTINUE, 0, 20, nullptr));
         outer->instructions2.Add(inner);
         b.method.instructions.Add(outer);
     },
     "{\n  if (x)\n    c++;\n  else if (!(x))\n    break;\n  else\n    continue;\n}"},
    {"one branch of two statements gives every block of the chain braces",
     [](Body& b) {
         // The then branch has one statement and would need no braces alone. The two statements in
         // the else branch force them on both.
         FastTest2Lists* outer = new FastTest2Lists(FAST_IF_ELSE, 0, 30, TestX(1));
         outer->instructions.Add(Inc(4, 2));
         outer->instructions2.Add(Inc(10, 2));
         outer->instructions2.Add(Inc(13, 2));
         b.method.instructions.Add(outer);
     },
     "{\n  if (x)\n  {\n    c++;\n  }\n  else\n  {\n    c++;\n    c++;\n  }\n}"},
    {"labelled break and a label on a loop",
     [](Body& b) {
         FastList* loop = new FastList(FAST_INFINITE_LOOP, 0, 20);
         // The jump at 5 goes to 30, and the label statement has offset 30, so both print the name
         // label30.
         loop->instructions.Add(new FastInstruction(FAST_GOTO_LABELED_BREAK, 0, 5, Jump(5, 30)));
         b.method.instructions.Add(new FastLabel(FAST_LABEL, 0, 30, loop));
     },
     // A while without a line is a layout item of its own line.
     "{\n  label30: \n  while (true)\n    break label30;\n}"},
    {"a switch on a char prints character literals and drops a trailing empty default",
     [](Body& b) {
         // The switch value is slot 2, a char, so the keys 10 and 97 print as '\\n' and 'a'.
         FastSwitch* fastSwitch = new FastSwitch(FAST_SWITCH, 0, 3, Load(2, 2));
         // This default is empty too, but it comes first and falls into the next case, so it stays
         // in the output. The one added last has nothing after it and is dropped.
         fastSwitch->pairs.Add(new FastSwitchPair(true, 0, 10));
         FastSwitchPair* newline = new FastSwitchPair(false, '\n', 20);
         newline->instructions.Add(new FastInstruction(FAST_GOTO_BREAK, 0, 20, nullptr));
         fastSwitch->pairs.Add(newline);
         fastSwitch->pairs.Add(new FastSwitchPair(false, 'a', 30));
         fastSwitch->pairs.Add(new FastSwitchPair(true, 0, 40));
         b.method.instructions.Add(fastSwitch);
     },
     "{\n  switch (c)\n  {\n  default:\n  case '\\n':\n    break;\n  case 'a':\n  }\n}"},
    {"try-finally without catches, and a catch whose variable is unknown",
     [](Body& b) {
         // An empty catch list with a filled finally list must still give a complete try
         // statement.
         FastTry* withFinally = new FastTry(FAST_TRY, 0, 10);
         withFinally->instructions.Add(Inc(1, 2));
         withFinally->finallyInstructions.Add(Inc(5, 2));
         b.method.instructions.Add(withFinally);
         FastTry* withCatch = new FastTry(FAST_TRY, 0, 30);
         withCatch->instructions.Add(Inc(20, 2));
         // Slot 9 has no row in the variable table, so the header prints the type followed by an
         // empty name.
         FastCatch* fastCatch = new FastCatch(
             25, b.prepared->classFile.constantPool.FindOrAddUtf8(wxS("Ljava/lang/RuntimeException;")), 9,
             30);
         fastCatch->instructions.Add(Inc(27, 2));
         withCatch->catches.Add(fastCatch);
         b.method.instructions.Add(withCatch);
     },
     "{\n  try\n  {\n    c++;\n  }\n  finally\n  {\n    c++;\n  }\n  try\n  {\n    c++;\n  }\n"
     "  catch (java.lang.RuntimeException )\n  {\n    c++;\n  }\n}"},
    {"declarations with and without a value",
     [](Body& b) {
         // Without a store, the declaration takes its name and type from the row of slot 2.
         b.method.instructions.Add(new FastDeclaration(FAST_DECLARE, 0, 0, 2, nullptr));
         Instruction* store = StoreInt(3, 1, 1);
         // The constant 1 gets the boolean signature, so that it prints as true and fits the
         // declared type.
         static_cast<IConst*>(static_cast<IStore*>(store)->valueref)->signature = wxS("Z");
         b.method.instructions.Add(new FastDeclaration(FAST_DECLARE, 0, 3, 1, store));
     },
     "{\n  char c;\n  boolean x = true;\n}"},
    {"a branch left unstructured prints as a goto",
     [](Body& b) { b.method.instructions.Add(Branch(7, kCmpNotEqual, 57, 1)); }, "{\n  if (x) goto 57;\n}"},
};

class StatementForms : public ::testing::TestWithParam<Case> {};

// Each case gets its own Body, so statements and pool entries of one case do not reach the next.
TEST_P(StatementForms, PrintAsJava) {
    Body body;
    GetParam().build(body);
    EXPECT_EQ(GetParam().expected, body.Print());
}

INSTANTIATE_TEST_SUITE_P(StatementWriter, StatementForms, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The index is used because the case names hold spaces and
                             // punctuation, which GoogleTest does not accept in parameter names.
                             return "case" + std::to_string(info.index);
                         });

// Loops are wrapped around one increment until the tree is deeper than the walk limit, and
// printing must then stop with the program's own exception.
TEST(StatementWriter, StatementsNestedTooDeeplyFailCleanly) {
    Body body;
    Instruction* innermost = Inc(1, 2);
    // Ten levels above the limit keep the test valid if a few levels are counted differently.
    for (int i = 0; i < kMaxStatementWalkDepth + 10; ++i) {
        FastList* loop = new FastList(FAST_INFINITE_LOOP, 0, 10);
        loop->instructions.Add(innermost);
        innermost = loop;
    }
    body.method.instructions.Add(innermost);
    try {
        body.Print();
        // Reached when Print returns normally, which means the depth limit did not act.
        ADD_FAILURE() << "no error";
    } catch (Exception* e) {
        // The exception is thrown by pointer, so the handler takes ownership to delete it.
        std::unique_ptr<Exception> owned(e);
        EXPECT_NE(std::string::npos, testing_support::Utf8(e->GetMessage()).find("nested too deeply"));
    }
}

} // namespace
