// The writers only read the analysed model: a unit written again reads the same.
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string WriteWith(PreparedClass& prepared, bool placeLines) {
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    printer.SetLinePlacement(placeLines);
    ClassWriter::WriteClass(prepared.referenceMap, printer, prepared.classFile);
    return Text(stream);
}

struct Unit {
    const char* variant;
    const char* entry;
    const char* part; ///< Something the text must hold, so that the case shows what it is for
};

// Local classes (declared once, where first needed; one inside a lambda; one that only
// another one creates), anonymous classes whose captured values a same-named variable of the
// body hides without debug information, generic casts, a compact record constructor, and a
// static initialiser that placed lines write as field initialisers and static blocks.
const Unit kUnits[] = {
    {"g", "fixtures/scaffold/LocalClasses.class", "class Adder"},
    {"gnone", "fixtures/scaffold/LocalClasses.class", "paramInt2"},
    {"g", "fixtures/scaffold/LocalClassFallback.class", "LocalClassFallback"},
    {"g", "fixtures/anon/AnonymousClasses.class", "new Runnable()"},
    {"gnone", "fixtures/anon/AnonymousClasses.class", "new Runnable()"},
    {"g", "fixtures/generics/GenericCasts.class", "(L)"},
    {"g", "fixtures/java17/Records.class", "Objects.requireNonNull(first);"},
    {"g", "fixtures/lines/Interleaved.class", "static final String AFTER = "},
};

} // namespace

// One analysed model written three times, the middle one laid out differently, gives the
// text of the first each time, and the text of a fresh decompilation.
TEST(WritingPasses, WritingAnAnalysedUnitAgainGivesTheSameText) {
    for (const Unit& unit : kUnits) {
        DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/" + unit.variant));
        std::unique_ptr<PreparedClass> prepared = Prepare(loader, unit.entry);
        std::string first = WriteWith(*prepared, true);
        std::string unaligned = WriteWith(*prepared, false);
        std::string again = WriteWith(*prepared, true);
        EXPECT_TRUE(Contains(first, unit.part)) << unit.variant << " " << unit.entry << "\n" << first;
        EXPECT_FALSE(Contains(first, "// ERROR //")) << unit.variant << " " << unit.entry << "\n" << first;
        EXPECT_EQ(first, again) << unit.variant << " " << unit.entry;
        EXPECT_EQ(unaligned, WriteWith(*prepared, false)) << unit.variant << " " << unit.entry;
        EXPECT_EQ(DecompileEntry(loader, unit.entry, true), first) << unit.variant << " " << unit.entry;
    }
}

namespace {

ClassFile* LocalClass(ClassFile& outer, const std::string& name) {
    for (ClassFile* member : outer.innerClasses)
        if (member != nullptr && member->localClassDeclarable && Utf8(member->localClassName) == name)
            return member;
    return nullptr;
}

} // namespace

// Where each local class is declared is decided before writing and kept in the model: the
// writer declares a class where the model says and nowhere else.
TEST(WritingPasses, LocalClassesAreDeclaredWhereThePassPlacedThem) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    std::unique_ptr<PreparedClass> prepared = Prepare(loader, "fixtures/scaffold/LocalClasses.class");
    ClassFile& outer = prepared->classFile;
    ClassFile* inner = LocalClass(outer, "Inner");
    ClassFile* nested = LocalClass(outer, "Outer");
    ClassFile* adder = LocalClass(outer, "Adder");
    ClassFile* inLambda = LocalClass(outer, "InLambda");
    ASSERT_TRUE(inner != nullptr && nested != nullptr && adder != nullptr && inLambda != nullptr);
    // Only Outer's body creates Inner: declared right before Outer, which has a statement.
    EXPECT_EQ(inner->declarationSite, nullptr);
    EXPECT_EQ(inner->declaredBefore, nested);
    EXPECT_NE(nested->declarationSite, nullptr);
    EXPECT_NE(adder->declarationSite, nullptr);
    // Declared in the lambda body, where the lambda$ method's statement is.
    bool inLambdaBody = false;
    for (Method* method : outer.methods)
        if (method != nullptr && Utf8(outer.constantPool.GetConstantUtf8Text(method->nameIndex)).rfind("lambda$", 0) == 0)
            for (Instruction* statement : method->instructions)
                inLambdaBody = inLambdaBody || statement == inLambda->declarationSite;
    EXPECT_TRUE(inLambdaBody);

    std::string text = prepared->Write();
    EXPECT_NE(std::string::npos, text.find("class Adder")) << text;
    adder->declarationSite = nullptr;
    text = prepared->Write();
    EXPECT_EQ(std::string::npos, text.find("class Adder")) << text;
    EXPECT_NE(std::string::npos, text.find("new Adder()")) << text;
}
