// The synthetic members javac adds for nested classes: accessors, access constructors and
// the enclosing instance, printed as the source wrote them and recompiled by javac.
#include "analysis/SyntheticAccess.h"
#include "loader/DirectoryLoader.h"
#include "support/ClassAssembler.h"
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void ExpectRecompiles(const char* variant, const char* source, const std::string& text) {
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, source, text, log)) << variant << "\n"
                                                                                        << log << "\n"
                                                                                        << text;
}

} // namespace

// --release 8 reaches private members of nested classes through access$NNN methods; the
// newer variants reach them directly and must recompile all the same.
TEST(SyntheticAccess, AccessorCallsPrintAsTheMemberAccessTheyStandFor) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/synthetic/Accessors.class");
        EXPECT_FALSE(Contains(text, "access$")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
        ExpectRecompiles(variant, "fixtures/synthetic/Accessors.java", text);
        if (std::string(variant) != "r8")
            continue;
        for (const char* part :
             {"    nested.secret = 4;",                                  // put, value discarded
              "nested.secret + nested.peek() + Accessors.Nested.hidden", // gets, private call
              "outer.count + Accessors.created + Accessors.NAMES.size()",
              "    outer.count = value;",
              "    Accessors.created = value;",
              "    outer.name += String.valueOf(value);", // a String's += through a StringBuilder
              "    Accessors.text += outer.name;",
              " = outer.count = value + 1;", // put used as a value
              "    outer.count++;",
              "    ++outer.count;",
              " = outer.count--;",
              " = --outer.count;",
              "    outer.total += before;",
              "    outer.total++;",
              " = Accessors.created++;",
              "    outer.count *= 3;",
              "    Accessors.created -= by;",
              "return (outer.count <<= 1);",
              "Accessors.label(\"x\", outer.twice(5))", // static and instance private methods
              "    Accessors.this.count += 2;",
              "Accessors.this.twice(Accessors.this.count)",
              "Accessors.this.count++)"})
            EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    }
}

// A nested class opened on its own finds its outer class's accessors through the loader.
TEST(SyntheticAccess, AccessorsOfAClassOutsideTheLoadedOnesAreReadThroughTheLoader) {
    std::string text = DecompileFixture("r8", "fixtures/synthetic/Accessors$Nested.class");
    EXPECT_FALSE(Contains(text, "access$")) << text;
    EXPECT_TRUE(Contains(text, "outer.count + Accessors.created + Accessors.NAMES.size()")) << text;
    EXPECT_TRUE(Contains(text, "    outer.total += before;")) << text;
}

TEST(SyntheticAccess, CreationsDropTheAccessTagAndTheImplicitOuterInstance) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/synthetic/Creations.class");
        EXPECT_FALSE(Contains(text, "null")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "requireNonNull")) << variant << "\n" << text;
        // Without a variable table the parameter is named after its type.
        std::string other = std::string(variant) == "gnone" ? "paramCreations" : "other";
        std::string owner = std::string(variant) == "gnone" ? "paramCreations" : "owner";
        for (const std::string& part :
             {std::string("= new Creations.Builder();"), std::string("= new Creations.Builder(\"n\", 2);"),
              std::string("= new Creations.Part(3);"), "= " + other + ".new Part(4);",
              std::string("= new Creations(\"c\").new Part(5);"), std::string("= new Creations.Sorter();"),
              "new Creations.Derived(), new Creations.Part(), new Creations.SubPart(), " + other +
                  ".new SubPart() }",
              std::string("return new Creations.Part((this.index + 1));"), std::string("      this(0);"),
              std::string("      super(7);"), std::string("Creations.this.text"),
              std::string("return new Creations.Part(2)"), "      " + owner + ".super(9);"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        ExpectRecompiles(variant, "fixtures/synthetic/Creations.java", text);
    }
}

