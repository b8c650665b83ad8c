// Loading a class together with its member classes through a loader.
#include "classfile/ClassFileUtil.h"

#include "tests/classfile/ClassFileTestSupport.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace classfile_testing;
using testing_support::Utf8;

namespace {

// Checks which rows of an InnerClasses attribute make LoadClassFile load a member class, which
// flags that member ends up with, and what a missing, broken or endlessly nested member does to
// the whole load. ClassListing turns rows into class file bytes, which a MapLoader serves by entry
// path, or fails to serve for paths marked in failing. The loader also records requested paths in
// loads, so tests can tell a class that was never asked for from one that was dropped after
// reading. FixtureLoader keeps that record but serves compiled files from disk.
struct Row {
    const char* inner;
    uint16_t flags;
};

// A class whose InnerClasses attribute lists the given rows.
Bytes ClassListing(const std::string& name, std::initializer_list<Row> rows) {
    ClassBuilder b(name);
    ByteWriter body;
    body.U2(uint32_t(rows.size()));
    std::vector<uint16_t> classes;
    // The class entries go into the pool first, and their indexes are kept in row order for the
    // second loop to pick up again through i.
    for (const Row& row : rows)
        classes.push_back(b.Class(row.inner));
    size_t i = 0;
    // A row is four two-byte values: inner class, outer class, simple name and flags. The class
    // being built is given as the outer class of every row, even where the inner name belongs
    // elsewhere, and the simple name stays 0.
    for (const Row& row : rows)
        body.U2(classes[i++]).U2(b.thisClass).U2(0).U2(row.flags);
    b.AddClassAttribute(b.Utf8("InnerClasses"), body.bytes);
    return b.Build();
}

// Direct members only, in the order they were stored, so comparing against a list checks the order
// as well as the content.
std::vector<std::string> Names(const ClassFile& classFile) {
    std::vector<std::string> names;
    for (ClassFile* inner : classFile.innerClasses)
        names.push_back(Utf8(inner->thisClassName));
    return names;
}

// A loader over the compiled fixture directory of one variant.
class FixtureLoader : public MapLoader {
public:
    // Load joins root and entry path without adding a separator, so the root has to end in one.
    explicit FixtureLoader(const std::string& variant) : root(testing_support::FixturePath(variant, "")) {}
    wxInputStream* Load(const wxString& entryPath) override {
        // Recorded before the file is looked up, so a request for a missing file counts too.
        loads.push_back(Utf8(entryPath));
        wxString path = wxString::FromUTF8(root) + entryPath;
        if (!wxFileName::FileExists(path))
            return nullptr;
        return new wxFileInputStream(path);
    }
    std::string root;
};

} // namespace

TEST(LoadClassFile, LoadsMemberClassesRecursivelyAndSkipsOthers) {
    MapLoader loader;
    // Of the seven rows only the first two may yield members. The others name a class outside
    // a/b/C (Map$Entry, Other$X), carry the synthetic bit 0x1000 (0x1008), have no entry, or make
    // the loader fail.
    loader.entries["a/b/C.class"] = ClassListing("a/b/C", {{"a/b/C$D", 0x0009},
                                                           {"a/b/C$D$E", 0x0001},
                                                           {"java/util/Map$Entry", 0x0609},
                                                           {"a/b/C$Synth", 0x1008},
                                                           {"a/b/C$Missing", 0x0001},
                                                           {"a/b/C$Broken", 0x0001},
                                                           {"a/b/Other$X", 0x0001}});
    // The row for a/b/C points back at the enclosing class. Following it would go round in
    // circles, so the expected members of D leave it out.
    loader.entries["a/b/C$D.class"] = ClassListing("a/b/C$D", {{"a/b/C$D$E", 0x0002}, {"a/b/C", 0x0001}});
    loader.entries["a/b/C$D$E.class"] = ClassBuilder("a/b/C$D$E").Build();
    loader.entries["a/b/C$Synth.class"] = ClassBuilder("a/b/C$Synth").Build();
    loader.failing["a/b/C$Broken.class"] = true;

    ClassFile c;
    ASSERT_EQ(Catch([&] { ClassFileUtil::LoadClassFile(loader, wxS("a/b/C.class"), c); }).exception, "");
    EXPECT_EQ(Utf8(c.thisClassName), "a/b/C");
    // The missing member is left out like the broken one; the enclosing class still loads.
    EXPECT_EQ(Names(c), (std::vector<std::string>{"a/b/C$D", "a/b/C$D$E"}));
    ClassFile* d = c.innerClasses[0];
    EXPECT_EQ(d->accessFlags, 0x0009); // the row's flags replace the file's
    EXPECT_EQ(Names(*d), (std::vector<std::string>{"a/b/C$D$E"}));
    // D$E is listed twice, with 0x0001 by C and 0x0002 by D. Each listing produces its own object
    // with the flags of its own row, which is why its file is loaded two times.
    EXPECT_EQ(d->innerClasses[0]->accessFlags, 0x0002);
    EXPECT_EQ(c.innerClasses[1]->accessFlags, 0x0001);
    // This class has a readable entry, so a count of zero shows that the row alone ruled it out,
    // before the loader was asked.
    EXPECT_EQ(std::count(loader.loads.begin(), loader.loads.end(), "a/b/C$Synth.class"), 0);
    EXPECT_EQ(std::count(loader.loads.begin(), loader.loads.end(), "java/util/Map$Entry.class"), 0);
    EXPECT_EQ(std::count(loader.loads.begin(), loader.loads.end(), "a/b/C$D$E.class"), 2);
}

