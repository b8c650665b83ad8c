// The loader manager: finding and creating loaders, and asking all of them.
#include "loader/LoaderManager.h"
#include "loader/JarLoader.h"
#include "loader/LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <memory>
#include <sys/stat.h>

using namespace loader_test;
using testing_support::FixtureJar;
using testing_support::Utf8;

namespace {

// Each test writes small archives or folders to a temporary directory, hands their paths to a
// LoaderManager and checks which loaders come back, in what order and how many there are. Items
// made here become jars through BuildZip and WriteFile, so the manager opens real files. The
// manager keeps its loaders between calls, so every test starts with a new one, and the expected
// counts and order follow from the calls made before.
ZipItem Item(const std::string& name, const std::string& data) {
    ZipItem item;
    item.name = name;
    item.data = data;
    return item;
}

} // namespace

// A location that yields no loader must leave the count unchanged, and asking again for a known
// one must return the same pointer without adding a second loader.
TEST(LoaderManager, CreatesEachLoaderOnceAndOnlyForArchivesAndDirectories) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    WriteFile(dir + "/notes.txt", std::string("text"));
    // The text starts with a local header signature but has no end record, so it looks like an
    // archive and fails only when it is opened.
    WriteFile(dir + "/broken.jar", std::string("PK\x03\x04 not really"));
    mkdir((dir + "/folder.jar").c_str(), 0700);
    LoaderManager manager;
    WarningCapture capture;

    // The memory loader exists from the start and is not counted: the first archive below brings
    // the count to 1, not 2.
    EXPECT_EQ(manager.GetLoader("memory"), &manager.GetMemoryLoader());
    struct Case {
        std::string location;
        int type; // -1: no loader
    };
    // The order matters. The fixture jar is the first location to succeed, and the check of
    // GetLoaderAt(0) further down relies on that.
    const Case cases[] = {
        {dir + "/notes.txt", -1},  {dir + "/absent.jar", -1}, {dir + "/absent", -1},
        {dir + "/broken.jar", -1}, {FixtureJar("g"), 1},      {dir, 0},
        {dir + "/folder.jar", 0}, // a directory, whatever its name
    };
    uint32_t created = 0;
    for (const Case& c : cases) {
        Loader* loader = manager.GetLoader(wxString::FromUTF8(c.location));
        if (c.type < 0) {
            EXPECT_EQ(loader, nullptr) << c.location;
            EXPECT_EQ(manager.GetLoaderCount(), created) << c.location;
            continue;
        }
        ASSERT_NE(loader, nullptr) << c.location;
        EXPECT_EQ(loader->GetType(), c.type) << c.location;
        // The macro evaluates its argument once, so the increment is done once per created loader:
        // 1 for the jar, 2 for the directory, 3 for folder.jar.
        EXPECT_EQ(manager.GetLoaderCount(), ++created) << c.location;
        EXPECT_EQ(manager.GetLoader(wxString::FromUTF8(c.location)), loader) << c.location;
        // The loader's own location leads back to it.
        EXPECT_EQ(manager.GetLoader(loader->GetLocation()), loader) << c.location;
        EXPECT_EQ(manager.GetLoaderCount(), created) << c.location;
    }
    // A trailing separator must not make the same directory count as a second location.
    EXPECT_EQ(manager.GetLoader(wxString::FromUTF8(dir + "/")), manager.GetLoader(wxString::FromUTF8(dir)));
    EXPECT_EQ(manager.GetLoaderCount(), created);
    EXPECT_EQ(manager.GetLoaderAt(0)->GetType(), 1);
    // Plain text and absent paths are refused silently; only the damaged archive is worth a
    // warning.
    ASSERT_EQ(capture.warnings.size(), 1u);
    EXPECT_NE(capture.warnings[0].find("broken.jar"), std::string::npos);

    try {
        // The count itself is the first index past the end, here 3 for loaders 0 to 2.
        manager.GetLoaderAt(created);
        ADD_FAILURE() << "no exception";
    } catch (OutOfBoundException* e) {
        // Exceptions are thrown as pointers, so the handler takes ownership to free them.
        std::unique_ptr<OutOfBoundException> owned(e);
        EXPECT_EQ(Utf8(e->GetMessage()), "Index out of bounds");
    }
}

// Both jars hold p/Same.class with different bytes. The jar opened last must come first in the
// search result, yet the collected names show the class a single time.
TEST(LoaderManager, AsksTheNewestLoaderFirstAndListsEachClassOnce) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    WriteFile(dir + "/one.jar", BuildZip({Item("p/Same.class", "one"), Item("p/One.class", "1")}));
    WriteFile(dir + "/two.jar", BuildZip({Item("p/Same.class", "two"), Item("p/Two.class", "2")}));
    LoaderManager manager;
    Loader* one = manager.GetLoader(wxString::FromUTF8(dir + "/one.jar"));
    Loader* two = manager.GetLoader(wxString::FromUTF8(dir + "/two.jar"));
    ASSERT_TRUE(one && two);
    // This paste gets the name clipboard-1.log, so the later search for that name would find it if
    // the memory loader were asked.
    manager.GetMemoryLoader().AddText("log");

    List<Loader*> found;
    found.Add(nullptr); // stale content is cleared
    manager.FindLoaders("p/Same.class", found);
    ASSERT_EQ(found.GetCount(), 2u);
    EXPECT_EQ(found[0], two);
    EXPECT_EQ(found[1], one);
    // The list still holds two loaders here; a count of 1 shows that each search replaces the
    // content.
    manager.FindLoaders("p/One.class", found);
    ASSERT_EQ(found.GetCount(), 1u);
    EXPECT_EQ(found[0], one);
    manager.FindLoaders("clipboard-1.log", found); // the memory loader is not asked
    EXPECT_EQ(found.GetCount(), 0u);

    EXPECT_TRUE(manager.AnyCanLoad("p/Two.class"));
    EXPECT_FALSE(manager.AnyCanLoad("p/Three.class"));

    wxArrayString names;
    names.Add("stale");
    manager.CollectClassNames(names);
    std::vector<std::string> v;
    for (const wxString& s : names)
        v.push_back(Utf8(s));
    // The comparison is exact, so it also checks that the stale name is gone and that the names
    // come sorted.
    EXPECT_EQ(v, (std::vector<std::string>{"p/One.class", "p/Same.class", "p/Two.class"}));
}

TEST(LoaderManager, ListsNamedMemberClassesOfArchivesAndDirectoriesOnce) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    // Member classes by name; anonymous, local and orphaned ones and odd '$' names are left out.
    WriteFile(dir + "/one.jar",
              BuildZip({Item("p/A.class", "a"), Item("p/A$B.class", "b"), Item("p/A$B$C.class", "c"),
                        Item("p/A$1.class", "1"), Item("p/A$1Local.class", "l"), Item("p/A$B$2.class", "2"),
                        Item("p/Gone$X.class", "x"), Item("p/A$.class", "d"), Item("p/$A.class", "e"),
                        Item("p/A$$B.class", "f"), Item("p/A$B.txt", "t")}));
    ScopedTempDir classes;
    // WriteFile does not create directories, so the package folder has to exist first.
    wxFileName::Mkdir(wxString::FromUTF8(classes.path + "/p"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A$B is in the jar as well and must be listed once; A$2 is anonymous and D has no outer
    // class, so only D$E is new.
    for (const char* name : {"A.class", "A$B.class", "A$2.class", "D.class", "D$E.class"})
        WriteFile(classes.path + "/p/" + name, "x");
    LoaderManager manager;
    ASSERT_NE(manager.GetLoader(wxString::FromUTF8(dir + "/one.jar")), nullptr);
    ASSERT_NE(manager.GetLoader(wxString::FromUTF8(classes.path + "/")), nullptr);
    wxArrayString names;
    manager.CollectNestedClassNames(names);
    std::vector<std::string> v;
    for (const wxString& s : names)
        v.push_back(Utf8(s));
    // '$' sorts before '.', which puts A$B$C ahead of A$B.class.
    EXPECT_EQ(v, (std::vector<std::string>{"p/A$B$C.class", "p/A$B.class", "p/D$E.class"}));
}
