// The class-wide byte code listing: resolved constants, source lines, and cut code.
#include "search/ByteCodeListing.h"

#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "loader/JarLoader.h"
#include "search/SearchTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds byte code listings and checks their text and the mapping between listing lines and source
// lines. One test loads a real class from the fixture archive, looks for the headers, signatures
// and comments in the text, and follows source lines to listing lines and back. The other
// assembles a class in memory whose code ends in the middle of an instruction. Both call Build
// before reading anything, and this helper picks one line out of the text, or an empty string when
// the number is past the end.
std::string Line(const ByteCodeListing& listing, uint32_t line) {
    wxString text = listing.GetText();
    // The third argument turns off wxSplit's escape character, a backslash by default. With it on,
    // a backslash just before a line break would join two lines and shift the numbers after it.
    wxArrayString lines = wxSplit(text, '\n', 0);
    return line < lines.size() ? testing_support::Utf8(lines[line]) : std::string();
}

TEST(ByteCodeListing, ListsEveryMethodOfTheClassAndItsMemberClassesByLine) {
    JarLoader loader(wxString::FromUTF8(testing_support::FixtureJar("g")));
    ClassFile classFile;
    ClassFileUtil::LoadClassFile(loader, "search/Drawing.class", classFile);
    ByteCodeListing listing;
    listing.Build(classFile);
    std::string text(listing.GetText().utf8_str());
    for (const char* expected : {"// class search.Drawing", "// class search.Drawing.Pen", "public total()I",
                                 "stroke(Lsearch/Drawing;)V", "\t// String needle in the drawing"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // Each instruction line knows its source line; the lines of one source line are found.
    struct LineCase {
        const char* snippet;
        const char* instruction;
    };
    // The third case looks for the resolved owner and name of a member instead of a mnemonic, so
    // it fails if the operand is listed as a bare pool index.
    for (const LineCase& c : {LineCase{"shape.area()", "invokevirtual"}, LineCase{"\"needle", "ldc"},
                              LineCase{"drawing.total()", "search/Drawing:total"}}) {
        uint16_t source = uint16_t(search_testing::SourceLine("Drawing.java", c.snippet));
        List<uint32_t> lines;
        listing.FindLines(source, lines);
        ASSERT_FALSE(lines.IsEmpty()) << c.snippet;
        bool found = false;
        for (uint32_t line : lines) {
            EXPECT_EQ(listing.GetSourceLine(line), source);
            // One source line usually compiles to several instructions. Each listed line must map
            // back to that source line, but only one of them has to contain the expected text.
            found = found || Line(listing, line).find(c.instruction) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.snippet << "\n" << text;
    }
    EXPECT_EQ(listing.GetSourceLine(0), 0u); // the class header
}

TEST(ByteCodeListing, StopsAtAnInstructionThatRunsPastTheCode) {
    ClassFile classFile;
    classFile.thisClassName = "a/Cut";
    // Index 0 of a class file's constant pool is reserved by the format, so a null entry fills it
    // before the name and descriptor are added.
    classFile.constantPool.AddConstant(nullptr);
    uint32_t name = classFile.constantPool.AddConstant(new ConstantUtf8("run"));
    uint32_t descriptor = classFile.constantPool.AddConstant(new ConstantUtf8("()V"));
    AttributeCode attribute(0);
    // iconst_0, then sipush with one of its two operand bytes.
    for (unsigned char byte : {0x03, 0x11, 0x01}) {
        attribute.code.SetSize(attribute.code.GetSize() + 1);
        attribute.code[attribute.code.GetSize() - 1] = byte;
    }
    Method* method = new Method(0x0001, name, descriptor);
    // The method points at the array inside the local attribute, which therefore has to stay alive
    // while Build reads the code.
    method->code = &attribute.code;
    classFile.methods.SetSize(1);
    classFile.methods[0] = method;
    ByteCodeListing listing;
    listing.Build(classFile);
    std::string text(listing.GetText().utf8_str());
    // iconst_0 takes one byte, so sipush starts at offset 1. It needs offsets 1 to 3 but the code
    // has only 0 to 2, and the listing must still name the instruction along with the note.
    EXPECT_NE(text.find("0: iconst_0"), std::string::npos) << text;
    EXPECT_NE(text.find("1: sipush (runs past the end of the code)"), std::string::npos) << text;
}

} // namespace
