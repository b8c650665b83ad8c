// Decompiled sources that javac must accept again: element types of boolean arrays, the
// outer instance of inner classes, methods whose writing fails.
#include "loader/DirectoryLoader.h"
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(RecompiledTypes, BooleanArrayElementsReadAsBooleans) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/fixes2/BooleanArrays.class");
        EXPECT_FALSE(Contains(text, "] == 0")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "if (!(this.seen[")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "] = true;")) << variant << "\n" << text;
        // A byte array keeps its comparison with 0.
        EXPECT_TRUE(Contains(text, "if (this.bytes[")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "] != 0)")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/fixes2/BooleanArrays.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(RecompiledTypes, AMethodWhoseWritingFailsIsMarkedBeforeItsListing) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    std::unique_ptr<PreparedClass> prepared = Prepare(loader, "fixtures/fixes2/BooleanArrays.class");
    ClassFile& classFile = prepared->classFile;
    Method* target = nullptr;
    for (Method* method : classFile.methods)
        if (classFile.constantPool.GetConstantUtf8Text(method->nameIndex) == wxT("sharedAt"))
            target = method;
    ASSERT_NE(nullptr, target);
    ASSERT_FALSE(target->failed);
    // An increment of a slot no variable covers: the writer raises in the middle of the body.
    target->instructions.Insert(0, new IInc(0, 0, 77, 1));
    std::string text = prepared->Write();
    size_t header = text.find("public static boolean sharedAt(");
    ASSERT_NE(std::string::npos, header) << text;
    size_t marker = text.rfind("// ERROR //", header);
    ASSERT_NE(std::string::npos, marker) << text;
    // The marker belongs to this method: nothing else is declared between it and the header.
    EXPECT_EQ(std::string::npos, text.substr(marker, header - marker).find('(')) << text;
    size_t listing = text.find("// Byte code:", header);
    EXPECT_NE(std::string::npos, listing) << text;
    EXPECT_EQ(std::string::npos, text.find("??", header)) << text;
    // The other methods are written as before.
    EXPECT_TRUE(Contains(text, "public int countSet(boolean[] flags)")) << text;
    EXPECT_EQ(1u, [&] {
        size_t count = 0;
        for (size_t at = text.find("// ERROR //"); at != std::string::npos;
             at = text.find("// ERROR //", at + 1))
            ++count;
        return count;
    }()) << text;
}

TEST(RecompiledTypes, TheOuterInstanceReadsAsOuterThis) {
    // javac 11 and later reach the outer members directly, --release 8 through synthetic
    // accessors.
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/fixes2/OuterInstance.class");
        EXPECT_FALSE(Contains(text, "this$")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "access$")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "return OuterInstance.this;")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "OuterInstance.Counter.this")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "OuterInstance.this.name = ")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/fixes2/OuterInstance.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(RecompiledTypes, InterfaceFieldsTakeEveryAssignmentThatStandsAlone) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/fixes2/InterfaceFields.class");
        // The array of mixed elements is not rebuilt as one expression; its statements stay
        // behind, but they no longer hold back the fields declared after it.
        EXPECT_TRUE(Contains(text, "public static final int MODE = ")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "public static final StringBuilder[] BUILDERS = new StringBuilder[] {"))
            << variant << "\n"
            << text;
        EXPECT_TRUE(Contains(text, "public static final String TEXT = String.valueOf(MODE).trim();"))
            << variant << "\n"
            << text;
        EXPECT_FALSE(Contains(text, "\n    MODE = ")) << variant << "\n" << text;
    }
}
