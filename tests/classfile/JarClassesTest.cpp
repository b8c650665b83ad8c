// Every class of real-world archives reads, and every top-level class loads with its
// member classes.
#include "classfile/ClassFileUtil.h"

#include "tests/classfile/ClassFileTestSupport.h"

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <gtest/gtest.h>

#include <memory>

using namespace classfile_testing;
using testing_support::Utf8;

namespace {

// The class entries of an archive, read with the toolkit's ZIP stream.
bool ReadClassEntries(const std::string& jar, std::map<std::string, Bytes>& entries) {
    wxFFileInputStream file(wxString::FromUTF8(jar));
    if (!file.IsOk())
        return false;
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry != nullptr) {
        std::string name = Utf8(entry->GetInternalName());
        if (entry->IsDir() || name.size() < 7 || name.compare(name.size() - 6, 6, ".class") != 0)
            continue;
        Bytes bytes;
        uint8_t buffer[65536];
        while (true) {
            zip.Read(buffer, sizeof buffer);
            size_t got = zip.LastRead();
            if (got == 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        entries[name] = std::move(bytes);
    }
    return true;
}

class JarClasses : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(JarClasses, EveryClassLoadsWithItsMemberClasses) {
    std::string jar = std::string("/usr/share/java/") + GetParam();
    MapLoader loader;
    if (!ReadClassEntries(jar, loader.entries))
        GTEST_SKIP() << jar << " is not installed";
    ASSERT_GT(loader.entries.size(), 50u);

    size_t topLevel = 0, members = 0;
    for (const auto& entry : loader.entries) {
        const std::string& name = entry.first;
        const Bytes& bytes = entry.second;
        ClassFile classFile;
        ReadOutcome outcome = Read(bytes, classFile);
        ASSERT_EQ(outcome.exception, "") << name << ": " << outcome.message;
        EXPECT_EQ(Utf8(classFile.thisClassName) + ".class", name);

        if (name.find('$') != std::string::npos || name.find("module-info") != std::string::npos)
            continue;
        ClassFile loaded;
        outcome = Catch([&] { ClassFileUtil::LoadClassFile(loader, wxString::FromUTF8(name), loaded); });
        ASSERT_EQ(outcome.exception, "") << name << ": " << outcome.message;
        ++topLevel;
        members += loaded.innerClasses.GetCount();
    }
    std::cout << GetParam() << ": " << loader.entries.size() << " class files, " << topLevel
              << " top-level classes, " << members << " direct member classes\n";
    EXPECT_GT(topLevel, 10u);
}

INSTANTIATE_TEST_SUITE_P(UsrShareJava, JarClasses,
                         testing::Values("guava.jar", "commons-lang3.jar", "commons-io.jar"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });
