// Statements javac compiles through synthetic members: switches on enums through switch maps,
// assert through $assertionsDisabled. Decompiled fixtures must read as those statements and
// compile again.
#include "pipeline/Decompiler.h"
#include "loader/DirectoryLoader.h"
#include "support/ClassAssembler.h"
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <string>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The fixture classes, with one entry missing (null replacement) or replaced.
class AlteredLoader : public Loader {
public:
    AlteredLoader(const std::string& variant, const wxString& entry, const std::vector<uint8_t>* replacement)
        : inner(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/" + variant)), entry(entry),
          replacement(replacement) {}
    wxString GetLocation() const override { return inner.GetLocation(); }
    wxInputStream* Load(const wxString& path) override {
        if (path != entry)
            return inner.Load(path);
        if (replacement == nullptr)
            return nullptr;
        return new wxMemoryInputStream(replacement->data(), replacement->size());
    }
    bool CanLoad(const wxString& path) override { return path != entry && inner.CanLoad(path); }
    int GetType() const override { return kDirectory; }
    void CollectClassNames(wxArrayString& names) override { inner.CollectClassNames(names); }

private:
    DirectoryLoader inner;
    wxString entry;
    const std::vector<uint8_t>* replacement;
};

// One map entry "$SwitchMap$...Colour[E.NAME.ordinal()] = key;" of an assembled map class.
struct MapEntry {
    const char* enumClass;
    const char* constant;
    uint8_t key;
};

// The switch map class of fixtures/scaffold/EnumSwitches as javac would write it, with the
// given entries (no try blocks: they change nothing the reader looks at).
std::vector<uint8_t> AssembleMapClass(const std::vector<MapEntry>& entries) {
    testing_support::ClassAssembler a;
    uint16_t self = a.Class("fixtures/scaffold/EnumSwitches$1");
    uint16_t map = a.Fieldref(self, "$SwitchMap$fixtures$scaffold$EnumSwitches$Colour", "[I");
    a.Field(0x1018, "$SwitchMap$fixtures$scaffold$EnumSwitches$Colour", "[I");
    testing_support::ClassAssembler::Bytes code = {0x10, 3, 0xBC, 10, 0xB3, uint8_t(map >> 8), uint8_t(map)};
    for (const MapEntry& entry : entries) {
        uint16_t owner = a.Class(entry.enumClass);
        std::string descriptor = std::string("L") + entry.enumClass + ";";
        uint16_t constant = a.Fieldref(owner, entry.constant, descriptor);
        uint16_t ordinal = a.Methodref(owner, "ordinal", "()I");
        for (uint8_t byte : {uint8_t(0xB2), uint8_t(map >> 8), uint8_t(map),           // getstatic map
                             uint8_t(0xB2), uint8_t(constant >> 8), uint8_t(constant), // getstatic E.NAME
                             uint8_t(0xB6), uint8_t(ordinal >> 8), uint8_t(ordinal),   // invokevirtual
                             uint8_t(0x10), entry.key, uint8_t(0x4F)})                 // bipush; iastore
            code.push_back(byte);
    }
    code.push_back(0xB1); // return
    a.Method(0x0008, "<clinit>", "()V", 3, 0, code);
    std::string path = testing_support::MakeTempDir() + "/Map.class";
    a.Write(path, self);
    return testing_support::ReadFileBytes(path);
}

} // namespace

TEST(CompilerScaffolding, SwitchesOnEnumsNameTheirConstantsAndRecompile) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/scaffold/EnumSwitches.class");
        bool named = std::string(variant) != "gnone";
        for (const char* part :
             {"case RED:\n      return 1;\n    case GREEN:\n    case BLUE:\n      return 2;",
              "case SECONDS:", "case MINUTES:", "case HOURS:", "default:"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        if (named) {
            EXPECT_TRUE(Contains(text, "switch (c)")) << variant << "\n" << text;
            EXPECT_TRUE(Contains(text, "switch (unit)")) << variant << "\n" << text;
        }
        EXPECT_FALSE(Contains(text, "SwitchMap")) << variant << "\n" << text;
        // The null check javac puts around a selector goes with the map.
        EXPECT_FALSE(Contains(text, "requireNonNull")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "ordinal()")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/scaffold/EnumSwitches.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(CompilerScaffolding, SwitchOnAnEnumKeepsItsNumbersWhenTheMapCannotBeRead) {
    const char* colour = "fixtures/scaffold/EnumSwitches$Colour";
    std::vector<uint8_t> garbage = {0xCA, 0xFE, 0xBA, 0xBE, 0x00};
    std::vector<uint8_t> twice = AssembleMapClass(
        {{colour, "RED", 1}, {colour, "GREEN", 1}, {colour, "GREEN", 2}, {colour, "BLUE", 3}});
    std::vector<uint8_t> otherEnum = AssembleMapClass({{colour, "RED", 1},
                                                       {colour, "GREEN", 2},
                                                       {colour, "BLUE", 3},
                                                       {"java/util/concurrent/TimeUnit", "SECONDS", 4}});
    std::vector<uint8_t> badName = AssembleMapClass({{colour, "RED", 1}, {colour, "GR EEN", 2}});
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"missing", nullptr},
                 {"no class file", &garbage},
                 {"one number for two constants", &twice},
                 {"constants of another enum", &otherEnum},
                 {"a name no label can hold", &badName}};
    for (const Case& c : cases) {
        AlteredLoader loader("g", wxS("fixtures/scaffold/EnumSwitches$1.class"), c.bytes);
        std::string text = DecompileEntry(loader, "fixtures/scaffold/EnumSwitches.class");
        // weight() numbers RED 1, GREEN 2, BLUE 3; its switch needs all three names.
        size_t start = text.find("static int weight");
        std::string weight = text.substr(start, text.find("static String unit") - start);
        EXPECT_TRUE(Contains(weight, "$SwitchMap$fixtures$scaffold$EnumSwitches$Colour[c.ordinal()])"))
            << c.what << "\n"
            << text;
        EXPECT_TRUE(Contains(weight, "case 1:")) << c.what << "\n" << text;
        EXPECT_FALSE(Contains(weight, "case RED:")) << c.what << "\n" << text;
        // Never a name that cannot be written.
        EXPECT_FALSE(Contains(text, "EnumSwitches.1")) << c.what << "\n" << text;
    }
    // The same assembler output with sound entries is read: the fallback above is the map's doing.
    std::vector<uint8_t> sound =
        AssembleMapClass({{colour, "RED", 1}, {colour, "GREEN", 2}, {colour, "BLUE", 3}});
    AlteredLoader loader("g", wxS("fixtures/scaffold/EnumSwitches$1.class"), &sound);
    std::string text = DecompileEntry(loader, "fixtures/scaffold/EnumSwitches.class");
    EXPECT_TRUE(Contains(text, "case GREEN:\n    case BLUE:")) << text;
}

