// Switches that yield a value and arrow-form switch statements of javac 14 and later.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace writer_testing;

namespace {

// The text from the line before the method's header on: where a failed method's marker stands.
std::string MethodAndMarker(const std::string& text, const std::string& header) {
    size_t at = text.find(header);
    if (at == std::string::npos)
        return std::string();
    size_t lineStart = text.rfind('\n', at);
    size_t previous = lineStart == std::string::npos || lineStart == 0 ? 0 : text.rfind('\n', lineStart - 1);
    return text.substr(previous == std::string::npos ? 0 : previous);
}

// The text with each run of white space as one space: the cases stand on their lines.
std::string Spaced(const std::string& text) {
    std::string result;
    for (char c : text) {
        bool space = c == ' ' || c == '\n';
        if (!space || result.empty() || result.back() != ' ')
            result += space ? ' ' : c;
    }
    return result;
}

} // namespace

// Switch expressions of one value per case, wherever they stand: an initialiser, a return,
// an argument, a condition, a lambda's body, the value of another one's case.
TEST(SwitchExpressions, SwitchExpressionsOfValuesAreRebuilt) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text = DecompileFixture(variant, "fixtures/java14/SwitchExpressions.class");
        for (const char* part :
             {"switch (k) { case 1 -> 10; case 2 -> 20; default -> k * 3; }",
              "case 'a', 'b' -> 1; case 'z' -> 26; case 10, 39 -> 10; default -> 0; }",
              "String.valueOf((switch (k) { case 0 -> \"zero\"; default -> \"many\"; }))",
              "limit > 0 && (switch (k) { case 1 -> 5; default -> k; }) > limit",
              "switch (k) { case 1, 2 -> true; default -> false; }",
              "switch (j) { case 1 -> 11L; default -> 10L; }",
              "switch (s) { case \"one\" -> 1; case \"two\", \"deux\" -> 2; default -> 0; }",
              "switch (k) { case 1 -> 100; default -> k + 1; }"}) {
            // Without names the parameters are numbered: the texts are those of the names.
            if (std::string(variant) == "g") {
                EXPECT_TRUE(Spaced(text).find(part) != std::string::npos) << variant << ": " << part << "\n"
                                                                          << text;
            }
        }
        EXPECT_EQ(std::string::npos, text.find("ERROR")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(
                         variant, "fixtures/java14/SwitchExpressions.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

// Cases with statements, a throwing default (enums), a conditional value or fall-through set
// one local in a switch statement; where the values meet, the local is read.
TEST(SwitchExpressions, CasesWithStatementsSetALocalReadAtTheJoin) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text = DecompileFixture(variant, "fixtures/java14/BlockSwitchExpressions.class");
        EXPECT_EQ(std::string::npos, text.find("ERROR")) << variant << "\n" << text;
        std::string spaced = Spaced(text);
        EXPECT_NE(std::string::npos, spaced.find("default: throw new IncompatibleClassChangeError();"))
            << variant << "\n" << text;
        EXPECT_NE(std::string::npos, spaced.find("++; case 2:")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(
                         variant, "fixtures/java14/BlockSwitchExpressions.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

// The value each case leaves on the stack must never be dropped, and what was computed before
// the switch must not move behind its cases: such methods show their byte code.
TEST(SwitchExpressions, OperandsTheCasesCouldChangeFailTheirMethods) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text = DecompileFixture(variant, "fixtures/java14/SwitchOperands.class");
        for (const char* header : {"static int afterCall(int ", "static int afterWrittenLocal(int "}) {
            std::string method = MethodAndMarker(text, header);
            ASSERT_FALSE(method.empty()) << variant << ": " << header << "\n" << text;
            EXPECT_EQ(0u, method.find("\n  // ERROR //")) << variant << ": " << header << "\n" << text;
        }
    }
}

TEST(SwitchExpressions, ArrowStatementsPrintAsSwitchStatementsThatRecompile) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text = DecompileFixture(variant, "fixtures/java14/ArrowStatements.class");
        EXPECT_EQ(std::string::npos, text.find("ERROR")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(
                         variant, "fixtures/java14/ArrowStatements.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

// Conditional expressions in and after switch statements leave values on the stack too; they
// are no case values and must keep printing as conditionals.
TEST(SwitchExpressions, ConditionalsInCasesAreNoCaseValues) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/switches/CaseConditionals.class");
        EXPECT_EQ(std::string::npos, text.find("ERROR")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(
                         variant, "fixtures/switches/CaseConditionals.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}
