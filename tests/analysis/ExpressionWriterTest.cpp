// The expression writer on compiled fixtures and on trees built by hand.
#include "writer/ByteCodeSourceWriterVisitor.h"

#include "classfile/LocalVariables.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

using namespace analysis_testing;

namespace {

// Checks each part on its own and goes on after a failure, so one run lists all parts not found.
// Their order in the text is not checked.
void ExpectContains(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin:\n" << text;
}

/// What the writer prints for tree (deleted afterwards), through the export printer.
std::string Write(SyntheticClass& sample, Instruction* tree, LocalVariables* variables = nullptr) {
    // Takes the tree at once, so it is freed on each way out. A caller must not use the tree after
    // the call, nor pass the same one twice.
    std::unique_ptr<Instruction> owned(tree);
    ReferenceMap references;
    std::string raised;
    std::string text = writer_testing::PrintWith([&](Printer& printer) {
        ByteCodeSourceWriterVisitor visitor(&printer, &references, &sample.classFile, variables);
        std::string message;
        // The exception is caught inside the callback, so that it does not have to unwind through
        // the printer's own code.
        raised = Raised([&] { visitor.Visit(tree); }, &message);
        if (!raised.empty())
            raised += ": " + message;
    });
    // Text printed before the failure is dropped. The result is the type and the message in angle
    // brackets, such as "<Exception: local variable not found>".
    if (!raised.empty())
        return "<" + raised + ">";
    // The printer may put line breaks and indentation around an expression. They are cut off at
    // both ends so that expectations can be written bare; text of nothing but blanks gives an
    // empty string.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    size_t start = text.find_first_not_of(" \n");
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Line and offset are 0 in the hand-built trees, except where a test is about them.
Instruction* Int(int32_t value) {
    return new IConst(0, 0, value);
}

// A smaller priority binds more tightly: the cases below pass 3 for *, 4 for + and - and 8 for &.
// The type is int whatever the operands are.
Instruction* Binary(const char* op, uint8_t priority, Instruction* left, Instruction* right) {
    return new BinaryOperatorInstruction(0, 0, priority, wxS("I"), wxString::FromUTF8(op), left, right);
}

} // namespace

TEST(ExpressionWriter, PrintsStraightLineCodeCompiledWithATable) {
    // The parts come from many methods of the fixture, which is why names such as a and b turn up
    // with several types. They are the source's own names, read from the variable table.
    std::string text = writer_testing::DecompileFixture("g", "fixtures/analysis/StraightLine.class");
    ExpectContains(text, {
                             "c = a * b + a / b - a % b;",
                             "c = c << 2 >> 1 >>> 3;",
                             "return (-c);",
                             "return (a * b - a / b);",
                             "return (a - (b - a));",
                             "return (a & 0xFF | a ^ 0xFFFFFFFF);",
                             "return (a & 0x100000000L);",
                             "a = (int)l;",
                             "f = (float)d;",
                             "m = (long)d;",
                             "b = (byte)i;",
                             "c = (char)i;",
                             "s = (short)i;",
                             "str = (String)o;",
                             "arr = (int[])o;",
                             "a = 0;",
                             "b = 100;",
                             "c = 200;",
                             "d = -200;",
                             "e = 100000;",
                             "f = 1L;",
                             "g = 4294967296L;",
                             "h = 2F;",
                             "k = 0.1F;",
                             "m = 1D;",
                             "n = 0.5D;",
                             "s = \"text\";",
                             "type = String.class;",
                             "nothing = null;",
                             "a = 3.4028235E38F;",
                             "b = 1.0E-45F;",
                             "c = (1.0F / 0.0F);",
                             "d = (-1.0F / 0.0F);",
                             "e = (0.0F / 0.0F);",
                             "f = 1.7976931348623157E308D;",
                             "g = 5.0E-324D;",
                             "h = (1.0D / 0.0D);",
                             "k = (0.0D / 0.0D);",
                             "return 'A';",
                             "return true;",
                             "this.count = 3;",
                             "total = this.count + 1;",
                             "this.numbers[1] = 7;",
                             "x = this.numbers[2];",
                             "n = this.numbers.length;",
                             "a = new int[n];",
                             "b = new String[n];",
                             "c = new int[n][n];",
                             "d = new String[n][];",
                             "i++;",
                             "i += 5;",
                             "i--;",
                             "j = i++;",
                             "k = ++i;",
                             "a = b = i;",
                             "x = arr[i]++;",
                         });
    // String concatenation compiles to invokedynamic here, and is written as Java's +.
    EXPECT_EQ(text.find("// ERROR //"), std::string::npos) << text;
    // The cast binds more tightly than +, so it stands there without parentheses of its own.
    EXPECT_NE(text.find("return ((String)list.get(0) + s);"), std::string::npos) << text;
}

TEST(ExpressionWriter, PrintsInvocationsOfEveryKind) {
    // Java 8 class files build strings with StringBuilder, so the method is analysed.
    std::string text = writer_testing::DecompileFixture("r8", "fixtures/analysis/StraightLine.class");
    ExpectContains(text, {"list.add(\"a\");", "s = toString();", "t = super.toString();",
                          "u = String.valueOf(3);", "((String)list.get(0) + s)"});
    EXPECT_EQ(text.find("// ERROR //"), std::string::npos) << text;

    // Calls to constructors have to print as this(...) and super(...), not as calls by method
    // name. Without a table of locals, the parameter appears as paramInt.
    std::string constructors =
        writer_testing::DecompileFixture("gnone", "fixtures/analysis/Constructors.class");
    ExpectContains(constructors, {"this(3);", "super(paramInt, \"c\");", "this.size = paramInt;",
                                  "return super.describe();"});
}

TEST(ExpressionWriter, NamesParametersAndLocalsWithoutATable) {
    // Parameters are named after their type, with a number only where a type occurs more than
    // once: two ints become paramInt1 and paramInt2, while the long, double, int and Object of
    // casts get none.
    std::string text = writer_testing::DecompileFixture("gnone", "fixtures/analysis/StraightLine.class");
    ExpectContains(text, {"intArithmetic(int paramInt1, int paramInt2)", "Class localClass = String.class;",
                          "i = paramInt1 * paramInt2 + paramInt1 / paramInt2 - paramInt1 % paramInt2;",
                          "casts(long paramLong, double paramDouble, int paramInt, Object paramObject)",
                          "str = (String)paramObject;", "arrayOfInt = (int[])paramObject;"});
}

TEST(ExpressionWriter, ParenthesisesOperandsThatBindMoreLoosely) {
    SyntheticClass sample;
    // Parentheses on the right operand matter at equal priority: 5 - (6 - 7) is 6, but 5 - 6 - 7
    // is -8, so the left-nested tree prints without them and the right-nested one with them. A
    // negative operand of a minus gets them too, since "--5" would read as a decrement. The -0.0F
    // case does the same for a constant that only its sign bit makes negative.
    struct Case {
        Instruction* tree;
        const char* text;
    } cases[] = {
        {Binary("-", 4, Int(5), Binary("-", 4, Int(6), Int(7))), "5 - (6 - 7)"},
        {Binary("-", 4, Binary("-", 4, Int(5), Int(6)), Int(7)), "5 - 6 - 7"},
        {Binary("*", 3, Binary("+", 4, Int(5), Int(6)), Int(7)), "(5 + 6) * 7"},
        {new ArrayLoadInstruction(ARRAYLOAD, 0, 0, wxS("I"), new AConstNull(0, 0),
                                  Binary("+", 4, Int(5), Int(1))),
         "null[(5 + 1)]"},
        {new UnaryOperatorInstruction(0, 0, wxS("I"), new UnaryOperatorInstruction(0, 0, wxS("I"), Int(5))),
         "-(-5)"},
        {new UnaryOperatorInstruction(0, 0, wxS("I"), Int(-5)), "-(-5)"},
        {new UnaryOperatorInstruction(0, 0, wxS("F"), new Ldc(0, 0, int32_t(sample.Float(-0.0f)))),
         "-(-0.0F)"},
        {new IBinaryOperatorInstruction(0, 0, 8, wxS("&"), Int(255), Int(-1)), "0xFF & 0xFFFFFFFF"},
        {new IfInstruction(IF, 0, 50, kCmpLess, 7, Int(5)), "if (5 < 0) goto 57"},
        {new IfInstruction(IFXNULL, 0, 3, kCmpNotEqual, -3, new AConstNull(0, 0)),
         "if (null != null) goto 0"},
    };
    // Write deletes each tree, so the table can be gone through only once. In the two if cases the
    // target printed is the instruction's offset plus its jump: 50 + 7 = 57 and 3 - 3 = 0.
    for (const Case& c : cases)
        EXPECT_EQ(Write(sample, c.tree), c.text);
}

TEST(ExpressionWriter, PrintsIntConstantsByTheirType) {
    SyntheticClass sample;
    // The value alone does not decide the form: 65 is 'A' as a char but 65 as an int, and 0 and 1
    // become false and true only as a boolean.
    struct Case {
        int32_t value;
        const char* signature;
        const char* text;
    } cases[] = {{65, "C", "'A'"}, {1, "Z", "true"}, {0, "Z", "false"}, {65, "I", "65"}, {-7, "B", "-7"}};
    for (const Case& c : cases) {
        auto* constant = new BIPush(0, 0, c.value);
        // Replaces the signature the constructor has set, as the writer goes by this field when it
        // picks the form.
        constant->signature = wxString::FromUTF8(c.signature);
        EXPECT_EQ(Write(sample, constant), c.text) << c.signature;
    }
}

TEST(ExpressionWriter, NarrowsIntConstantArgumentsToTheirParameterTypes) {
    // Invocations do not narrow constants as assignments do; values a compiler would never
    // pass (70000 to a short, -1 to a char) keep their bits through a cast.
    SyntheticClass sample;
    // The five parameters are short, byte, char, char and int, matched by position with the five
    // arguments below.
    uint32_t method = sample.Methodref("test/Other", "take", "(SBCCI)V");
    auto* call = new Invokestatic(0, 0, int32_t(method));
    for (Instruction* arg : {Int(70000), Int(-1), Int(65), Int(-1), Int(7)})
        call->args.Add(arg);
    // Even -1, which fits a byte, needs its cast, since Java does not narrow an int constant in a
    // call. For 65 the literal 'A' already has type char, and 7 is passed as the int it is. The
    // owner prints as Other because it shares the package of the sample class.
    EXPECT_EQ(Write(sample, call), "Other.take((short)70000, (byte)-1, 'A', (char)-1, 7)");
}

TEST(ExpressionWriter, PrefixesMethodNamesThatAreKeywords) {
    SyntheticClass sample;
    // The class file format allows goto as a method name, but Java source does not, so the bare
    // name would not parse.
    uint32_t method = sample.Methodref("test/Other", "goto", "()V");
    auto* call = new Invokestatic(0, 0, int32_t(method));
    EXPECT_EQ(Write(sample, call), "Other.vkMethod_goto()");
}

TEST(ExpressionWriter, FailsCleanlyOnBrokenTrees) {
    SyntheticClass sample;
    // The load is kept while its store is deleted, which works because the store does not free its
    // loads. The second load is deleted by hand, and Write frees the first.
    auto* store = new DupStore(0, 4, Int(1));
    DupLoad* orphan = store->dupLoad1;
    delete store->dupLoad2;
    delete store;
    EXPECT_EQ(Write(sample, orphan), "<InternalError: DupLoad without DupStore>");

    // No variables are passed to Write, so there is nothing from which to name the local.
    EXPECT_EQ(Write(sample, new IInc(0, 0, 3, 1)), "<Exception: local variable not found>");
    // The sample pool holds only a few entries, far fewer than 5000.
    EXPECT_EQ(Write(sample, new Ldc(0, 0, 5000)), "<OutOfBoundException: Index out of bounds>");
    // The step of 5 cannot be written as ++ or --. Only the first 31 characters are compared, the
    // bracket and the type name, which leaves the message free to change.
    EXPECT_EQ(Write(sample, new IncInstruction(POSTINC, 0, 0, Int(1), 5)).substr(0, 31),
              "<UnexpectedInstructionException");

    // Each round makes the tree so far the left operand of a new sum, 100000 levels in all. The
    // writer has to stop with an exception of its own, which Raised can catch, as running out of
    // stack would end the whole test program.
    Instruction* deep = Int(0);
    for (int i = 0; i < 100000; ++i)
        deep = Binary("+", 4, deep, Int(1));
    EXPECT_EQ(Write(sample, deep), "<Exception: Expression nesting too deep>");
}