namespace {

// An owner with static synthetic accessors of a field f: one of javac's shapes, one that adds
// to the value it reads (no shape of javac's), one whose last instruction is cut; one that
// calls the super class's method (Outer.super.toString(), no call on the outer instance);
// and one that creates the class through a private constructor.
std::string DecompileAssembledAccessors() {
    testing_support::ClassAssembler out;
    uint16_t self = out.Class("fixtures/synthetic/Shapes");
    uint16_t field = out.Fieldref(self, "f", "I");
    uint16_t plain = out.Methodref(self, "access$000", "(Lfixtures/synthetic/Shapes;)I");
    uint16_t added = out.Methodref(self, "access$100", "(Lfixtures/synthetic/Shapes;)I");
    uint16_t cut = out.Methodref(self, "access$200", "(Lfixtures/synthetic/Shapes;)I");
    out.Field(0x0002, "f", "I");
    uint8_t fh = uint8_t(field >> 8), fl = uint8_t(field);
    out.Method(0x1008, "access$000", "(Lfixtures/synthetic/Shapes;)I", 1, 1, {0x2A, 0xB4, fh, fl, 0xAC});
    out.Method(0x1008, "access$100", "(Lfixtures/synthetic/Shapes;)I", 2, 1,
               {0x2A, 0xB4, fh, fl, 0x04, 0x60, 0xAC});
    out.Method(0x1008, "access$200", "(Lfixtures/synthetic/Shapes;)I", 1, 1, {0x2A, 0xB4, fh});
    uint16_t toString = out.Methodref(out.Class("java/lang/Object"), "toString", "()Ljava/lang/String;");
    uint16_t super = out.Methodref(self, "access$301", "(Lfixtures/synthetic/Shapes;)Ljava/lang/String;");
    out.Method(0x1008, "access$301", "(Lfixtures/synthetic/Shapes;)Ljava/lang/String;", 1, 1,
               {0x2A, 0xB7, uint8_t(toString >> 8), uint8_t(toString), 0xB0});
    out.Method(0x0001, "text", "()Ljava/lang/String;", 1, 1,
               {0x2A, 0xB8, uint8_t(super >> 8), uint8_t(super), 0xB0});
    // static Object create() { return access$400(7); } with access$400 "return new Shapes(n);"
    uint16_t objectInit = out.Methodref(out.Class("java/lang/Object"), "<init>", "()V");
    uint16_t init = out.Methodref(self, "<init>", "(I)V");
    uint16_t create = out.Methodref(self, "access$400", "(I)Lfixtures/synthetic/Shapes;");
    out.Method(0x0002, "<init>", "(I)V", 1, 2,
               {0x2A, 0xB7, uint8_t(objectInit >> 8), uint8_t(objectInit), 0xB1});
    out.Method(
        0x1008, "access$400", "(I)Lfixtures/synthetic/Shapes;", 3, 1,
        {0xBB, uint8_t(self >> 8), uint8_t(self), 0x59, 0x1A, 0xB7, uint8_t(init >> 8), uint8_t(init), 0xB0});
    out.Method(0x0008, "create", "()Ljava/lang/Object;", 1, 0,
               {0x10, 0x07, 0xB8, uint8_t(create >> 8), uint8_t(create), 0xB0});
    // int use() { return access$000(this) + access$100(this) + access$200(this); }
    out.Method(0x0001, "use", "()I", 3, 1,
               {0x2A, 0xB8, uint8_t(plain >> 8), uint8_t(plain), 0x2A, 0xB8, uint8_t(added >> 8),
                uint8_t(added), 0x60, 0x2A, 0xB8, uint8_t(cut >> 8), uint8_t(cut), 0x60, 0xAC});
    std::string dir = testing_support::MakeTempDir();
    std::system(("mkdir -p '" + dir + "/fixtures/synthetic'").c_str());
    out.Write(dir + "/fixtures/synthetic/Shapes.class", self);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = DecompileEntry(loader, "fixtures/synthetic/Shapes.class");
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

} // namespace

TEST(SyntheticAccess, AccessorsOfOtherShapesStayCallsAndCreationsPrintAsCreations) {
    std::string text = DecompileAssembledAccessors();
    EXPECT_TRUE(Contains(text, "return (this.f + access$100(this) + access$200(this));")) << text;
    EXPECT_TRUE(Contains(text, "return access$301(this);")) << text;
    EXPECT_TRUE(Contains(text, "return new Shapes(7);")) << text;
    EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
}

namespace {

// ecj's access constructors take the class itself as tag, two of them where a real
// constructor already takes one: Box(Box, Box) { this(); } beside Box(Box).
std::string DecompileEcjStyleConstructors() {
    const std::string box = "fixtures/synthetic/Tagged$Box";
    const std::string boxType = "L" + box + ";";
    testing_support::ClassAssembler owner;
    uint16_t boxSelf = owner.Class(box);
    uint16_t objectInit = owner.Methodref(owner.Class("java/lang/Object"), "<init>", "()V");
    uint16_t realInit = owner.Methodref(boxSelf, "<init>", "()V");
    std::vector<uint8_t> callObject = {0x2A, 0xB7, uint8_t(objectInit >> 8), uint8_t(objectInit), 0xB1};
    owner.Method(0x0002, "<init>", "()V", 1, 1, callObject);
    owner.Method(0x0002, "<init>", "(" + boxType + ")V", 1, 2, callObject);
    owner.Method(0x1000, "<init>", "(" + boxType + boxType + ")V", 1, 3,
                 {0x2A, 0xB7, uint8_t(realInit >> 8), uint8_t(realInit), 0xB1});

    testing_support::ClassAssembler caller;
    uint16_t self = caller.Class("fixtures/synthetic/Tagged");
    uint16_t boxClass = caller.Class(box);
    uint16_t tagged = caller.Methodref(boxClass, "<init>", "(" + boxType + boxType + ")V");
    uint16_t single = caller.Methodref(boxClass, "<init>", "(" + boxType + ")V");
    // static Object make() { return new Box(null, null); }  (the access constructor)
    caller.Method(0x0008, "make", "()Ljava/lang/Object;", 4, 0,
                  {0xBB, uint8_t(boxClass >> 8), uint8_t(boxClass), 0x59, 0x01, 0x01, 0xB7,
                   uint8_t(tagged >> 8), uint8_t(tagged), 0xB0});
    // static Object plain() { return new Box(null); }  (a real constructor given null)
    caller.Method(0x0008, "plain", "()Ljava/lang/Object;", 3, 0,
                  {0xBB, uint8_t(boxClass >> 8), uint8_t(boxClass), 0x59, 0x01, 0xB7, uint8_t(single >> 8),
                   uint8_t(single), 0xB0});

    std::string dir = testing_support::MakeTempDir();
    std::system(("mkdir -p '" + dir + "/fixtures/synthetic'").c_str());
    owner.Write(dir + "/" + box + ".class", boxSelf);
    caller.Write(dir + "/fixtures/synthetic/Tagged.class", self);
    DirectoryLoader loader(wxString::FromUTF8(dir));
    std::string text = DecompileEntry(loader, "fixtures/synthetic/Tagged.class");
    std::system(("rm -rf '" + dir + "'").c_str());
    return text;
}

} // namespace

TEST(SyntheticAccess, AnAccessConstructorIsCalledAsTheConstructorItPassesOnTo) {
    std::string text = DecompileEcjStyleConstructors();
    EXPECT_TRUE(Contains(text, "Box();")) << text;
    EXPECT_TRUE(Contains(text, "Box(null);")) << text;
    EXPECT_FALSE(Contains(text, "null, null")) << text;
}