TEST(CompilerScaffolding, AssertionsPrintAsAssertStatementsAndRecompile) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/scaffold/Assertions.class");
        bool named = std::string(variant) != "gnone";
        const char* n = named ? "n" : "paramInt";
        const char* o = named ? "o" : "paramObject";
        const char* s = named ? "s" : "paramString";
        std::string parts[] = {
            std::string("assert ") + n + " > 0;",
            std::string("assert ") + o + " != null && " + n + " != 2 || " + n + " == 7 : " + n + ";",
            std::string("if (") + n + " == 5)\n      assert false;",
            std::string("assert ") + s + ".isEmpty() : " + s + ";",
            // In an interface, whose field javac keeps in a synthetic class.
            std::string("assert ") + (named ? "x" : "paramInt") + " > 0 : \"negative\";",
            // The initialiser keeps what the source wrote besides the assertion status.
            "static int count = LIMIT * 2;",
        };
        for (const std::string& part : parts)
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        EXPECT_TRUE(Contains(text, std::string("assert ") + n + " < LIMIT : \"too big: \" + ")) << variant;
        EXPECT_FALSE(Contains(text, "assertionsDisabled")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "desiredAssertionStatus")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "AssertionError")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/scaffold/Assertions.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(CompilerScaffolding, LocalClassesAreDeclaredWhereFirstNeededAndRecompile) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/scaffold/LocalClasses.class");
        bool named = std::string(variant) != "gnone";
        std::string parts[] = {
            // Anonymous classes in a field's initial value and in the static initialiser,
            // the first with its initialiser block.
            "NAMES = new ArrayList<String>()",
            "add(\"a\");",
            "task = new Runnable()",
            // Captured values under the creating method's names, outer fields through Outer.this.
            named ? "x + y + LocalClasses.this.base);" : "paramInt + paramInt2 + LocalClasses.this.base);",
            "new Adder()",
            "new Item()",
            "new Counter()",
            // A lambda body that declares one is a block.
            "class InLambda",
            "return new InLambda();",
        };
        for (const std::string& part : parts)
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        // Declared once each: inside the loop that alone uses it, before the if whose body
        // creates it (the return after the if uses it too).
        size_t loop = text.find("for (");
        size_t item = text.find("class Item");
        EXPECT_TRUE(loop != std::string::npos && item > loop) << variant << "\n" << text;
        size_t counter = text.find("class Counter");
        size_t condition = text.find(named ? "if (flag)" : "if (paramBoolean)");
        EXPECT_TRUE(counter != std::string::npos && counter < condition) << variant << "\n" << text;
        EXPECT_EQ(text.find("class Adder"), text.rfind("class Adder")) << variant;
        // A class only another local class creates is declared before that one.
        size_t inner = text.find("class Inner");
        EXPECT_TRUE(inner != std::string::npos && inner < text.find("class Outer")) << variant << "\n"
                                                                                    << text;
        for (const char* numbered : {".1", "$1", "1Adder(", "// ERROR //"})
            EXPECT_FALSE(Contains(text, numbered)) << variant << ": " << numbered << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/scaffold/LocalClasses.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(CompilerScaffolding, ALocalClassWithItsOwnConstructorIsNamedInAComment) {
    std::string text = DecompileFixture("g", "fixtures/scaffold/LocalClassFallback.class");
    EXPECT_TRUE(Contains(text, "new Seeded /* local class fixtures.scaffold.LocalClassFallback$1Seeded */("))
        << text;
    EXPECT_FALSE(Contains(text, ".1Seeded")) << text;
}
