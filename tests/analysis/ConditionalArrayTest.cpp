// Conditional expressions whose values are array initialisers, and initialisers whose
// elements are conditionals.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Plain substring search, so blanks and parentheses in a part have to match exactly, wherever in
// the text it occurs.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ConditionalArray, ArrayInitialisersAreValuesOfConditionals) {
    // Each of the three builds of the class has to give the same forms, so no part below may
    // depend on how locals are named.
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text =
            writer_testing::DecompileFixture(variant, "fixtures/reconstruct/ConditionalArrays.class");
        for (const char* part : {
                 " : new Object[] { \"x\", \"y\" });",
                 " ? new Object[] { \"x\" } : ",
                 " ? new int[] { 1, 2 } : new int[] { 3 });",
                 " ? 1 : 2), ",
                 "Arrays.asList(((",
                 // An element after the conditional one: the initialiser waits for it.
                 ".getName(), ((",
             })
            EXPECT_TRUE(Contains(text, part)) << variant << " " << part << "\n" << text;
        // Neither text may occur anywhere, so the fixture must not use a name that contains "tmp".
        for (const char* gone : {"// ERROR //", "tmp"})
            EXPECT_FALSE(Contains(text, gone)) << variant << " " << gone << "\n" << text;
        // Finding the parts does not prove that the whole is valid Java, so the printed class also
        // goes through javac.
        std::string log;
        EXPECT_EQ(
            0, testing_support::RecompileWithJavac("fixtures/reconstruct/ConditionalArrays.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace
