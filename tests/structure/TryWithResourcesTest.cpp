// try-with-resources rebuilt from javac's expansion, recompiled by javac.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Moves one character past each hit, so overlapping matches count too: "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(TryWithResources, ExpansionsPrintAsResourceStatementsAndRecompile) {
    const char* fixture = "fixtures/foreach/TryWithResources.class";
    for (const char* variant : {"g", "r8", "gnone"}) {
        std::string text = writer_testing::DecompileFixture(variant, fixture);
        // Only gnone expects names built from types, such as localBufferedReader and paramFile; g
        // and r8 expect r, f and the like.
        bool named = std::string(variant) != "gnone";
        for (const char* part :
             {named ? "try (BufferedReader r = new BufferedReader(new FileReader(f)))"
                    : "try (BufferedReader localBufferedReader = new BufferedReader(new "
                      "FileReader(paramFile)))",
              // Two resources, the second null-checked, with the source's catch and finally.
              named ? "try (FileReader a = new FileReader(f); BufferedReader b = wrap(a))"
                    : "try (FileReader localFileReader = new FileReader(paramFile); BufferedReader "
                      "localBufferedReader = wrap(localFileReader))",
              named ? "catch (IOException e)" : "catch (IOException localIOException)",
              // A break out of the body.
              named ? "try (BufferedReader r = new BufferedReader(new StringReader(text)))"
                    : "try (BufferedReader localBufferedReader = new BufferedReader(new "
                      "StringReader(paramString)))"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        // Only the expansion written out in the source keeps its closes and addSuppressed.
        std::string twice = text.substr(text.find("twice("));
        EXPECT_EQ(1u, Count(text, "addSuppressed")) << variant << "\n" << text;
        EXPECT_EQ(3u, Count(twice, ".close()")) << variant << "\n" << text;
        // Equal counts mean that no close() comes before the first "twice(", so the rebuilt
        // statements ahead of it have dropped theirs.
        EXPECT_EQ(Count(text, ".close()"), Count(twice, ".close()")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(
                         variant, "fixtures/foreach/TryWithResources.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}
