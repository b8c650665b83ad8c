// Switch code of the Eclipse compiler: decompiled copies must behave like the original, and
// shapes without a faithful switch form must fail the method rather than print wrong cases.
#include "loader/DirectoryLoader.h"
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs command with its output (and errors) into a file; the exit status and the output.
int RunCommand(const std::string& command, std::string& output) {
    std::string path = testing_support::MakeTempDir() + "/out.txt";
    int status = std::system((command + " > '" + path + "' 2>&1").c_str());
    output = ReadText(path);
    std::system(("rm -rf '" + path.substr(0, path.rfind('/')) + "'").c_str());
    return status;
}

// ecj's classes of one fixture at a compliance level with debug options ("-g", "-g:none").
std::string CompileWithEcj(const std::string& level, const std::string& debug, const std::string& fixture) {
    std::string dir = testing_support::MakeTempDir() + "/ecj";
    std::string log;
    int status = RunCommand("ecj -" + level + " " + debug + " -proc:none -nowarn -d '" + dir + "' '" +
                                std::string(VORLEK_SOURCE_DIR) + "/tests/fixtures/" + fixture + "'",
                            log);
    EXPECT_EQ(0, status) << log;
    return dir;
}

struct EcjCase {
    const char* level;
    const char* debug;
};

const EcjCase kCases[] = {{"1.5", "-g"}, {"1.8", "-g"}, {"1.8", "-g:none"}, {"11", "-g"}};
const EcjCase kStringCases[] = {{"1.7", "-g"}, {"1.8", "-g"}, {"1.8", "-g:none"}, {"11", "-g"}};

TEST(EcjSwitch, IntSwitchesRecompileAndBehaveLikeTheOriginal) {
    const std::string fixture = "fixtures/switches/EcjIntSwitches.java";
    const std::string mainClass = "fixtures.switches.EcjIntSwitches";
    for (const EcjCase& c : kCases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.debug);
        std::string classes = CompileWithEcj(c.level, c.debug, fixture);
        std::string expected;
        ASSERT_EQ(0, RunCommand("timeout 20 java -cp '" + classes + "' " + mainClass, expected)) << expected;

        DirectoryLoader loader(wxString::FromUTF8(classes));
        std::string text = writer_testing::DecompileEntry(loader, "fixtures/switches/EcjIntSwitches.class");
        EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
        std::string work = testing_support::MakeTempDir();
        std::string source = work + "/src/" + fixture;
        std::system(("mkdir -p '" + work + "/src/fixtures/switches' '" + work + "/out'").c_str());
        std::ofstream(source) << text;
        std::string log;
        ASSERT_EQ(0, RunCommand("javac -nowarn -d '" + work + "/out' '" + source + "'", log)) << log << "\n"
                                                                                              << text;
        std::string actual;
        EXPECT_EQ(0, RunCommand("timeout 20 java -cp '" + work + "/out' " + mainClass, actual))
            << actual << "\n"
            << text;
        EXPECT_EQ(expected, actual) << text;
        std::system(("rm -rf '" + work + "' '" + classes.substr(0, classes.rfind('/')) + "'").c_str());
    }
}

// ecj tests the strings inside the hash cases and jumps to bodies after the last label: no
// case may print with another case's body or with an empty test.
TEST(EcjSwitch, StringSwitchesNeverPrintCasesThatJumpIntoOtherCases) {
    for (const EcjCase& c : kStringCases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.debug);
        std::string classes = CompileWithEcj(c.level, c.debug, "fixtures/switches/EcjStringSwitches.java");
        DirectoryLoader loader(wxString::FromUTF8(classes));
        std::string text =
            writer_testing::DecompileEntry(loader, "fixtures/switches/EcjStringSwitches.class");
        // Cases that jump into the bodies of others either keep the string switch or fail with
        // the byte code listing.
        for (const char* method : {"returning", "sharing", "colliding"}) {
            size_t at = text.find(std::string(" ") + method + "(");
            ASSERT_NE(std::string::npos, at) << method << "\n" << text;
            size_t next = text.find("static int", at + 1);
            std::string body = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
            // The marker is the line right above the method's header.
            size_t marker = text.rfind("// ERROR //", at);
            bool failed = marker != std::string::npos &&
                          std::count(text.begin() + long(marker), text.begin() + long(at), '\n') == 1;
            // With one hash case all bodies lie inside that case: the plain switch is right.
            if (std::string(method) == "colliding")
                EXPECT_FALSE(failed) << text;
            else
                EXPECT_TRUE(failed || Contains(body, "switch (s)")) << method << "\n" << text;
        }
        std::system(("rm -rf '" + classes.substr(0, classes.rfind('/')) + "'").c_str());
    }
}

} // namespace

// Damaged code whose case switch repeats a key (lookupswitch { 0: a, 0: b }) is no string
// switch: each label would take its string from the hash cases, the second finding it gone
// (it crashed the decompiler).
TEST(EcjSwitch, AStringSwitchWhoseCaseSwitchRepeatsAKeyStaysAsItIs) {
    // javac's copy of the fixture: its case switch of returning() is lookupswitch { 0, 1 }.
    std::string bytes = ReadText(testing_support::FixturePath("g", "fixtures/switches/EcjStringSwitches.class"));
    const std::string classes = testing_support::MakeTempDir() + "/classes";
    std::system(("mkdir -p '" + classes + "/fixtures/switches'").c_str());
    const std::string path = classes + "/fixtures/switches/EcjStringSwitches.class";
    // npairs 2, key 0 with its offset, key 1: the case switch of returning().
    const std::string pairs("\0\0\0\2\0\0\0\0", 8);
    size_t at = 0;
    for (size_t from = 0; (from = bytes.find(pairs, from)) != std::string::npos; ++from)
        if (from + 16 <= bytes.size() && bytes.compare(from + 12, 4, std::string("\0\0\0\1", 4)) == 0) {
            at = from;
            break;
        }
    ASSERT_NE(0u, at) << "no case switch with keys 0 and 1";
    bytes[at + 15] = '\0';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    DirectoryLoader loader(wxString::FromUTF8(classes));
    std::string text = writer_testing::DecompileEntry(loader, "fixtures/switches/EcjStringSwitches.class");
    EXPECT_TRUE(Contains(text, "class EcjStringSwitches")) << text;
    std::system(("rm -rf '" + classes.substr(0, classes.rfind('/')) + "'").c_str());
}
