// The class hierarchy over the installed JDK's image and class files written by the test,
// hostile chains included.
#include "classfile/ClassHierarchy.h"
#include "loader/DirectoryLoader.h"
#include "loader/JdkImageLoader.h"
#include "loader/LoaderTestSupport.h"
#include "support/ClassAssembler.h"
#include "support/TestSupport.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using loader_test::ScopedTempDir;
using testing_support::ClassAssembler;
using testing_support::Utf8;

namespace {

/// Writes dir/name.class declaring declaredName, a subclass of superName.
void WriteClass(const std::string& dir, const std::string& name, const std::string& superName,
                const std::string& declaredName = std::string()) {
    // The file's location comes from name and its content from declaredName, so the two can
    // differ: h/Liar.class is written with h/Somebody as the class it declares. An empty
    // declaredName means they agree.
    ClassAssembler assembler;
    uint16_t self = assembler.Class(declaredName.empty() ? name : declaredName);
    std::string path = dir + "/" + name + ".class";
    // path has at least the slash added after dir, so rfind finds one. For h/Loop1 the folder is
    // dir/h, which has to exist before the assembler writes. The wxPATH_MKDIR_FULL flag also lets
    // later calls pass when h is already there.
    std::string folder = path.substr(0, path.rfind('/'));
    wxFileName::Mkdir(wxString::FromUTF8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    assembler.Write(path, self, superName);
}

// Each test gets a fresh directory of small classes and one hierarchy that asks two loaders.
// Members are destroyed in reverse order, so hierarchy goes before the loaders whose raw pointers
// it was given, and the directory goes last. Keep that order when adding members.
class ClassHierarchyTest : public testing::Test {
protected:
    void SetUp() override {
        wxString image = JdkImageLoader::FindPlatformImage();
        // A skip in SetUp returns at once and the test body does not run, so the bodies may use
        // archive and platform without testing them for null.
        if (image.empty())
            GTEST_SKIP() << "no JDK runtime image on this machine";
        // Each of these two names the other as its superclass, so a walk up the chain that waits
        // for java/lang/Object would not end by itself.
        WriteClass(dir.path, "h/Loop1", "h/Loop2");
        WriteClass(dir.path, "h/Loop2", "h/Loop1");
        WriteClass(dir.path, "h/MyList", "java/util/ArrayList");
        WriteClass(dir.path, "h/Other", "java/util/LinkedList");
        WriteClass(dir.path, "h/Liar", "java/lang/Exception", "h/Somebody");
        archive.reset(new DirectoryLoader(wxString::FromUTF8(dir.path)));
        platform.reset(new JdkImageLoader(image));
        // Both loaders are needed to follow one chain: the header of h/MyList comes from the
        // archive, that of its superclass java/util/ArrayList from the JDK image.
        hierarchy.AddLoader(archive.get());
        hierarchy.AddLoader(platform.get());
    }

    ScopedTempDir dir;
    std::unique_ptr<DirectoryLoader> archive;
    std::unique_ptr<JdkImageLoader> platform;
    ClassHierarchy hierarchy;
};

} // namespace

TEST_F(ClassHierarchyTest, SubtypesFollowSuperclassesAndInterfacesAcrossLoaders) {
    // A class that cannot be found still counts as a subtype of java/lang/Object but of no other
    // type asked about. For h/Other the answer crosses loaders: its superclass LinkedList
    // implements Deque, while ArrayList, above h/MyList, does not.
    struct Case {
        const char* sub;
        const char* super;
        bool expected;
    } cases[] = {
        {"java/util/ArrayList", "java/util/List", true},
        {"java/util/ArrayList", "java/lang/Iterable", true}, // through List and Collection
        {"java/util/ArrayList", "java/util/AbstractCollection", true},
        {"java/util/ArrayList", "java/util/Map", false},
        {"h/MyList", "java/util/RandomAccess", true}, // a class of the archive extending the platform's
        {"h/MyList", "java/util/Deque", false},
        {"h/Other", "java/util/Deque", true},
        {"java/lang/Integer", "java/lang/Object", true},
        {"h/NoSuchClass", "java/lang/Object", true},
        {"h/NoSuchClass", "java/util/List", false},
        {"h/Loop1", "h/Loop2", true}, // a cycle ends instead of looping
        {"h/Loop1", "java/util/List", false},
        {"h/Liar", "java/lang/Throwable", false}, // a file declaring another class is not that class
    };
    for (const Case& c : cases)
        EXPECT_EQ(hierarchy.IsSubtype(wxString::FromUTF8(c.sub), wxString::FromUTF8(c.super)), c.expected)
            << c.sub << " <: " << c.super;
}

TEST_F(ClassHierarchyTest, CommonSuperclassIsTheNearestClassOnBothChains) {
    // In the h/MyList and h/Other row one chain runs through ArrayList and the other through
    // LinkedList and AbstractSequentialList, and they first meet at AbstractList. When one class
    // lies on the other's chain, that class itself is the answer, as with h/MyList and ArrayList.
    // An unknown class leaves java/lang/Object.
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"java/lang/Integer", "java/lang/Long", "java/lang/Number"},
        {"java/util/ArrayList", "java/util/LinkedList", "java/util/AbstractList"},
        {"h/MyList", "h/Other", "java/util/AbstractList"},
        {"h/MyList", "java/util/ArrayList", "java/util/ArrayList"},
        {"java/lang/String", "java/lang/Integer", "java/lang/Object"},
        {"java/lang/IllegalStateException", "java/lang/IllegalArgumentException", "java/lang/RuntimeException"},
        {"h/NoSuchClass", "java/lang/Integer", "java/lang/Object"},
        {"h/Loop1", "h/Loop2", "h/Loop2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(hierarchy.CommonSuperclass(wxString::FromUTF8(c.a), wxString::FromUTF8(c.b))), c.expected)
            << c.a << " and " << c.b;
}

TEST_F(ClassHierarchyTest, HeadersAreReadAndMissingNamesReported) {
    const ClassHierarchy::TypeInfo* list = hierarchy.Find(wxS("java/util/List"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsInterface());
    // An interface's class file names java/lang/Object as its superclass, so superName is filled
    // here too; the types it extends are in interfaces.
    EXPECT_EQ(Utf8(list->superName), "java/lang/Object");
    ASSERT_EQ(list->interfaces.size(), 1u);
    EXPECT_EQ(Utf8(list->interfaces[0]), "java/util/Collection");
    // A file exists at h/Liar.class, but it declares h/Somebody, so the lookup fails and the name
    // asked for is reported as missing.
    EXPECT_EQ(hierarchy.Find(wxS("h/Liar")), nullptr);
    EXPECT_EQ(hierarchy.Find(wxS("no/Such")), nullptr);
    wxArrayString missing = hierarchy.GetMissing();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(Utf8(missing[0]), "h/Liar");
    EXPECT_EQ(Utf8(missing[1]), "no/Such");
}

// Hierarchies made one after another hand their headers on: the second answers from what the
// first read (the file is gone by then), reports only the names it asked for itself, reads its
// own class afresh, and starts over when the loaders' view changes.
TEST_F(ClassHierarchyTest, SharedHeadersServeLaterHierarchiesOfTheSameView) {
    // Declared outside the blocks because it has to outlive each hierarchy that is given its
    // address.
    ClassHierarchy::Shared shared;
    {
        ClassHierarchy first;
        first.AddLoader(archive.get());
        // The last argument names the class whose header must not come from the shared ones.
        // h/Unrelated matches nothing looked up here, so both headers read below can be handed on.
        first.UseShared(&shared, wxS(""), wxS("h/Unrelated"));
        ASSERT_NE(first.Find(wxS("h/MyList")), nullptr);
        // This lookup puts the LinkedList version of h/Other among the shared headers. Without it
        // the fresh read further down would prove nothing.
        ASSERT_NE(first.Find(wxS("h/Other")), nullptr);
        EXPECT_EQ(first.Find(wxS("no/Such")), nullptr);
        EXPECT_EQ(first.GetMissing().size(), 1u);
    }
    ASSERT_TRUE(wxRemoveFile(wxString::FromUTF8(dir.path + "/h/MyList.class")));
    // The file now disagrees with the shared header: a stale answer would give
    // java/util/LinkedList, a fresh read gives java/lang/Exception.
    WriteClass(dir.path, "h/Other", "java/lang/Exception");
    {
        ClassHierarchy second;
        second.AddLoader(archive.get());
        second.UseShared(&shared, wxS(""), wxS("h/Other"));
        const ClassHierarchy::TypeInfo* list = second.Find(wxS("h/MyList"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Utf8(list->superName), "java/util/ArrayList");
        const ClassHierarchy::TypeInfo* own = second.Find(wxS("h/Other"));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(Utf8(own->superName), "java/lang/Exception");
        // The first hierarchy failed to find no/Such; that failure must not show up in the second
        // one's list.
        EXPECT_TRUE(second.GetMissing().IsEmpty());
    }
    {
        ClassHierarchy other;
        other.AddLoader(archive.get());
        // A different prefix makes this another view. The file of h/MyList is deleted by now, so
        // finding it would mean that a header had leaked over from the old view.
        other.UseShared(&shared, wxS("META-INF/versions/9/"), wxS("h/Unrelated"));
        EXPECT_EQ(other.Find(wxS("h/MyList")), nullptr);
        wxArrayString missing = other.GetMissing();
        ASSERT_EQ(missing.size(), 1u);
        EXPECT_EQ(Utf8(missing[0]), "h/MyList");
    }
}
