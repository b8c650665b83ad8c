// Increments through dup of the wide and floating types, of static fields, fields and array
// elements: one ++ or -- each, never the temporary the dup stands for.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// An iinc merges with the load right after it into ++i; one further back ran before the
// values pushed since, and merging it with a later load moved it past them (and freed a
// node the local-variable analysis still held).
TEST(IncrementReconstruction, IncrementMergesOnlyWithTheLoadRightAfterIt) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        bool names = std::string(variant) != "gnone";
        std::string text = writer_testing::DecompileFixture(variant, "fixtures/safety/IncrementOrder.class");
        for (const char* part :
             {"b++;\n    return (a + b);", "a++;\n    return pair((++a), a);", "int c = a + ++b;"}) {
            std::string expected = part;
            if (!names) {
                for (auto [from, to] :
                     {std::pair<std::string, std::string>{"(a + b)", "(paramInt1 + paramInt2)"},
                      {"b++", "paramInt2++"},
                      {"a++;", "i++;"},
                      {"((++a), a)", "((++i), i)"},
                      {"int c = a + ++b;", "int i = paramInt1 + ++paramInt2;"}}) {
                    size_t at = expected.find(from);
                    if (at != std::string::npos)
                        expected.replace(at, from.size(), to);
                }
            }
            EXPECT_TRUE(Contains(text, expected)) << variant << " " << expected << "\n" << text;
        }
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/safety/IncrementOrder.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace
