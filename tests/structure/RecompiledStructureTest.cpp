// Structured method bodies that javac must accept again: labels that name a statement around
// their breaks, returns on every path, declarations that reach all their uses.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using namespace writer_testing;

namespace {

struct Fixture {
    const char* name;                ///< Class under fixtures/labels
    std::vector<const char*> checks; ///< Texts the decompiled source holds in every variant
};

// An empty list of checks is valid: the fixture is then tested for the missing byte code marker
// and for compiling.
void ExpectRecompiles(const Fixture& fixture) {
    std::string entry = std::string("fixtures/labels/") + fixture.name;
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, entry + ".class");
        EXPECT_EQ(std::string::npos, text.find("// Byte code:")) << variant << "\n" << text;
        for (const char* check : fixture.checks)
            EXPECT_NE(std::string::npos, text.find(check)) << variant << ": " << check << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, entry + ".java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace

TEST(RecompiledStructure, EveryLabelledBreakLeavesAStatementLabelledSo) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/labels/BlockLabels.class");
        // Labels are gathered before the breaks are checked, so a break is matched against the
        // labels of the whole class text.
        std::set<std::string> labels;
        std::regex label("(label[0-9]+):\\s*\\{");
        for (std::sregex_iterator it(text.begin(), text.end(), label), end; it != end; ++it)
            labels.insert((*it)[1]);
        // Unlabelled breaks do not match, as the pattern needs a label name after the keyword.
        std::regex jump("break (label[0-9]+);");
        int jumps = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), jump), end; it != end; ++it, ++jumps)
            EXPECT_EQ(1u, labels.count((*it)[1])) << variant << ": " << (*it)[1] << "\n" << text;
        // Without this lower bound, a text with no labelled break would pass the loop above
        // unchecked.
        EXPECT_GE(jumps, 2) << variant << "\n" << text;
    }
    ExpectRecompiles({"BlockLabels", {}});
}

TEST(RecompiledStructure, EveryPathOfTheseMethodsEndsInAReturnOrThrow) {
    ExpectRecompiles({"ReturnPaths",
                      {"while (true)", "this.buffer[(this.position++)] : -1", "this.position++ : -1",
                       " : -1 : ", "? null : (String)", "? new String[] { \"df\", ", "new Object[] { "}});
}

TEST(RecompiledStructure, ConditionsInStaticValuesPrintAsBooleanExpressions) {
    ExpectRecompiles({"StaticConditions", {"IS_UNIX = linux() || mac();", "IS_BOTH = linux() && mac();"}});
    // The enum is checked by its text alone, since its constants refer to a second fixture class.
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/labels/ConditionalEnumArguments.class");
        for (const char* check : {"SYSTEM(\"System\", (!(StaticConditions.linux())))",
                                  "EITHER(\"Either\", (StaticConditions.linux() || StaticConditions.mac()))"})
            EXPECT_NE(std::string::npos, text.find(check)) << variant << ": " << check << "\n" << text;
        EXPECT_EQ(std::string::npos, text.find("goto")) << variant << "\n" << text;
    }
}

TEST(RecompiledStructure, VariablesAreDeclaredInABlockAroundAllTheirUses) {
    ExpectRecompiles({"ChainDeclarations", {}});
}

TEST(RecompiledStructure, ACatchThatFallsThroughEndsWhereTheJumpsAroundItLand) {
    ExpectRecompiles({"TryInLoops", {}});
}
