// Decompiled sources that javac must accept again: literals, names hidden or claimed twice
// in a compilation unit, constructors the writer cannot rebuild.
#include "pipeline/Decompiler.h"
#include "pipeline/ClassPasses.h"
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

TEST(RecompiledSource, CharConstantsPrintAsValidLiterals) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/fixes/CharLiterals.class");
        // The doubled backslashes search for the escape as Java source spells it. The letter
        // \xc3\xa9 is expected as itself in UTF-8, while the lone surrogate D800 has no UTF-8 form
        // and must stay an escape.
        for (const char* literal :
             {"return '\\0';", "return '\\n';", "return '\\'';", "return '\"';", "return '\\\\';",
              "return '\\u007F';", "return 'A';", "return '\xc3\xa9';", "return \"a\\uD800b\\u0085\";"})
            EXPECT_TRUE(Contains(text, literal)) << variant << ": " << literal << "\n" << text;
        // A raw zero character would be a sign that the constant was printed without its escape.
        EXPECT_EQ(std::string::npos, text.find('\0')) << variant;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/fixes/CharLiterals.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(RecompiledSource, NamesTakenInTheUnitPrintQualified) {
    std::string text = DecompileFixture("g", "fixtures/fixes/Shadowing.class");
    // Two different classes named List meet in this unit, and one import could serve only one of
    // them. Both are expected with their packages, and the text contains no import at all.
    for (const char* part :
         {"implements fixtures.fixes.parts.Builder<Shadowing>", "public java.util.List<String> names;",
          "public java.awt.List widget;", "public Object same(Object o)"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    EXPECT_FALSE(Contains(text, "import")) << text;
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileAgainstFixtures("g", "fixtures/fixes/Shadowing.java", text, log))
        << log << "\n"
        << text;
}

TEST(RecompiledSource, ConstructorsCallingThisWithCreatedObjectsRecompile) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/fixes/NewBeforeThis.class");
        EXPECT_TRUE(Contains(text, "this(new StringBuilder(\"x\"));")) << variant << "\n" << text;
        // Each constructor either reads as Java or is marked as an error before its listing.
        for (size_t listing = text.find("// Byte code:"); listing != std::string::npos;
             listing = text.find("// Byte code:", listing + 1)) {
            // The nearest constructor header in front of the listing is the one that the listing
            // belongs to.
            size_t header = text.rfind("public NewBeforeThis(", listing);
            ASSERT_NE(std::string::npos, header) << variant << "\n" << text;
            // If the last marker before the listing is also the last one before the header, no
            // marker stands between the two. Two failed searches would compare equal as well, so
            // the next check demands that a marker exists.
            EXPECT_EQ(text.rfind("// ERROR //", listing), text.rfind("// ERROR //", header))
                << variant << "\n"
                << text;
            EXPECT_NE(std::string::npos, text.rfind("// ERROR //", header)) << variant << "\n" << text;
        }
    }
}

TEST(RecompiledSource, StatementsBeforeAConstructorCallAreNeverDropped) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    // Prepare stops before the writing, so the statements can be changed by hand and then be
    // written with Write.
    std::unique_ptr<PreparedClass> prepared = Prepare(loader, "fixtures/fixes/NewBeforeThis.class");
    ClassFile& classFile = prepared->classFile;
    Method* callsThis = nullptr;
    Method* callsNothing = nullptr;
    // The constructors are told apart by descriptor: ()V is the one that calls this(...), and
    // (Ljava/lang/Object;)V only assigns its field.
    for (Method* method : classFile.methods) {
        wxString name = classFile.constantPool.GetConstantUtf8Text(method->nameIndex);
        wxString descriptor = classFile.constantPool.GetConstantUtf8Text(method->descriptorIndex);
        if (name == wxT("<init>") && descriptor == wxT("()V"))
            callsThis = method;
        if (name == wxT("<init>") && descriptor == wxT("(Ljava/lang/Object;)V"))
            callsNothing = method;
    }
    ASSERT_NE(nullptr, callsThis);
    ASSERT_NE(nullptr, callsNothing);
    // Each body must hold exactly one statement here, since the counts expected below, 2 and 1,
    // build on it.
    ASSERT_EQ(1u, callsThis->instructions.GetCount());
    ASSERT_EQ(1u, callsNothing->instructions.GetCount()); // this.value = value, super() gone
    // A statement of the call's own arguments left in front of it, as a pass that cannot
    // fold a temporary into the call leaves it.
    callsThis->instructions.Insert(0, new Pop(0, 0, new IConst(0, 0, 7)));
    // The call now stands at index 1, behind the inserted Pop. The pass must not delete the Pop to
    // bring the call to the front: it marks the method as failed and leaves both statements.
    ClassPasses::TrimMethodBodies(classFile);
    EXPECT_TRUE(callsThis->failed);
    EXPECT_EQ(2u, callsThis->instructions.GetCount());
    // Without a call left in the body there is nothing to trim in front of it.
    EXPECT_FALSE(callsNothing->failed);
    // The assignment to the field stays, although it is a statement without a constructor call
    // after it.
    EXPECT_EQ(1u, callsNothing->instructions.GetCount());

    std::string text = prepared->Write();
    // The failed flag must reach the text: a marker before the header and a byte code listing
    // after it, while the other constructor is still written as source.
    size_t header = text.find("public NewBeforeThis()");
    ASSERT_NE(std::string::npos, header) << text;
    EXPECT_NE(std::string::npos, text.rfind("// ERROR //", header)) << text;
    EXPECT_NE(std::string::npos, text.find("// Byte code:", header)) << text;
    EXPECT_TRUE(Contains(text, "this.value = value;")) << text;
}

TEST(RecompiledSource, InterfaceMethodsWithBodiesAreDefaultUnlessStatic) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/fixes/WithDefaults.class");
        // The class file has no flag for default methods. They are known by having a body without
        // being static, and javac rejects a public interface method with a body but neither
        // keyword.
        EXPECT_TRUE(Contains(text, "public default boolean isEmpty()")) << variant << "\n" << text;
        // The expected text stops before the parameter's name, which gnone does not supply.
        EXPECT_TRUE(Contains(text, "public static int twice(int ")) << variant << "\n" << text;
        EXPECT_TRUE(Contains(text, "public abstract int size();")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/fixes/WithDefaults.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}
