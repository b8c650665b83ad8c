// Declarations and names of local variables in decompiled methods: every variable used is
// declared once, in a block that covers its uses, under a name no other visible variable has.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// For-each loops over arrays and collections, nested, after a variable named like the
// temporary, in slots that held a variable of another type, and variables of one name and
// slot in sibling blocks.
// Also: a do-while test reading a body variable, a variable javac splits over an if-else
// chain or switch cases, locals after a long parameter, a catch variable named like a later
// local.
TEST(LocalDeclarations, ForEachTemporariesAndReusedSlotsRecompile) {
    for (const char* fixture : {"ForEachLocals", "LocalScopes"})
        for (const char* variant : {"g", "gnone", "r8"}) {
            std::string path = std::string("fixtures/locals/") + fixture;
            std::string text = writer_testing::DecompileFixture(variant, path + ".class");
            EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
            std::string log;
            EXPECT_EQ(0, testing_support::RecompileWithJavac(path + ".java", text, log)) << variant << "\n"
                                                                                         << log << "\n"
                                                                                         << text;
        }
}

// The table's variables keep their names and types where the temporaries reuse their slots.
TEST(LocalDeclarations, TableVariablesKeepTheirNamesBesideTemporaries) {
    std::string text = writer_testing::DecompileFixture("g", "fixtures/locals/ForEachLocals.class");
    for (const char* declaration :
         {"char[] ch = option.toCharArray();", "for (char c : ch)", "for (int[] row : rows)",
          "for (int value : row)", "for (String name : names)", "for (String s : parts)"})
        EXPECT_TRUE(Contains(text, declaration)) << declaration << "\n" << text;
    EXPECT_FALSE(Contains(text, "i = names;")) << text;
}

} // namespace
