// Increments through dup of the wide and floating types, of static fields, fields and array
// elements: one ++ or -- each, never the temporary the dup stands for.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(IncrementReconstruction, WideAndFloatingIncrementsAreExpressions) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = writer_testing::DecompileFixture(variant, "fixtures/reconstruct/Increments.class");
        for (const char* part : {"return (++ticks);", "return (ticks--);", "return (this.weight++);",
                                 "return (--this.weight);", "]++);", "return (--", "++;\n    return ("})
            EXPECT_TRUE(Contains(text, part)) << variant << " " << part << "\n" << text;
        EXPECT_FALSE(Contains(text, "tmp")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/reconstruct/Increments.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace
