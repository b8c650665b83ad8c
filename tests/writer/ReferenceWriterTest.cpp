// Referenced classes, the import block and the written form of class names.
#include "writer/ReferenceWriter.h"

#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace writer_testing;

namespace {

// Find searches from the end when its second argument is true, so "a/b/C" gives the package "a/b".
// A name without a slash leaves packageName empty: the unnamed package.
void Name(ClassFile& classFile, const wxString& name) {
    classFile.thisClassName = name;
    int slash = name.Find(wxT('/'), true);
    classFile.packageName = slash == wxNOT_FOUND ? wxString() : name.Left(slash);
}

std::string Imports(const ReferenceMap& map, const ClassFile& classFile) {
    return PrintWith([&](Printer& printer) { ReferenceWriter::WriteImports(printer, map, classFile); });
}

} // namespace

TEST(ReferenceWriter, ImportsClassesOutsideTheOwnPackageAndJavaLang) {
    ClassFile classFile;
    Name(classFile, wxT("a/b/C"));
    ReferenceMap map;
    // x/Y$Z is added before java/lang/reflect/Method but expected after it, so the block does not
    // follow the order of adding. java/lang/reflect is a package of its own: Method needs an
    // import where String does not.
    for (const wxChar* name : {wxT("a/b/C"), wxT("x/Y$Z"), wxT("a/b/D"), wxT("java/lang/String"),
                               wxT("java/lang/reflect/Method"), wxT("a/b/D")})
        map.Add(name);
    // A member class is imported through its top-level class, which its written form starts with.
    EXPECT_EQ("import java.lang.reflect.Method;\nimport x.Y;", Imports(map, classFile));
    // The names are looked up in the map the imports came from, since the two must agree: x/Y$Z
    // may be written Y.Z only because x.Y is imported.
    struct Case {
        const wxChar* name;
        const char* written;
    } cases[] = {
        {wxT("a/b/D"), "D"},
        {wxT("java/lang/String"), "String"},
        {wxT("java/lang/reflect/Method"), "Method"},
        {wxT("x/Y$Z"), "Y.Z"},
        {wxT("q/Unknown"), "q.Unknown"}, // not collected: qualified
        {wxT("Bare"), "Bare"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, Utf8(ReferenceWriter::GetWrittenClassName(map, classFile, c.name)))
            << Utf8(c.name);
}

TEST(ReferenceWriter, LeavesOutTheImportBlockWhenNothingIsImported) {
    ClassFile classFile;
    Name(classFile, wxT("a/C"));
    ReferenceMap map;
    map.Add(wxT("a/D"));
    map.Add(wxT("java/lang/Object"));
    EXPECT_EQ("", Imports(map, classFile));

    // The unnamed package imports nothing from itself; a named one imports bare names.
    ClassFile unnamed;
    Name(unnamed, wxT("C"));
    ReferenceMap bare;
    bare.Add(wxT("D"));
    EXPECT_EQ("", Imports(bare, unnamed));
    EXPECT_EQ("import D;", Imports(bare, classFile));
}

TEST(ReferenceWriter, QualifiesClassesWhoseSimpleNameIsTakenInTheUnit) {
    ClassFile classFile;
    Name(classFile, wxT("a/C"));
    struct Case {
        std::vector<const wxChar*> references;
        std::vector<const wxChar*> declared; // member classes of a/C
        const char* imports;
        std::vector<std::pair<const wxChar*, const char*>> written;
    } cases[] = {
        // Two imports of one simple name would not compile: neither is imported.
        {{wxT("q/A"), wxT("p/A")}, {}, "", {{wxT("p/A"), "p.A"}, {wxT("q/A"), "q.A"}}},
        // The own package's class keeps the simple name, also against java.lang.
        {{wxT("a/Object"), wxT("java/lang/Object"), wxT("q/Object$In")},
         {},
         "",
         {{wxT("a/Object"), "Object"},
          {wxT("java/lang/Object"), "java.lang.Object"},
          {wxT("q/Object$In"), "q.Object.In"}}},
        // The unit's own class name is never imported from elsewhere.
        {{wxT("q/C"), wxT("q/D")},
         {},
         "import q.D;",
         {{wxT("q/C"), "q.C"}, {wxT("a/C"), "C"}, {wxT("q/D"), "D"}}},
        // A member class named like a referenced class hides it.
        {{wxT("x/Builder"), wxT("x/Builder$Part"), wxT("x/Other")},
         {wxT("a/C$Builder")},
         "import x.Other;",
         {{wxT("x/Builder"), "x.Builder"},
          {wxT("x/Builder$Part"), "x.Builder.Part"},
          {wxT("a/C$Builder"), "C.Builder"}}},
    };
    for (const Case& c : cases) {
        ReferenceMap map;
        // The class itself is collected and declared in each case, so the name C is taken from the
        // start: q/C prints as q.C while a/C stays C.
        map.Add(wxT("a/C"));
        map.AddDeclaredClass(wxT("a/C"));
        for (const wxChar* name : c.references)
            map.Add(name);
        // A member class goes in both as a reference and as a declaration. Declaring a/C$Builder
        // takes the simple name Builder, so x/Builder loses its import and Part is written through
        // x.Builder.
        for (const wxChar* name : c.declared) {
            map.Add(name);
            map.AddDeclaredClass(name);
        }
        EXPECT_EQ(c.imports, Imports(map, classFile)) << Utf8(c.references[0]);
        for (const auto& w : c.written)
            EXPECT_EQ(w.second, Utf8(ReferenceWriter::GetWrittenClassName(map, classFile, w.first)))
                << Utf8(w.first);
    }
}

TEST(ReferenceWriter, AddsTheElementClassOfArrayNames) {
    ReferenceMap map;
    ReferenceWriter::AddClassName(map, wxT("[I"));
    ReferenceWriter::AddClassName(map, wxT("[[Ljava/util/List;"));
    ReferenceWriter::AddClassName(map, wxT("java/util/Map"));
    EXPECT_EQ(2u, map.GetCount());
    EXPECT_TRUE(map.Contains(wxT("java/util/List")));
    EXPECT_TRUE(map.Contains(wxT("java/util/Map")));
}

TEST(ReferenceWriter, WalksGenericSignaturesAndBounds) {
    ReferenceMap map;
    // Classes are collected from the bounds of T, a wildcard's bound (+La/N;), an array's element
    // type and the return type. TT; is a type variable and names no class; a/O is recorded under
    // its own name although .P follows its arguments.
    ReferenceWriter::WalkMethodSignature(
        map, wxT("<T:Ljava/lang/Object;:La/I<TT;>;>(Ljava/util/Map<TT;+La/N;>;[La/O<*>.P;)Lb/R;^Lc/E;"));
    for (const wxChar* name :
         {wxT("java/lang/Object"), wxT("a/I"), wxT("java/util/Map"), wxT("a/N"), wxT("a/O"), wxT("b/R")})
        EXPECT_TRUE(map.Contains(name)) << Utf8(name);
    // After the type parameters a "(" must follow, but here comes I. The message is the whole
    // signature, not just the rest where reading stopped.
    classfile_testing::ReadOutcome outcome =
        classfile_testing::Catch([&] { ReferenceWriter::WalkMethodSignature(map, wxT("<T:La/B;>I")); });
    EXPECT_EQ("<T:La/B;>I", outcome.message);
}
