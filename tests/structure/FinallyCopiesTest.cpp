// Finally blocks copied by javac before exits nested in the try and catch blocks: the
// decompiled class must run the finally code as often as the original does.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The search resumes one character after each match, so overlapping matches would count too; the
// quoted markers passed in below cannot overlap.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A file that cannot be opened reads as an empty string, with no error of its own.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The output of the class's main, run from classPath.
std::string RunMain(const std::string& classPath, const std::string& outPath) {
    // Error output goes into the same file, so the trace of an uncaught exception becomes part of
    // the compared text. The exit status is not looked at.
    std::system(
        ("java -cp '" + classPath + "' fixtures.structure.FinallyCopies > '" + outPath + "' 2>&1").c_str());
    return ReadAll(outPath);
}

} // namespace

// Counting the markers in the source shows copies left in the text; running both classes shows
// finally code that runs too often, too rarely or in another order.
TEST(FinallyCopies, NestedExitsKeepOneFinallyAndRunAsTheOriginal) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text =
            writer_testing::DecompileFixture(variant, "fixtures/structure/FinallyCopies.class");
        EXPECT_EQ(std::string::npos, text.find("// ERROR //")) << variant << "\n" << text;
        // The finally blocks of resources, inLoop and inCatch; an inner one in nested
        // and inCatch.
        EXPECT_EQ(3u, CountOf(text, "\"#fin\"")) << variant << "\n" << text;
        EXPECT_EQ(2u, CountOf(text, "\"#in\"")) << variant << "\n" << text;
        EXPECT_EQ(1u, CountOf(text, "\"#out\"")) << variant << "\n" << text;
        EXPECT_EQ(1u, CountOf(text, "\"#lab\"")) << variant << "\n" << text;
        EXPECT_EQ(1u, CountOf(text, "\"#back\"")) << variant << "\n" << text;
        EXPECT_EQ(1u, CountOf(text, "\"#cond\"")) << variant << "\n" << text;
        // The closing quote is part of the search text, so "#tf2" does not count as "#tf".
        EXPECT_EQ(1u, CountOf(text, "\"#tf\"")) << variant << "\n" << text;
        EXPECT_EQ(1u, CountOf(text, "\"#tf2\"")) << variant << "\n" << text;
        EXPECT_EQ(3u, CountOf(text, "\"#same\"")) << variant << "\n" << text;

        std::string dir = testing_support::MakeTempDir();
        std::string source = dir + "/src/fixtures/structure/FinallyCopies.java";
        std::system(("mkdir -p '" + dir + "/src/fixtures/structure' '" + dir + "/out'").c_str());
        // The temporary stream closes at the end of this statement, so the whole source is on disk
        // before javac reads it.
        std::ofstream(source) << text;
        int status = std::system(("javac -nowarn -encoding UTF-8 -d '" + dir + "/out' '" + source + "' > '" +
                                  dir + "/javac.log' 2>&1")
                                     .c_str());
        EXPECT_EQ(0, status) << variant << "\n" << ReadAll(dir + "/javac.log") << "\n" << text;
        // A failed compile skips only the runs: the directory is still removed and the next
        // variant still tested.
        if (status == 0) {
            std::string original =
                RunMain(std::string(VORLEK_FIXTURE_DIR) + "/" + variant, dir + "/original.txt");
            std::string recompiled = RunMain(dir + "/out", dir + "/recompiled.txt");
            // Without this check, two runs that both failed to start with the same message would
            // compare as equal.
            EXPECT_NE(std::string::npos, original.find("#fin")) << original;
            EXPECT_EQ(original, recompiled) << variant << "\n" << text;
        }
        std::system(("rm -rf '" + dir + "'").c_str());
    }
}
