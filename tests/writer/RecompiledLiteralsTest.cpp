// Literals, enum constructors, modifiers, varargs and constant types that javac must accept
// again once decompiled.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace writer_testing;

namespace {

/// Decompiles the fixture class of each variant, expects every part in its text (parts
/// that only hold with a local variable table are checked with "g"), and recompiles it.
void ExpectRecompiles(const std::string& name, const std::vector<std::string>& parts,
                      const std::vector<std::string>& absent = {},
                      const std::vector<std::string>& namedParts = {}) {
    // The same class is taken from three sets of fixtures, and parts and absent must hold in each
    // of them.
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/literals/" + name + ".class");
        for (const std::string& part : parts)
            EXPECT_NE(std::string::npos, text.find(part)) << variant << ": " << part << "\n" << text;
        // The names of locals and parameters are expected from g and r8 alike. The conversion to
        // std::string matters, because comparing two const char pointers would compare addresses.
        if (std::string(variant) != "gnone") {
            for (const std::string& part : namedParts)
                EXPECT_NE(std::string::npos, text.find(part)) << variant << ": " << part << "\n" << text;
        }
        for (const std::string& part : absent)
            EXPECT_EQ(std::string::npos, text.find(part)) << variant << ": " << part << "\n" << text;
        // Error markers are comments, which javac would accept, so recompiling alone would not
        // notice them.
        EXPECT_EQ(std::string::npos, text.find("// ERROR //")) << variant << "\n" << text;
        std::string log;
        // The result 0 means that the text was accepted. The log is filled by the call and is
        // shown with the whole text only on failure.
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/literals/" + name + ".java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace

TEST(RecompiledLiterals, FloatingPointAndLongLiteralsReadBackExactly) {
    // Operands of bit operations are expected in hexadecimal and other values in decimal: the
    // smallest long appears as 0x8000000000000000L after | and as -9223372036854775808L elsewhere.
    // MASK is minus 2 to the power of 32, which does not fit an int and needs its suffix L.
    ExpectRecompiles("Numbers",
                     {"ONE_POINT_ONE = 1.1F;", "TENTH = 0.1D;", "SMALLEST = 1.0E-45F;",
                      "LARGEST = 1.7976931348623157E308D;", "MINUS_ZERO = -0.0D;", "MASK = -4294967296L;",
                      "1.1F, 3.4028235E38F, 1.0E-45F, 1.0E10F, 0.001F, 123456.7F, -2.5F",
                      "0.1D, 100.0D, 1.0E10D, 5.0E-324D, 1.7976931348623157E308D, -0.0D, 1.0E-5D, 0.3D",
                      "^ 0xFFFFFFFFFFFFFFFFL", "| 0x8000000000000000L", "-9223372036854775808L",
                      "& 0x80000000", "-2147483648"});
}

TEST(RecompiledLiterals, EnumConstructorsWithParametersOrBodiesArePrinted) {
    // In the class file an enum constructor takes the constant's name and ordinal before its
    // declared parameters. These must not show up as String arg1 and int arg2, and Java also
    // forbids an explicit super call in such a constructor. The declared parameter names are
    // checked only where a variable table can supply them.
    ExpectRecompiles(
        "EnumConstructors",
        {"FIRST(1.5F, \"0.9\")", "SECOND(2F, \"1.0\", true)",
         "COMPUTED(3.0F, \"1.1\", (!(Boolean.getBoolean(\"computed\"))))", "this(0F, \"none\");",
         "private EnumConstructors()", "private Counting()"},
        {"super(", "Plain(", "String arg1", "int arg2", "goto"},
        {"private EnumConstructors(float value, String name, boolean flag)", "this(value, name, false);"});
}

TEST(RecompiledLiterals, MemberTypesKeepOnlyModifiersJavaAllows) {
    // Java rejects abstract and final on an enum, while static is merely implied for member enums
    // and interfaces. All of them must stay out of the text.
    ExpectRecompiles("Modifiers",
                     {"protected enum State", "private enum Simple", "interface Nested", "enum Kind"},
                     {"abstract enum", "static enum", "final enum", "static interface"});
}

TEST(RecompiledLiterals, VarargsMethodsDeclareTheirLastParameterWithDots) {
    // The dots replace one array dimension, so an int[][] parameter reads int[]... in the source.
    // The method plain takes an int[] without being a varargs method and must keep its brackets,
    // so the type alone cannot decide.
    ExpectRecompiles(
        "Varargs",
        {"public Varargs(String...", "T firstNonNull(T...", "count(int", "int[]...", "plain(int[]"},
        {"plain(int..."});
}

TEST(RecompiledLiterals, IntConstantsPassedAsNarrowParametersAreCast) {
    // Bytecode pushes short, byte and char constants as ints, and Java does not narrow an int
    // constant in a method or constructor call. Without the casts, a call such as Short.valueOf(0)
    // would not compile.
    ExpectRecompiles("NarrowConstants",
                     {"Short.valueOf((short)0)", "Byte.valueOf((byte)1)", "Character.valueOf('",
                      "take((short)300, (byte)-1, 'x');", "this((short)12, (byte)3);"},
                     {"65535"});
}

TEST(RecompiledLiterals, ConditionalsOfBooleanValuesPrintBooleanBranches) {
    // Bytecode has only the ints 0 and 1 for booleans, so a branch that misses its type would mix
    // them, as in true : 0, which javac rejects where a boolean is needed. A plain ? true : false
    // must shrink to its condition.
    ExpectRecompiles(
        "BooleanConditionals", {".length <= 64), \"too many"},
        {"1 : false", "0 : false", "true : 0", "true : 1", "false : 0", "false : 1", "? true : false"},
        {"boolean d = constants.length == 0;"});
}

TEST(RecompiledLiterals, NestedArrayInitialisersComeOutWhole) {
    // Rows of a String[][] may stand as bare braces, but inside an Object[] the inner arrays need
    // their own new String[], because the element type is no array. Empty and null rows must
    // survive, and no temporary may remain from the element stores.
    ExpectRecompiles("NestedArrays",
                     {"new String[][] { { \"a\", \"b\" }, { \"c\", \"d\" }, { \"e\" } }",
                      "new int[][] { { 1, 2 }, { 3 }, new int[0], null }",
                      "new Object[] { \"x\", new String[] { \"y\", \"z\" }, new int[][] { { 4 } } }",
                      "? \"none\" : join(new Object[] {", "new Object[] { \"y\", ((",
                      ".toString()), \"z\" }"},
                     {"tmp"});
}
