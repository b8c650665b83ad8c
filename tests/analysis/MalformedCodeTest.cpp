// Code that has no Java form (branches outside the instructions, empty code, handler ranges
// off the instructions, case values the builder cannot place) is listed as byte code under
// the error mark, and the other methods of the class are written as usual.
#include "loader/DirectoryLoader.h"
#include "support/ClassAssembler.h"
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::ClassAssembler;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct BrokenCode {
    const char* name;
    std::vector<uint8_t> code;
    std::vector<ClassAssembler::Handler> handlers;
};

std::string DecompileWithBrokenMethod(const BrokenCode& broken) {
    ClassAssembler out;
    uint16_t self = out.Class("Broken");
    out.Method(0x0009, "fine", "()I", 1, 0, {0x04, 0xAC}); // iconst_1; ireturn
    out.Method(0x0009, "bad", "(I)I", 2, 1, broken.code, broken.handlers);
    std::string dir = testing_support::MakeTempDir();
    out.Write(dir + "/Broken.class", self);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, "Broken.class");
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

TEST(MalformedCode, MethodWithoutJavaFormIsListedUnderTheErrorMark) {
    const BrokenCode cases[] = {
        // iload_0; ifeq +0x7000 (far past the end); iconst_0; ireturn
        {"branch past the end", {0x1A, 0x99, 0x70, 0x00, 0x03, 0xAC}, {}},
        // goto back before the start
        {"branch before the start", {0xA7, 0xFF, 0xF0, 0x03, 0xAC}, {}},
        // iload_0; ifeq +4 (into the operand of bipush); bipush 4; ireturn
        {"branch into an instruction", {0x1A, 0x99, 0x00, 0x04, 0x10, 0x04, 0xAC}, {}},
        {"empty code", {}, {}},
        // iload_0; ireturn, covered by a handler whose range runs past the code
        {"handler range past the end", {0x1A, 0xAC}, {{0, 9, 1, 0}}},
        {"handler inside an instruction", {0x10, 0x04, 0xAC}, {{0, 2, 1, 0}}},
    };
    for (const BrokenCode& c : cases) {
        std::string text = DecompileWithBrokenMethod(c);
        EXPECT_TRUE(Contains(text, "public static int fine()")) << c.name << "\n" << text;
        EXPECT_TRUE(Contains(text, "return 1;")) << c.name << "\n" << text;
        size_t mark = text.find("// ERROR //");
        ASSERT_NE(mark, std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find("public static int bad(int", mark), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find("// Byte code:", mark), std::string::npos) << c.name << "\n" << text;
        EXPECT_FALSE(Contains(text, "label")) << c.name << "\n" << text;
    }
}

// javac output: the outer switch expression's values were kept by the builder's open switch
// and freed with it while the local-variable analysis still read them. The method is either
// rebuilt as Java that compiles or listed; never anything else.
TEST(MalformedCode, SwitchExpressionAroundASwitchStatementIsRebuiltOrListed) {
    for (const char* variant : {"g", "gnone"}) {
        std::string text =
            writer_testing::DecompileFixture(variant, "fixtures/java14/SwitchInCaseBlock.class");
        ASSERT_TRUE(Contains(text, "static int pick(int")) << variant << "\n" << text;
        if (Contains(text, "// ERROR //")) {
            EXPECT_TRUE(Contains(text, "// Byte code:")) << variant << "\n" << text;
            continue;
        }
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/java14/SwitchInCaseBlock.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

} // namespace
