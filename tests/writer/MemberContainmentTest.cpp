// One defective member (a bad descriptor, annotations nested too deep, a member class file
// that is cut off) is written as a marked comment in its place; the rest of the class is
// written as usual, and a class that cannot be declared at all still gives a document.
#include "loader/DirectoryLoader.h"
#include "printer/JarSourcePrinter.h"
#include "support/ClassAssembler.h"
#include "support/TestSupport.h"
#include "writer/ClassWriter.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using testing_support::ClassAssembler;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string DecompileAssembled(ClassAssembler& out, uint16_t self, const std::string& superName) {
    std::string dir = testing_support::MakeTempDir();
    out.Write(dir + "/Damaged.class", self, superName);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, "Damaged.class");
    // The text is already a finished string here, so the directory can go although the loader
    // still exists.
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

// A RuntimeVisibleAnnotations body of one annotation whose single element is an annotation,
// nested depth times.
ClassAssembler::Bytes NestedAnnotation(ClassAssembler& out, int depth) {
    // The indices belong to the constant pool of this assembler, so the returned body is only
    // meaningful in a class written by the same one.
    uint16_t type = out.Utf8("LTag;");
    uint16_t name = out.Utf8("value");
    ClassAssembler::Bytes body;
    ClassAssembler::U2(body, 1); // one annotation
    // Each round adds 7 bytes: a type, a pair count of one, a name and the tag '@', which
    // announces another annotation as the value. With depth 400 that makes 400 wrappers around one
    // innermost annotation, 2 + 400 * 7 + 4 = 2806 bytes in all.
    for (int i = 0; i < depth; ++i) {
        ClassAssembler::U2(body, type);
        ClassAssembler::U2(body, 1); // one pair
        ClassAssembler::U2(body, name);
        body.push_back('@');
    }
    // The innermost annotation has no pairs, which ends the nesting. The body is therefore well
    // formed at any depth, and only the depth can make it fail.
    ClassAssembler::U2(body, type);
    ClassAssembler::U2(body, 0);
    return body;
}

TEST(MemberContainment, DefectiveMembersAreMarkedInPlaceAndTheRestIsWritten) {
    ClassAssembler out;
    uint16_t self = out.Class("Damaged");
    out.Field(0x0001, "good", "I");
    // Q is no descriptor letter, while II in the next field is a valid type followed by a leftover
    // character. Both must be reported, each with its raw descriptor.
    out.Field(0x0009, "badType", "Q");
    out.Field(0x0001, "trailing", "II");
    // Only the attribute is defective here: the field is still expected as a declaration, next to
    // the marker for its annotations.
    out.Field(0x0001, "tagged", "J", {{"RuntimeVisibleAnnotations", NestedAnnotation(out, 400)}});
    out.Method(0x0009, "fine", "()I", 1, 0, {0x04, 0xAC}); // iconst_1; ireturn
    out.Method(0x0009, "broken", "(", 1, 0, {0x04, 0xAC}); // descriptor without its end
    out.Method(0x0009, "alsoFine", "()V", 0, 0, {0xB1});   // return
    std::string text = DecompileAssembled(out, self, "java/lang/Object");

    // Sound members stand before, between and after the defective ones, so a failure that ended
    // the member loop early would lose alsoFine.
    for (const char* part :
         {"public class Damaged", "public int good;", "public static int fine()", "return 1;",
          "public static void alsoFine()", "// ERROR // field 'badType': writing: bad input: Q",
          "// ERROR // field 'trailing': writing: bad input: II",
          "// ERROR // method 'broken' '(': writing: bad input: (",
          "// ERROR // 'RuntimeVisibleAnnotations': Annotations nested too deeply", "public long tagged;"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
    EXPECT_FALSE(Contains(text, "  x;")) << text;
    // The closing brace of the class comes last, which shows that the body was finished after the
    // failures.
    EXPECT_EQ('}', text.back()) << text;
}

TEST(MemberContainment, ACutOffMemberClassFileIsMarkedWhereTheMemberClassesStand) {
    std::string dir = testing_support::MakeTempDir();
    std::string package = dir + "/fixtures/safety";
    std::string from = std::string(VORLEK_FIXTURE_DIR) + "/g/fixtures/safety/";
    // The single quotes also keep the shell from expanding $Kept as a variable. Members$Cut.class
    // is not copied, because the block below writes it shortened.
    ASSERT_EQ(0, std::system(("mkdir -p '" + package + "' && cp '" + from + "Members.class' '" + from +
                              "Members$Kept.class' '" + package + "/'")
                                 .c_str()));
    {
        std::ifstream nested(from + "Members$Cut.class", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(nested)), std::istreambuf_iterator<char>());
        // A missing fixture reads as zero bytes and stops the test here. The check also guarantees
        // that 40 bytes are really a cut and lie within the string.
        ASSERT_GT(bytes.size(), 40u);
        // The first 40 bytes keep the magic number and the version, so the file starts like a
        // class file and then ends early. The temporary stream closes at the end of the statement,
        // before the loader looks at the directory.
        std::ofstream(package + "/Members$Cut.class", std::ios::binary).write(bytes.data(), 40);
    }
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = writer_testing::DecompileEntry(loader, "fixtures/safety/Members.class");
    std::system(("rm -rf '" + dir + "'").c_str());
    for (const char* part : {"public class Members", "int before", "int after()", "static class Kept",
                             "void run()", "// ERROR // member class 'fixtures/safety/Members$Cut': "})
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
    EXPECT_FALSE(Contains(text, "class Cut")) << text;
}

// The super class name is no type: the declaration cannot be written, the document says why.
TEST(MemberContainment, AClassThatCannotBeDeclaredGivesADocumentWithTheReason) {
    ClassAssembler out;
    uint16_t self = out.Class("Damaged");
    out.Method(0x0009, "fine", "()V", 0, 0, {0xB1});
    // As a descriptor the name becomes La/B;C; where the first semicolon already ends the type and
    // C; is left over.
    std::string text = DecompileAssembled(out, self, "a/B;C");
    EXPECT_TRUE(Contains(text, "// ERROR // class Damaged: writing: bad input: La/B;C;")) << text;
    // The method itself is sound, but without a class declaration there is nothing to write it
    // into.
    EXPECT_FALSE(Contains(text, "fine")) << text;

    // The printer gets only an entry name and a reason here, as for an entry that yields no class
    // at all.
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    ClassWriter::WriteFailedClass(printer, wxS("p/Q.class"), wxS("Invalid magic number."));
    EXPECT_EQ("// ERROR // Can not decompile 'p/Q.class': Invalid magic number.",
              writer_testing::Text(stream));
}

} // namespace