TEST(LoadClassFile, MissingTopLevelStaysEmptyAndBrokenMembersAreKeptAsReasons) {
    MapLoader loader;
    ClassFile empty;
    ASSERT_EQ(Catch([&] { ClassFileUtil::LoadClassFile(loader, wxS("x/Y.class"), empty); }).exception, "");
    EXPECT_TRUE(empty.thisClassName.empty());
    EXPECT_EQ(empty.constantPool.GetCount(), 0u);

    // A member class that is there but malformed costs that member only, and its name and
    // the reason are kept for the writer.
    loader.entries["x/Y.class"] = ClassListing("x/Y", {{"x/Y$Z", 0x0001}});
    // The magic number and half of the minor version: enough to be recognised as a class file, too
    // short to be read as one.
    loader.entries["x/Y$Z.class"] = Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0};
    ClassFile y;
    ReadOutcome outcome = Catch([&] { ClassFileUtil::LoadClassFile(loader, wxS("x/Y.class"), y); });
    EXPECT_EQ(outcome.exception, "");
    EXPECT_EQ(y.thisClassName, wxS("x/Y"));
    EXPECT_EQ(y.innerClasses.GetCount(), 0u);
    ASSERT_EQ(y.unreadMembers.GetCount(), 1u);
    EXPECT_TRUE(y.unreadMembers[0]->StartsWith(wxS("'x/Y$Z': "))) << y.unreadMembers[0]->utf8_str();

    // The top-level class's own loader failure reaches the caller.
    loader.failing["x/Y.class"] = true;
    ClassFile failed;
    EXPECT_EQ(Catch([&] { ClassFileUtil::LoadClassFile(loader, wxS("x/Y.class"), failed); }).exception,
              "LoaderException");
}

TEST(LoadClassFile, LoadsTheNestedFixtureClasses) {
    FixtureLoader loader("g");
    ClassFile nesting;
    ClassFileUtil::LoadClassFile(loader, wxS("fixtures/classfile/Nesting.class"), nesting);
    std::vector<std::string> names = Names(nesting);
    // Looked up one by one, so the fixture may hold further members and list them in any order.
    for (const char* expected : {"fixtures/classfile/Nesting$Nested", "fixtures/classfile/Nesting$Inner",
                                 "fixtures/classfile/Nesting$Color", "fixtures/classfile/Nesting$Shape",
                                 "fixtures/classfile/Nesting$1", "fixtures/classfile/Nesting$1Local"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    for (ClassFile* inner : nesting.innerClasses) {
        if (inner->thisClassName == wxS("fixtures/classfile/Nesting$Inner")) {
            EXPECT_EQ(Names(*inner), (std::vector<std::string>{"fixtures/classfile/Nesting$Inner$Deeper"}));
            EXPECT_EQ(inner->accessFlags, 0x0001); // public, as declared, not the file's 0x0021
        }
        if (inner->thisClassName == wxS("fixtures/classfile/Nesting$Color")) {
            // 0x4000 is the enum flag; masking leaves the other flags open.
            EXPECT_EQ(inner->accessFlags & 0x4000, 0x4000);
        }
    }
}

TEST(LoadClassFile, BoundsMemberClassesThatListEachOther) {
    // Each class lists every deeper one, so a naive load would read 2^depth files.
    MapLoader loader;
    std::vector<std::string> names = {"p/A"};
    // Thirty rounds give 31 names, from p/A down to one with thirty $B parts.
    for (int i = 0; i < 30; ++i)
        names.push_back(names.back() + "$B");
    for (size_t i = 0; i < names.size(); ++i) {
        ClassBuilder b(names[i]);
        ByteWriter body;
        // Class i lists the 30 - i classes below it, and the last lists none. With k classes
        // below, a naive load reads 1 + 1 + 2 + ... + 2^(k-1) = 2^k files, so p/A alone would need
        // 2^30.
        body.U2(uint32_t(names.size() - i - 1));
        std::vector<uint16_t> classes;
        for (size_t j = i + 1; j < names.size(); ++j)
            classes.push_back(b.Class(names[j]));
        for (uint16_t cls : classes)
            body.U2(cls).U2(0).U2(0).U2(1);
        b.AddClassAttribute(b.Utf8("InnerClasses"), body.bytes);
        loader.entries[names[i] + ".class"] = b.Build();
    }
    ClassFile a;
    ReadOutcome outcome = Catch([&] { ClassFileUtil::LoadClassFile(loader, wxS("p/A.class"), a); });
    // Unlike a broken member, which is only left out, running over the limit fails the load as a
    // whole.
    EXPECT_EQ(outcome.exception, "DeserializationException");
    EXPECT_EQ(outcome.message, "Too many member classes");
    // Room for the top-level file and ten thousand member loads.
    EXPECT_LE(loader.loads.size(), 10001u);
}
