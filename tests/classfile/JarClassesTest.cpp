// Every class of real-world archives reads through the archive loader, and every top-level
// class loads with its member classes.
#include "classfile/ClassFileUtil.h"

#include "loader/JarLoader.h"
#include "tests/classfile/ClassFileTestSupport.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

using namespace classfile_testing;
using testing_support::Utf8;

namespace {

// Parses classes from installed jar archives in two rounds over one loader: first the class files
// one by one, each checked against its own entry path, then the names from CollectClassNames with
// their member classes attached. The test parameter names the jar, and a jar that is not installed
// skips its case. Lower bounds on the counts keep an empty or nearly empty listing from passing as
// success.
class JarClasses : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(JarClasses, EveryClassLoadsWithItsMemberClasses) {
    wxString jar = wxS("/usr/share/java/") + wxString::FromUTF8(GetParam());
    if (!wxFileName::FileExists(jar))
        GTEST_SKIP() << Utf8(jar) << " is not installed";
    JarLoader loader(jar);

    // Every class file on its own, member classes included.
    wxArrayString files = loader.GetFiles();
    size_t classFiles = 0;
    for (const wxString& name : files) {
        if (!name.EndsWith(wxS(".class")) || name.Contains(wxS("module-info")) ||
            name.StartsWith(wxS("META-INF/")))
            continue;
        // Counted after the filter, so the bound below applies to files that were really parsed.
        ++classFiles;
        wxInputStream* stream = loader.Load(name);
        ASSERT_NE(stream, nullptr) << Utf8(name);
        ClassFile classFile;
        ReadOutcome outcome = Catch([&] { ClassFileUtil::ReadClassFile(stream, classFile); });
        ASSERT_EQ(outcome.exception, "") << Utf8(name) << ": " << outcome.message;
        // Multi-release and module descriptors live under other paths than their names.
        if (!name.StartsWith(wxS("META-INF/"))) {
            // The name inside the class file uses slashes like the entry path, so a/b/C plus
            // ".class" must equal the entry it was read from.
            EXPECT_EQ(Utf8(classFile.thisClassName + wxS(".class")), Utf8(name));
        }
    }
    ASSERT_GT(classFiles, 100u);

    // Every top-level class with its member classes, the way a page opens it.
    wxArrayString topLevel;
    loader.CollectClassNames(topLevel);
    size_t members = 0;
    for (const wxString& name : topLevel) {
        ClassFile loaded;
        ReadOutcome outcome = Catch([&] { ClassFileUtil::LoadClassFile(loader, name, loaded); });
        ASSERT_EQ(outcome.exception, "") << Utf8(name) << ": " << outcome.message;
        // A class that is not found loads without an exception and leaves the name empty, so the
        // missing exception alone proves nothing.
        ASSERT_FALSE(loaded.thisClassName.empty()) << Utf8(name);
        // Only the first level is added; members of members sit in their own innerClasses lists.
        members += loaded.innerClasses.GetCount();
    }
    std::cout << GetParam() << ": " << classFiles << " class files, " << topLevel.size()
              << " top-level classes, " << members << " direct member classes\n";
    EXPECT_GT(topLevel.size(), 10u);
    EXPECT_GT(members, 10u);
}

INSTANTIATE_TEST_SUITE_P(UsrShareJava, JarClasses,
                         testing::Values("guava.jar", "commons-lang3.jar", "commons-io.jar"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // googletest rejects dots and dashes in parameter names, so
                             // "commons-lang3.jar" becomes "commons_lang3".
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });
