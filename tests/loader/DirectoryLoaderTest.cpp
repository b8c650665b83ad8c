// The directory loader over temporary directory trees.
#include "loader/DirectoryLoader.h"
#include "loader/LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace loader_test;
using testing_support::Utf8;

namespace {

// A tree: <root>/a/b/C.class, C$1.class, C$In$Deep.class, <root>/D.class, <root>/D$X.class,
// <root>/Plain.txt, hidden files and directories, and a file beside the root.
struct Tree {
    // Declared first because members are initialised in declaration order and the two paths below
    // are built from it.
    ScopedTempDir temp;
    std::string parent = temp.path;
    std::string root = parent + "/root";
    Tree() {
        // mkdir creates one level only, so each parent stands before its children in the list.
        for (const char* dir : {"/root", "/root/a", "/root/a/b", "/root/.hidden", "/root/a/.git"})
            mkdir((parent + dir).c_str(), 0700);
        // Each file holds its own path relative to the parent as its text, so the content that
        // comes back tells which file answered a lookup.
        for (const char* file :
             {"/root/a/b/C.class", "/root/a/b/C$1.class", "/root/a/b/C$In$Deep.class", "/root/D.class",
              "/root/D$X.class", "/root/Plain.txt", "/root/.hidden/H.class", "/root/a/.git/G.class",
              "/root/a/.Dot.class", "/Outside.class"})
            WriteFile(parent + file, std::string(file));
    }
};

std::string LoadText(DirectoryLoader& loader, const char* entry) {
    return ReadAll(loader.Load(entry));
}

// Gives the message of the failure, or "loaded" on success. The stream is deleted at once because
// only the outcome matters here.
std::string LoadFailure(DirectoryLoader& loader, const char* entry) {
    try {
        delete loader.Load(entry);
    } catch (LoaderException* e) {
        // The exception is thrown as a pointer, so the handler owns it; the message is copied into
        // the result before the owner deletes it.
        std::unique_ptr<LoaderException> owned(e);
        return Utf8(e->GetMessage());
    }
    return "loaded";
}

} // namespace

TEST(DirectoryLoader, LocationIsAbsoluteWithATrailingSeparator) {
    Tree tree;
    DirectoryLoader loader(wxString::FromUTF8(tree.root));
    EXPECT_EQ(Utf8(loader.GetLocation()), tree.root + "/");
    EXPECT_EQ(loader.GetType(), Loader::kDirectory);
    // A separator already present is not doubled.
    DirectoryLoader again(wxString::FromUTF8(tree.root + "/"));
    EXPECT_EQ(Utf8(again.GetLocation()), tree.root + "/");

    // The working directory belongs to the whole process, so it is saved here and put back before
    // the test ends; later tests build paths from it.
    std::string cwd = wxGetCwd().utf8_string();
    ASSERT_EQ(chdir(tree.parent.c_str()), 0);
    DirectoryLoader relative("root");
    EXPECT_EQ(Utf8(relative.GetLocation()), tree.root + "/");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(DirectoryLoader, FindsEntriesByPathOrBySimpleNameAndNothingOutside) {
    Tree tree;
    DirectoryLoader loader(wxString::FromUTF8(tree.root));
    // A lookup tries the full path and then the simple name directly under the root. "x/y/D.class"
    // is thus answered by D.class, while "C.class" fails because its only copy lies in a/b and
    // subdirectories are not searched.
    struct Case {
        const char* entry;
        bool found;
        const char* content; // the file that answers, relative to the parent
    };
    const Case cases[] = {
        {"a/b/C.class", true, "/root/a/b/C.class"},
        {"D.class", true, "/root/D.class"},
        // A class whose package does not match its place: found by its simple name.
        {"x/y/D.class", true, "/root/D.class"},
        {"Plain.txt", true, "/root/Plain.txt"},
        {"a/b/Missing.class", false, nullptr},
        {"C.class", false, nullptr},
        {"a/b", false, nullptr}, // a directory is no entry
        {"../Outside.class", false, nullptr},
        {"a/../../Outside.class", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"x/..", false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader.CanLoad(c.entry), c.found) << c.entry;
        // The second question may be answered from what the loader remembers; hits and misses must
        // both stay as they were.
        EXPECT_EQ(loader.CanLoad(c.entry), c.found) << c.entry << " (cached)";
        if (c.found)
            EXPECT_EQ(LoadText(loader, c.entry), c.content) << c.entry;
        else
            EXPECT_NE(LoadFailure(loader, c.entry), "loaded") << c.entry;
    }
}

TEST(DirectoryLoader, NotFoundNamesTheCandidateTriedLast) {
    Tree tree;
    DirectoryLoader loader(wxString::FromUTF8(tree.root));
    std::string location = tree.root + "/";
    EXPECT_EQ(LoadFailure(loader, "Q.class"), "'" + location + "Q.class' not found.");
    // Two candidates are tried, p/q/Q.class and then Q.class under the root, and the message names
    // the second.
    EXPECT_EQ(LoadFailure(loader, "p/q/Q.class"), "'" + location + "Q.class' not found.");
    // A hostile path is never tried as it stands.
    EXPECT_EQ(LoadFailure(loader, "../Outside.class"), "'" + location + "Outside.class' not found.");
}

TEST(DirectoryLoader, ClassNamesAreTheTopLevelClassesOfTheVisibleTree) {
    Tree tree;
    DirectoryLoader loader(wxString::FromUTF8(tree.root));
    // Both questions come before the collection on purpose: they leave answers with the loader
    // that could show up in the list.
    loader.CanLoad("a/b/Missing.class"); // asked about and not found: no class name
    loader.CanLoad("x/y/D.class");       // found by simple name under its own name
    wxArrayString names;
    names.Add("kept");
    loader.CollectClassNames(names);
    std::vector<std::string> v;
    for (const wxString& s : names)
        v.push_back(Utf8(s));
    // The names are appended after the existing element, first the one learned by lookup, then
    // those of the scan. D.class appears twice because it answers to two names. Names with a '$',
    // hidden files, everything in hidden directories and the text file are absent.
    EXPECT_EQ(v, (std::vector<std::string>{"kept", "x/y/D.class", "a/b/C.class", "D.class"}));
}

TEST(DirectoryLoader, ScanEndsOnADirectoryLinkCycle) {
    Tree tree;
    // The link leads from root/a back to root, so a scan that followed it without a check would
    // descend forever.
    ASSERT_EQ(symlink((tree.root).c_str(), (tree.root + "/a/loop").c_str()), 0);
    DirectoryLoader loader(wxString::FromUTF8(tree.root));
    wxArrayString names;
    loader.CollectClassNames(names);
    // These are a/b/C.class and D.class; nothing is listed a second time through the link.
    EXPECT_EQ(names.size(), 2u);
    // unlink removes the link itself and leaves the directory it points to alone.
    unlink((tree.root + "/a/loop").c_str());
}
