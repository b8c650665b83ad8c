// Name, constant and usage searches over the class files of a real archive and directory.
#include "search/ClassCatalog.h"

#include "search/SearchPattern.h"
#include "search/SearchTestSupport.h"
#include "support/TestSupport.h"

#include <wx/filename.h>

#include <fstream>
#include <gtest/gtest.h>

using search_testing::Rows;
using search_testing::SourceLine;
using testing_support::FixtureJar;
using testing_support::FixturePath;

namespace {

// Runs name, constant and usage searches against a catalog of compiled fixture classes and
// compares the complete result sets. The archive's catalog is built on the first call here and
// shared by the tests that only query it, while the directory test builds its own from copied
// files. Results are turned into "class#member@line" strings by Rows, and the expected line
// numbers are looked up in the fixture sources through At. Since whole sets are compared, a
// surplus result fails a test just as a missing one does.
const ClassCatalog& FixtureCatalog() {
    // A function-local static is initialised once, on first use. The catalog is never deleted, so
    // it stays valid for every test in the process and must not be changed by any of them.
    static ClassCatalog* catalog = [] {
        ClassCatalog* built = new ClassCatalog;
        wxArrayString locations;
        locations.Add(wxString::FromUTF8(FixtureJar("g")));
        built->Build(locations, 4);
        return built;
    }();
    return *catalog;
}

std::string At(const char* file, const char* snippet) {
    return "@" + std::to_string(SourceLine(file, snippet));
}

TEST(ClassCatalog, ReadsEveryClassOfAnArchiveWithItsMemberClasses) {
    const ClassCatalog& catalog = FixtureCatalog();
    EXPECT_EQ(catalog.GetFailedCount(), 0u);
    // FindClass takes the internal name, with slashes and a dollar sign, whereas the result rows
    // show the same class as search.Drawing.Pen.
    const ClassSummary* pen = catalog.FindClass("search/Drawing$Pen");
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->entry, "search/Drawing$Pen.class");
    EXPECT_EQ(catalog.TopLevelEntry(*pen), "search/Drawing.class");
    wxArrayString locations, entries;
    // The two arrays are filled side by side. A member class is reached through the entry of its
    // outermost class, so Pen must not have an entry of its own here.
    catalog.CollectTopLevelClasses(locations, entries);
    EXPECT_NE(entries.Index("search/Drawing.class"), wxNOT_FOUND);
    EXPECT_EQ(entries.Index("search/Drawing$Pen.class"), wxNOT_FOUND);
}

TEST(ClassCatalog, SearchesTypeMethodAndFieldNamesByScope) {
    struct NameCase {
        const char* text;
        unsigned scopes;
        bool wholeWord;
        std::set<std::string> rows;
    };
    const NameCase cases[] = {
        {"Pen", ClassCatalog::kTypes, true, {"search.Drawing.Pen#@0"}},
        {"stroke",
         ClassCatalog::kMethods,
         false,
         {"search.Drawing.Pen#stroke(Drawing)" + At("Drawing.java", "strokeWidth = drawing")}},
        {"stroke", ClassCatalog::kFields, false, {"search.Drawing.Pen#strokeWidth@0"}},
        {"stroke",
         ClassCatalog::kMethods | ClassCatalog::kFields,
         true,
         {"search.Drawing.Pen#stroke(Drawing)" + At("Drawing.java", "strokeWidth = drawing")}},
        {"greeting",
         ClassCatalog::kTypes | ClassCatalog::kMethods,
         false,
         {"search.Named#greeting()" + At("Named.java", "return \"hello")}},
    };
    for (const NameCase& c : cases) {
        // The search is case-sensitive and plain throughout, so a case varies only in text,
        // whole-word matching and scopes. The scopes are bit flags and can be combined with |.
        SearchPattern pattern(c.text, true, c.wholeWord, false);
        PtrList<SearchResult> results;
        FixtureCatalog().SearchNames(pattern, c.scopes, results);
        EXPECT_EQ(Rows(results), c.rows) << c.text << " scopes " << c.scopes;
    }
}

TEST(ClassCatalog, FindsStringConstantsWhereTheCodeLoadsThem) {
    // The last argument makes this a regular expression, so a single search looks for both words,
    // and the second argument makes it ignore case.
    SearchPattern pattern("needle|geometry", false, false, true);
    PtrList<SearchResult> results;
    FixtureCatalog().SearchConstants(pattern, results);
    // The compile-time constant is found as the field's value, the other at its ldc.
    EXPECT_EQ(Rows(results), (std::set<std::string>{"search.Shape#KIND@0",
                                                    "search.Drawing#caption()" +
                                                        At("Drawing.java", "\"needle in the drawing\"")}));
    // Rows leaves out the result text, so it is checked separately: each result must show the
    // constant that matched.
    for (const SearchResult* result : results)
        EXPECT_TRUE(result->text.Contains("needle") || result->text.Contains("geometry"));
}

TEST(ClassCatalog, ResolvesReferencesThroughSuperClassesAndInterfaces) {
    const ClassCatalog& catalog = FixtureCatalog();
    struct ResolveCase {
        const char* owner;
        const char* name;
        const char* descriptor;
        bool isField;
        const char* declaring;
    };
    // The search starts at the named owner and goes up through superclasses and interfaces: Square
    // declares describe itself, inherits area from Shape, and Circle gets greeting from the
    // interface Named. The answer java/lang/Object also comes back for a member that none of the
    // classes declares, as "missing" shows, so it does not prove that Object has such a member.
    const ResolveCase cases[] = {
        {"search/Square", "area", "()I", false, "search/Shape"},
        {"search/Square", "describe", "()Ljava/lang/String;", false, "search/Square"},
        {"search/Circle", "greeting", "()Ljava/lang/String;", false, "search/Named"},
        {"search/Square", "label", "Ljava/lang/String;", true, "search/Shape"},
        {"search/Square", "hashCode", "()I", false, "java/lang/Object"},
        {"search/Drawing$Pen", "missing", "()V", false, "java/lang/Object"},
    };
    for (const ResolveCase& c : cases)
        EXPECT_EQ(catalog.ResolveDeclaringClass(c.owner, c.name, c.descriptor, c.isField), c.declaring)
            << c.owner << "." << c.name;
}

TEST(ClassCatalog, FindsUsagesMadeThroughASubclassOrAnInterface) {
    const ClassCatalog& catalog = FixtureCatalog();
    // The owner is the class that declares the member, not the one named at the call. An empty
    // name and descriptor ask for the usages of the class itself.
    struct UsageCase {
        const char* owner;
        const char* name;
        const char* descriptor;
        std::set<std::string> rows;
    };
    // Constructors appear in the rows under the simple name of their class, as in "Square()". Uses
    // of one member on the same line of the same method fall together in the set, so these cases
    // say nothing about how often a line uses it.
    const UsageCase cases[] = {
        // square.area() names Square, shape.area() names Shape: both are Shape's area.
        {"search/Shape",
         "area",
         "()I",
         {"search.Drawing#total()" + At("Drawing.java", "square.area()"),
          "search.Drawing#total()" + At("Drawing.java", "shape.area()")}},
        // Square overrides describe: its own super call is the only use of Shape's.
        {"search/Shape",
         "describe",
         "()Ljava/lang/String;",
         {"search.Square#describe()" + At("Square.java", "super.describe()")}},
        {"search/Named",
         "greeting",
         "()Ljava/lang/String;",
         {"search.Drawing#caption()" + At("Drawing.java", "circle.greeting()")}},
        {"search/Shape",
         "label",
         "Ljava/lang/String;",
         {"search.Shape#Shape()" + At("Shape.java", "label = \"plain shape\""),
          "search.Shape#describe()" + At("Shape.java", "return label"),
          "search.Drawing#caption()" + At("Drawing.java", "square.label")}},
        {"search/Drawing",
         "total",
         "()I",
         {"search.Drawing.Pen#stroke(Drawing)" + At("Drawing.java", "drawing.total()")}},
        // A class is used by its class constants and the members named through it.
        {"search/Square",
         "",
         "",
         {"search.Square#Square()" + At("Square.java", "sides = 4"),
          "search.Drawing#Drawing()" + At("Drawing.java", "new Square()"),
          "search.Drawing#total()" + At("Drawing.java", "square.area()"),
          "search.Drawing#caption()" + At("Drawing.java", "square.label")}},
    };
    // A call is expected under its declaring class even when the code names a subclass. The call
    // square.area() therefore counts for Shape's area and, in the last case, also as a use of the
    // class Square.
    for (const UsageCase& c : cases) {
        PtrList<SearchResult> results;
        catalog.FindUsages(c.owner, c.name, c.descriptor, results);
        EXPECT_EQ(Rows(results), c.rows) << c.owner << "." << c.name;
    }
}

// Four files go into the directory: two real classes, one cut header and one empty file. The two
// bad ones must be counted as failed without keeping the good ones out of the catalog.
TEST(ClassCatalog, ReadsADirectoryAndCountsTheClassFilesItCannotRead) {
    std::string root = testing_support::MakeTempDir();
    std::string package = root + "/search";
    ASSERT_TRUE(wxFileName::Mkdir(package, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Shape has to be copied along with Square, because the superclass lookup at the end can only
    // succeed if both are in the catalog.
    for (const char* name : {"Shape", "Square"}) {
        std::vector<uint8_t> bytes =
            testing_support::ReadFileBytes(FixturePath("g", std::string("search/") + name + ".class"));
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before Build reads the directory.
        std::ofstream(package + "/" + name + ".class", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A header with a pool count that runs past the end, and an empty file.
    std::ofstream(package + "/Cut.class", std::ios::binary).write("\xCA\xFE\xBA\xBE\0\0\0\x34\xFF\xFF", 10);
    // Opening the stream for output creates the file, and closing it with nothing written leaves
    // it at zero length.
    std::ofstream(package + "/Empty.class", std::ios::binary);
    ClassCatalog catalog;
    wxArrayString locations;
    locations.Add(wxString::FromUTF8(root) + wxFileName::GetPathSeparator());
    catalog.Build(locations, 2);
    EXPECT_EQ(catalog.GetClassCount(), 2u);
    EXPECT_EQ(catalog.GetFailedCount(), 2u);
    // The inherited method is still resolved with unreadable files in the same package.
    EXPECT_EQ(catalog.ResolveDeclaringClass("search/Square", "area", "()I", false), "search/Shape");
    wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
