// Java expressions rebuilt from javac's idioms: creation, increments, assignments,
// conditionals, array initialisers, concatenation and long comparisons.
#include "analysis/ExpressionReconstruction.h"
#include "structure/StatementListExpressions.h"
#include "support/ClassAssembler.h"
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Matches blanks and line breaks literally, which lets a part span several printed statements.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void ExpectCompiles(const char* variant, const char* entry, const char* source) {
    std::string text = writer_testing::DecompileFixture(variant, entry);
    EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
    EXPECT_FALSE(Contains(text, "tmp")) << variant << "\n" << text;
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileWithJavac(source, text, log)) << variant << "\n"
                                                                         << log << "\n"
                                                                         << text;
}

TEST(ExpressionReconstruction, ExpressionsDecompileToJavaThatCompiles) {
    // The expressions have to compile in each build, whatever names the locals get; the exact
    // wording is left to the next test.
    for (const char* variant : {"g", "gnone", "r8"})
        ExpectCompiles(variant, "fixtures/reconstruct/Expressions.class",
                       "fixtures/reconstruct/Expressions.java");
}

TEST(ExpressionReconstruction, IdiomsPrintAsJavaExpressions) {
    // The parts below contain the names of locals from the source, such as got and before, so they
    // are looked for in the build that prints those names.
    std::string text = writer_testing::DecompileFixture("g", "fixtures/reconstruct/Expressions.class");
    // Parts with a line break also check that two statements follow each other directly. In the
    // first one, nothing may be left between the unused new Box(1) and the declaration of b.
    for (const char* part : {
             "    new Expressions.Box(1);\n    Expressions.Box b = new Expressions.Box(a);\n",
             "int got = new Expressions.Box((a + 1)).get();",
             "return ((got > 0) ? b : new Object());",
             "int before = this.count++;",
             "return (++this.values[i]);",
             "return (++total);",
             "return (a < b);",
             "if (a >= 0.5D)",
             "int a = b = c = 0;",
             "while ((line = reader.readLine()) != null)",
             "return (Math.abs((x += 2)) + x);",
             "int[] a = new int[] { 1, 2, 3 };",
             "return new String[] { first, \"b\" };",
             "this.seen = flag;",
             "return ((a > 10) ? 1 : (a > 5) ? 2 : 3);",
             "    this.count += n;\n    total *= 2;\n    this.count -= 3;\n",
             // byte and char elements: the narrowing of the sum is the compound's own
             "a[(o++)] ^= d[0];",
             "s[o] += 2;",
             "return ((c[i] += 1) != 0);",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
}

TEST(ExpressionReconstruction, StringBuilderChainsBecomeConcatenations) {
    // Needs class files for Java 8, where javac still builds strings with StringBuilder calls. For
    // later targets it emits invokedynamic, and these chains would not occur.
    ExpectCompiles("r8", "fixtures/reconstruct/Concatenation.class",
                   "fixtures/reconstruct/Concatenation.java");
    std::string text = writer_testing::DecompileFixture("r8", "fixtures/reconstruct/Concatenation.class");
    for (const char* part : {
             "return (a + b + c);",
             // i + j is a sum: the chain's left operand, with no string before it.
             "return (i + j + \"\");",
             // A builder used for more than its text stays as calls.
             "    StringBuffer buffer = new StringBuffer();\n    buffer.append(x);\n    return "
             "buffer.toString();\n",
             // new StringBuilder(String.valueOf(a)) starts with a itself.
             "return (a + b + '!');",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
}

// d = new int[3]; d[0] = 1; d' = d; d'[2] = 3; x = d' with index 1 never stored.
TEST(ExpressionReconstruction, ArrayInitialiserFillsSkippedElementsWithZero) {
    // Index 2 leaves a gap of one element, which is filled. Index 100000 would need 99999 zeros
    // between the two stores, and the list has to stay as built.
    for (int32_t lastIndex : {2, 100000}) {
        PtrList<Instruction> list;
        // A DupStore comes with two loads, dupLoad1 and dupLoad2, which stand for the two copies a
        // dup leaves on the stack. Here the first is the array of the store to d[0], the second
        // goes on to the next DupStore.
        DupStore* array = new DupStore(1, 3, new NewArray(1, 1, 10, new IConst(1, 0, 3)));
        list.Add(array);
        list.Add(new ArrayStoreInstruction(ARRAYSTORE, 1, 6, wxS("I"), array->dupLoad1, new IConst(1, 4, 0),
                                           new IConst(1, 5, 1)));
        // Takes over the second copy of the first array, so the two stores form a chain, as
        // javac's one dup per element does. The pass has to follow that chain to see that both
        // element stores write to the same array.
        DupStore* again = new DupStore(1, 7, array->dupLoad2);
        list.Add(again);
        // The only statement that differs between the two rounds, through its index.
        list.Add(new ArrayStoreInstruction(ARRAYSTORE, 1, 10, wxS("I"), again->dupLoad1,
                                           new SIPush(1, 8, lastIndex), new IConst(1, 9, 3)));
        // Reads the last copy of the chain. This is the place where the finished initialiser has
        // to end up.
        list.Add(new AStore(1, 11, 1, again->dupLoad2));
        // Works on the list in place, so statements folded into others are gone from it
        // afterwards.
        ReconstructStatementListExpressions(list);
        // The five entries are the two dup stores, the two array stores and the final store to the
        // local.
        if (lastIndex > 2) {
            // A gap this wide is no initialiser: the stores stay.
            EXPECT_EQ(5u, list.GetCount());
            continue;
        }
        // An ASSERT, because the lines below index the list and cast its first entry. Of the five
        // statements only the store to the local is left.
        ASSERT_EQ(1u, list.GetCount());
        Instruction* value = static_cast<AStore*>(list[0])->valueref;
        // Has to hold before the cast to InitArrayInstruction, which does no check itself. The
        // same goes for the count of values before they are indexed.
        ASSERT_EQ(INITARRAY, value->opcode);
        InitArrayInstruction* init = static_cast<InitArrayInstruction*>(value);
        // The values are 1, 0, 3: the stores to 0 and 2 give the first and the last, and the
        // middle one is made up for the index that was never stored.
        ASSERT_EQ(3u, init->values.GetCount());
        EXPECT_EQ(1, static_cast<IConst*>(init->values[0])->value);
        EXPECT_EQ(0, static_cast<IConst*>(init->values[1])->value);
        // The added zero carries the signature "X" and not the "I" of the array, which tells it
        // from a copy of a stored element.
        EXPECT_EQ(wxS("X"), static_cast<IConst*>(init->values[1])->signature);
        EXPECT_EQ(3, static_cast<IConst*>(init->values[2])->value);
    }
}

// d = 100; f(d); g(d) => f(100); g(100)
TEST(ExpressionReconstruction, DuplicatedSmallConstantIsWrittenTwice) {
    PtrList<Instruction> list;
    // Both loads are read, by one statement each, so the value cannot simply move into a single
    // reader.
    DupStore* store = new DupStore(1, 2, new BIPush(1, 0, 100));
    list.Add(store);
    list.Add(new Pop(1, 3, store->dupLoad1));
    list.Add(new Pop(1, 5, store->dupLoad2));
    ReconstructStatementListExpressions(list);
    // The DupStore is gone and the two readers are left, in their old order.
    ASSERT_EQ(2u, list.GetCount());
    Instruction* first = static_cast<Pop*>(list[0])->objectref;
    Instruction* second = static_cast<Pop*>(list[1])->objectref;
    ASSERT_EQ(kBipush, first->opcode);
    ASSERT_EQ(kBipush, second->opcode);
    // Each reader has to get a node of its own. With one node under both, a later change to the
    // operand of one statement would also change the other.
    EXPECT_NE(first, second);
    EXPECT_EQ(100, static_cast<IConst*>(second)->value);
}

// A duplicated call read once moves into its reader; one never read stays, keeping its effect.
TEST(ExpressionReconstruction, FoldingKeepsUnreadValuesWithEffects) {
    PtrList<Instruction> list;
    // Only one of the two loads is put into a statement. The other is deleted by hand below, so
    // that a single reader remains.
    DupStore* read = new DupStore(1, 0, new ILoad(1, 0, 2));
    list.Add(read);
    list.Add(new IStore(1, 3, 1, read->dupLoad1));
    delete read->dupLoad2;
    // Both loads of this one are deleted, so nothing reads the result of the call.
    DupStore* unread = new DupStore(1, 4, new Invokestatic(1, 4, 7));
    delete unread->dupLoad1;
    delete unread->dupLoad2;
    list.Add(unread);
    // Calls the folding step alone, not the whole reconstruction, so the outcome does not depend
    // on other passes.
    FoldDuplicatedValues(list);
    // Three entries become two: the first DupStore has gone and its ILoad now sits directly in the
    // IStore. The second one stays, since dropping it would drop the call as well.
    ASSERT_EQ(2u, list.GetCount());
    EXPECT_EQ(kIload, static_cast<IStore*>(list[0])->valueref->opcode);
    EXPECT_EQ(DUPSTORE, list[1]->opcode);
}

} // namespace

namespace {

// Old targets cache each class literal in a static field filled by a Class.forName lookup;
// compiled by Eclipse's compiler, the lookups print as the literals again and the cache
// fields are hidden.
TEST(ExpressionReconstruction, CachedClassLiteralLookupsPrintAsClassLiterals) {
    const std::string fixture = "fixtures/reconstruct/ClassLiterals";
    // Each entry is spliced in right after "ecj -", so it may hold further options: the first
    // gives "ecj -1.3 -target 1.1 -g" and so on.
    for (const char* level : {"1.3 -target 1.1", "1.3 -target 1.2", "1.3", "1.4"}) {
        std::string dir = testing_support::MakeTempDir();
        std::string command = std::string("ecj -") + level + " -g -proc:none -nowarn -d '" + dir + "' '" +
                              VORLEK_SOURCE_DIR + "/tests/fixtures/" + fixture + ".java' > /dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << level;
        // The compiler lays out its output by package under dir, so the entry name used below is a
        // path relative to it.
        DirectoryLoader loader(wxString::FromUTF8(dir));
        std::string text = writer_testing::DecompileEntry(loader, fixture + ".class");
        // The directory can go as soon as the text has been produced; the checks work on the
        // string alone.
        std::system(("rm -rf '" + dir + "'").c_str());
        EXPECT_FALSE(Contains(text, "// ERROR //")) << level << "\n" << text;
        // Together with the check for forName this covers both halves of the idiom: the cache
        // fields must not be printed, nor the lookups that fill them.
        EXPECT_FALSE(Contains(text, "class$")) << level << "\n" << text;
        EXPECT_FALSE(Contains(text, "forName")) << level << "\n" << text;
        for (const char* part :
             {"return String.class;", "return String[].class;",
              "ClassLiterals.class.getName() + List.class.getName()", "(o.getClass() == Integer.class)"})
            EXPECT_TRUE(Contains(text, part)) << level << "\n" << part << "\n---\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac(fixture + ".java", text, log)) << level << "\n"
                                                                                        << log << "\n"
                                                                                        << text;
    }
}

} // namespace

namespace {

// javac for old targets called a synthetic class$ helper and kept the result in a static
// field; the class file is assembled, as no compiler here emits that form any more.
std::string DecompileClassHelperLookup(bool sameField) {
    testing_support::ClassAssembler out;
    // The constants are added before any code is written, since the instructions below contain
    // their indices.
    uint16_t self = out.Class("fixtures/reconstruct/OldLiteral");
    uint16_t cache = out.Fieldref(self, "class$java$lang$String", "Ljava/lang/Class;");
    uint16_t other = out.Fieldref(self, "class$other", "Ljava/lang/Class;");
    // The ldc used below has an operand of one byte, so this index must stay under 256. The other
    // references are written as two bytes, high byte first.
    uint16_t name = out.String("java.lang.String");
    uint16_t helper = out.Methodref(self, "class$", "(Ljava/lang/String;)Ljava/lang/Class;");
    uint16_t forName =
        out.Methodref(out.Class("java/lang/Class"), "forName", "(Ljava/lang/String;)Ljava/lang/Class;");
    out.Field(0x0008, "class$java$lang$String", "Ljava/lang/Class;");
    out.Field(0x0008, "class$other", "Ljava/lang/Class;");
    // Picks the field the lookup is stored into; the test and the second read use cache in either
    // case. The jumps count from their own opcode: ifnonnull at 3 plus 15 reaches the second
    // getstatic at 18, and goto at 15 plus 6 reaches areturn at 21. Both paths arrive there with
    // one value on the stack, so a change to the length of the code in between means new offsets.
    uint16_t stored = sameField ? cache : other;
    // getstatic; ifnonnull A; ldc; invokestatic class$; dup; putstatic; goto B; A: getstatic; B: areturn
    out.Method(0x0008, "plain", "()Ljava/lang/Class;", 2, 0,
               {0xB2,
                uint8_t(cache >> 8),
                uint8_t(cache),
                0xC7,
                0x00,
                0x0F,
                0x12,
                uint8_t(name),
                0xB8,
                uint8_t(helper >> 8),
                uint8_t(helper),
                0x59,
                0xB3,
                uint8_t(stored >> 8),
                uint8_t(stored),
                0xA7,
                0x00,
                0x06,
                0xB2,
                uint8_t(cache >> 8),
                uint8_t(cache),
                0xB0});
    // The helper the lookup calls: it hands its argument to Class.forName and returns the result.
    out.Method(0x1008, "class$", "(Ljava/lang/String;)Ljava/lang/Class;", 1, 1,
               {0x2A, 0xB8, uint8_t(forName >> 8), uint8_t(forName), 0xB0});
    std::string dir = testing_support::MakeTempDir();
    // The directories follow the package of the class, because the loader is asked for the entry
    // by that path.
    std::system(("mkdir -p '" + dir + "/fixtures/reconstruct'").c_str());
    out.Write(dir + "/fixtures/reconstruct/OldLiteral.class", self);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, "fixtures/reconstruct/OldLiteral.class");
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

TEST(ExpressionReconstruction, ClassHelperLookupPrintsAsClassLiteral) {
    // With the same field tested, filled and read, the whole branch is one value. The literal's
    // name comes from the string constant "java.lang.String".
    std::string text = DecompileClassHelperLookup(true);
    EXPECT_TRUE(Contains(text, "return String.class;")) << text;
    EXPECT_FALSE(Contains(text, "class$java$lang$String")) << text;
    EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
    // A lookup stored into another field than the one tested is no class literal.
    text = DecompileClassHelperLookup(false);
    // Folding here would lose the write to class$other, so the field has to show up in the text.
    EXPECT_FALSE(Contains(text, "String.class")) << text;
    EXPECT_TRUE(Contains(text, "class$other")) << text;
}

} // namespace
