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
#include <functional>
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
    /// Makes the code instead when set, for code that refers to the constant pool.
    std::function<std::vector<uint8_t>(ClassAssembler&)> make = nullptr;
    /// A LocalVariableTable for the code when set, made after the code.
    std::function<ClassAssembler::RawAttribute(ClassAssembler&, uint16_t codeLength)> variables = nullptr;
};

std::string DecompileWithBrokenMethod(const BrokenCode& broken) {
    ClassAssembler out;
    uint16_t self = out.Class("Broken");
    out.Method(0x0009, "fine", "()I", 1, 0, {0x04, 0xAC}); // iconst_1; ireturn
    const std::vector<uint8_t> code = broken.make ? broken.make(out) : broken.code;
    std::vector<ClassAssembler::RawAttribute> attributes;
    if (broken.variables)
        attributes.push_back(broken.variables(out, uint16_t(code.size())));
    out.Method(0x0009, "bad", "(I)I", 2, 1, code, broken.handlers, attributes);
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
        // Expression passes that give up part-way through rewriting the statement list: what
        // the pass made on the way is freed (the sanitizer build reports the creation's node
        // as leaked otherwise), and no statement is taken for a value (that printed
        // "(paramInt != 0) ? 1 : return 2;").
        // new Object; dup; invokespecial <init>; invokevirtual hashCode; 2,100 x ineg; ireturn:
        // the search for the duplicated object in the return raises at the expression depth
        // bound after the creation was made.
        {"creation whose use lies too deep", {}, {}, [](ClassAssembler& out) {
             uint16_t object = out.Class("java/lang/Object");
             uint16_t init = out.Methodref(object, "<init>", "()V");
             uint16_t hash = out.Methodref(object, "hashCode", "()I");
             std::vector<uint8_t> code = {0xBB, uint8_t(object >> 8), uint8_t(object), 0x59,
                                          0xB7, uint8_t(init >> 8),   uint8_t(init),   0xB6,
                                          uint8_t(hash >> 8), uint8_t(hash)};
             code.insert(code.end(), 2100, 0x74);
             code.push_back(0xAC);
             return code;
         }},
        // return ("x" + p).length(), built with a StringBuilder, where the variable table
        // gives p a type that is no constant: the concatenation rewrite fails on its second
        // part, and the part it had already taken is freed.
        {"concatenation whose part has a broken type", {}, {},
         [](ClassAssembler& out) {
             uint16_t builder = out.Class("java/lang/StringBuilder");
             uint16_t init = out.Methodref(builder, "<init>", "()V");
             uint16_t x = out.String("x");
             uint16_t appendText = out.Methodref(builder, "append", "(Ljava/lang/String;)Ljava/lang/StringBuilder;");
             uint16_t appendInt = out.Methodref(builder, "append", "(I)Ljava/lang/StringBuilder;");
             uint16_t toString = out.Methodref(builder, "toString", "()Ljava/lang/String;");
             uint16_t length = out.Methodref(out.Class("java/lang/String"), "length", "()I");
             return std::vector<uint8_t>{0xBB, uint8_t(builder >> 8), uint8_t(builder), 0x59, 0xB7,
                                         uint8_t(init >> 8), uint8_t(init), 0x13, uint8_t(x >> 8), uint8_t(x),
                                         0xB6, uint8_t(appendText >> 8), uint8_t(appendText), 0x1A, 0xB6,
                                         uint8_t(appendInt >> 8), uint8_t(appendInt), 0xB6,
                                         uint8_t(toString >> 8), uint8_t(toString), 0xB6, uint8_t(length >> 8),
                                         uint8_t(length), 0xAC};
         },
         [](ClassAssembler& out, uint16_t codeLength) {
             ClassAssembler::Bytes table;
             ClassAssembler::U2(table, 1);
             for (uint16_t value : {uint16_t(0), codeLength, out.Utf8("p"), uint16_t(0xFFF0), uint16_t(0)})
                 ClassAssembler::U2(table, value);
             return ClassAssembler::RawAttribute{"LocalVariableTable", table};
         }},
        // iload_0; ifeq L; iconst_1; goto J; L: iinc 0 1; iconst_2; J: ireturn: the first
        // node after the goto is the whole iinc statement, no operand of one.
        {"conditional whose second branch starts with a statement",
         {0x1A, 0x99, 0x00, 0x07, 0x04, 0xA7, 0x00, 0x07, 0x84, 0x00, 0x01, 0x05, 0xAC},
         {}},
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
        EXPECT_FALSE(Contains(text, "? 1 :")) << c.name << "\n" << text;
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
