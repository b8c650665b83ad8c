// Switches on strings, rebuilt from javac's switch on the hash code and the switch on the
// case number it sets.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void ExpectRecompiles(const char* variant, const std::string& source, const std::string& text) {
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, source, text, log)) << variant << "\n"
                                                                                        << log << "\n"
                                                                                        << text;
}

} // namespace

// Colliding hash codes, fall-through, several labels on one body, no default: each variant of
// the class file reads as the switch on the string it was.
TEST(StringSwitches, SwitchesOnStringsAreRebuilt) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/strings/StringSwitches.class");
        for (const char* part :
             {"case \"one\":\n      return 1;\n    case \"two\":\n      return 2;",
              "case \"Aa\":\n      return 1;\n    case \"BB\":\n      return 2;\n    case \"C\":",
              "case \"b\":\n    case \"c\":", "case \"x\":\n      "})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        for (const char* gone : {"hashCode", "equals", "= -1", "ERROR"})
            EXPECT_FALSE(Contains(text, gone)) << variant << ": " << gone << "\n" << text;
        ExpectRecompiles(variant, "fixtures/strings/StringSwitches.java", text);
    }
    std::string text = DecompileFixture("g", "fixtures/strings/StringSwitches.class");
    EXPECT_TRUE(Contains(text, "switch (s)")) << text;
    // An increment at the end of a case stays in it: the code after the switch is a label too.
    EXPECT_TRUE(Contains(DecompileFixture("gnone", "fixtures/strings/StringSwitches.class"),
                         "case \"x\":\n      paramInt++;\n    }\n    return paramInt;"));
}

TEST(StringSwitches, ArrowFormSwitchOnAStringIsRebuilt) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text = DecompileFixture(variant, "fixtures/java14/ArrowStatements.class");
        EXPECT_TRUE(Contains(text, "case \"a\":\n    case \"b\":")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "hashCode")) << variant << "\n" << text;
    }
}

// Code that only looks like javac's keeps its hash switch: a case under a hash code the
// string does not have, and a case number that is read after the switches.
TEST(StringSwitches, LookalikesKeepTheirHashSwitch) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/strings/HashSwitchLookalikes.class");
        size_t wrongHash = text.find("wrongHash(");
        size_t readLater = text.find("numberReadLater(");
        ASSERT_NE(std::string::npos, wrongHash) << text;
        ASSERT_NE(std::string::npos, readLater) << text;
        EXPECT_NE(std::string::npos, text.find("hashCode()", wrongHash)) << variant << "\n" << text;
        EXPECT_NE(std::string::npos, text.find("hashCode()", readLater)) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "case \"")) << variant << "\n" << text;
        ExpectRecompiles(variant, "fixtures/strings/HashSwitchLookalikes.java", text);
    }
}
