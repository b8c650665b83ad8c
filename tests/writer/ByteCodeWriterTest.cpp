// The byte code listing of methods, read from javac output and from hand-made code.
#include "writer/ByteCodeWriter.h"

#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

using namespace writer_testing;

namespace {

std::unique_ptr<ClassFile> ListingClass() {
    return classfile_testing::ReadFixture("g", "fixtures/writer/Listing.class");
}

// Prints the listing of one method alone, without the class around it, so offsets and layout can
// be compared directly.
std::string ListingOf(const ClassFile& classFile, const Method& method) {
    return PrintWith([&](Printer& printer) { ByteCodeWriter::WriteByteCode(printer, classFile, method); });
}

// Returns the first method of that name, without looking at its descriptor, or null if there is
// none. The pointer belongs to the class file, which the caller must keep alive.
const Method* Find(const ClassFile& classFile, const char* name) {
    for (const Method* method : classFile.methods)
        if (Utf8(classFile.constantPool.GetConstantUtf8Text(method->nameIndex)) == name)
            return method;
    return nullptr;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ByteCodeWriter, ListsBranchesLocalsAndTypeOperands) {
    auto classFile = ListingClass();
    std::string text = ListingOf(*classFile, *Find(*classFile, "branches"));
    // Finding the text at position 0 also proves that nothing precedes the listing. A branch shows
    // its relative offset and then the absolute target: 1 + 5 = 6.
    EXPECT_EQ(0u, text.find("// Byte code:\n//   0: aload_1\n//   1: ifnonnull +5 -> 6\n//   4: iconst_m1\n"))
        << text;
    EXPECT_TRUE(Contains(text, ": iinc 2 255\n")) << text; // x-- : the increment unsigned
    // instanceof shows the index only, checkcast the class name as well.
    EXPECT_TRUE(Contains(text, "//   10: instanceof 7\n")) << text;
    EXPECT_TRUE(Contains(text, "//   17: checkcast 7\tjava/lang/String\n")) << text;
    EXPECT_TRUE(Contains(text, ": invokevirtual 9\tjava/lang/String:length\t()I\n")) << text;
    // A method without handlers gets no table heading either.
    EXPECT_FALSE(Contains(text, "Exception table")) << text;
}

TEST(ByteCodeWriter, ListsSwitchTablesWithTheirTargets) {
    auto classFile = ListingClass();
    // The switch starts at 1, is padded to 4, and takes 12 bytes for its header and 12 for three
    // targets, so the next instruction is at 28.
    std::string text = ListingOf(*classFile, *Find(*classFile, "tables"));
    // Only the table switch's default arrow has spaces around it.
    EXPECT_TRUE(Contains(
        text,
        "//   1: tableswitch\tdefault:+36 -> 37, 1:+27->28, 2:+30->31, 3:+33->34\n//   28: bipush 10\n"))
        << text;
    // Here the padding ends at 40. Eight bytes of header and two pairs of eight bytes lead to 64,
    // the next offset listed.
    EXPECT_TRUE(Contains(
        text, "//   38: lookupswitch\tdefault:+30->68, 100:+26->64, 1000:+28->66\n//   64: iconst_1\n"))
        << text;
}

TEST(ByteCodeWriter, ListsInvokeDynamicAsOneInstruction) {
    auto classFile = ListingClass();
    std::string text = ListingOf(*classFile, *Find(*classFile, "dynamic"));
    // Its four operand bytes are skipped whole: the next offset is five bytes on.
    EXPECT_TRUE(Contains(
        text,
        "//   0: invokedynamic 13\n//   5: astore_2\n//   6: aload_2\n//   7: invokeinterface 17 1 0\n"))
        << text;
    EXPECT_FALSE(Contains(text, "<illegal opcode>")) << text;
}

TEST(ByteCodeWriter, ListsTheExceptionTable) {
    auto classFile = ListingClass();
    std::string text = ListingOf(*classFile, *Find(*classFile, "guarded"));
    // Both rows guard the same range, 0 to 7. The handler without a class to catch is listed as
    // "finally".
    EXPECT_TRUE(Contains(text, "//   41: return\n//\n// Exception table:\n//   from\tto\ttarget\ttype\n"
                               "//   0\t7\t16\tjava/lang/IllegalStateException\n//   0\t7\t32\tfinally\n"))
        << text;
}

TEST(ByteCodeWriter, ListsHandMadeCodeAndMarksWhereTruncatedCodeStops) {
    ClassFile classFile;
    // Index 0 of a constant pool is never a real constant, so a null entry fills it.
    classFile.constantPool.AddConstant(nullptr);
    Method method;
    // The cases cover operands shown unsigned, codes without a meaning, and code that ends too
    // early. After an unknown opcode the listing goes on at the next byte, whereas an instruction
    // running past the end stops it with an error line. The wide form is skipped whole, so the
    // instruction after it is at 6.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* listing; // a part of the listing, which never raises
    } cases[] = {
        {{0x10, 0xFF, 0xBC, 0x0A, 0xBC, 0x63},
         "//   0: bipush 255\n//   2: newarray int\n//   4: newarray <illegal type>"},
        {{0xC4, 0x84, 0x00, 0x01, 0xFF, 0xFF, 0x00}, "//   0: wide\n//   6: nop"},
        {{0xCB, 0x00}, "//   0: <illegal opcode>\n//   1: nop"},
        // sipush without its second byte
        {{0x04, 0x11, 0x01},
         "//   0: iconst_1\n//   1: sipush\n// ERROR // The instruction at offset 1 runs past the end of the "
         "code "
         "(3 bytes)"},
        // a table of 2^32 keys
        {{0xAA, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},
         "//   0: tableswitch\n// ERROR // The instruction at offset 0 runs past the end"},
        // a switch target past the int range: the sum is not cut to 32 bits
        {{0x00, 0xAA, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         "//   1: tableswitch\tdefault:+2147483647 -> 2147483648"},
    };
    for (const Case& c : cases) {
        // The code lives for one pass of the loop only, while the method merely points to it.
        AttributeCode::Code code;
        method.code = &code;
        code.SetSize(uint32_t(c.bytes.size()));
        for (size_t i = 0; i < c.bytes.size(); ++i)
            code[uint32_t(i)] = c.bytes[i];
        std::string text;
        // Catch turns a raised exception into a value, so an empty name means the listing ended
        // normally, even for truncated code.
        classfile_testing::ReadOutcome outcome =
            classfile_testing::Catch([&] { text = ListingOf(classFile, method); });
        EXPECT_EQ("", outcome.exception) << outcome.message;
        EXPECT_TRUE(Contains(text, c.listing)) << text;
    }
    // The pointer still refers to the last pass's code, which is gone, so it is cleared before the
    // method is used again. A method without code gives an empty listing.
    method.code = nullptr;
    EXPECT_EQ("", ListingOf(classFile, method));
}
