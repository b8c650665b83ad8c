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

} // namespace

// The value each case leaves on the stack must never be dropped: a switch expression that is
// not rebuilt fails its method, which then shows its byte code.
TEST(SwitchExpressions, ValuesOfTheCasesAreNeverLost) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text = DecompileFixture(variant, "fixtures/java14/SwitchExpressions.class");
        for (const char* header :
             {"static int initialiser(int ", "static int returned(char ", "static String argument(int ",
              "static boolean condition(int ", "static int onEnum(SwitchExpressions.Colour ",
              "static int onString(String "}) {
            std::string method = MethodAndMarker(text, header);
            ASSERT_FALSE(method.empty()) << variant << ": " << header << "\n" << text;
            EXPECT_EQ(0u, method.find("\n  // ERROR //")) << variant << ": " << header << "\n" << text;
        }
        // The lambda's body fails alone; the method that makes the lambda still reads as Java.
        EXPECT_EQ(std::string::npos, MethodAndMarker(text, "static IntUnaryOperator inLambda(").find("ERROR"))
            << variant << "\n"
            << text;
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
