// The runtime-image loader over the installed JDK's image, images made by jlink with and
// without compression, and broken images written by the test.
#include "loader/JdkImageLoader.h"
#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "loader/LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace loader_test;
using testing_support::Utf8;

namespace {

/// The entry's bytes; empty when the loader gives no stream.
std::string Bytes(wxInputStream* stream) { return stream == nullptr ? std::string() : ReadAll(stream); }

/// The installed JDK's image, or empty when the machine has none.
std::string PlatformImage() { return Utf8(JdkImageLoader::FindPlatformImage()); }

/// An image of java.base made by the installed JDK's jlink with the given compression
/// level, once per level; empty when jlink or the JDK's jmods are missing.
std::string JlinkImage(int level) {
    static ScopedTempDir dir;
    std::string image = dir.path + "/jre" + std::to_string(level);
    std::string modules = image + "/lib/modules";
    if (wxFileName::FileExists(wxString::FromUTF8(modules)))
        return modules;
    wxFileName home(wxString::FromUTF8(PlatformImage()));
    home.RemoveLastDir();
    std::string jdk = Utf8(home.GetPath());
    std::string command = "'" + jdk + "/bin/jlink' --module-path '" + jdk + "/jmods' --add-modules java.base --compress=" +
                          std::to_string(level) + " --output '" + image + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return std::string();
    return modules;
}

} // namespace

TEST(JdkImageLoader, ReadsThePlatformClassesOfTheInstalledJdk) {
    std::string path = PlatformImage();
    if (path.empty())
        GTEST_SKIP() << "no JDK runtime image on this machine";
    JdkImageLoader loader(wxString::FromUTF8(path));
    EXPECT_TRUE(loader.CanLoad(wxS("java/lang/String.class")));
    EXPECT_TRUE(loader.CanLoad(wxS("java/util/HashMap$Node.class")));
    EXPECT_FALSE(loader.CanLoad(wxS("java.base/java/lang/String.class")));
    EXPECT_EQ(Utf8(loader.GetModule(wxS("java/lang/String.class"))), "java.base");
    EXPECT_EQ(Utf8(loader.GetModule(wxS("java/sql/Connection.class"))), "java.sql");

    std::string bytes = Bytes(loader.Load(wxS("java/lang/Object.class")));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), "\xCA\xFE\xBA\xBE");

    ClassFile classFile;
    ClassFileUtil::LoadClassFile(loader, wxS("java/util/ArrayList.class"), classFile);
    EXPECT_EQ(Utf8(classFile.thisClassName), "java/util/ArrayList");

    wxArrayString names;
    loader.CollectClassNames(names);
    EXPECT_GT(names.size(), 5000u);
    EXPECT_NE(names.Index(wxS("java/lang/String.class")), wxNOT_FOUND);
    EXPECT_EQ(names.Index(wxS("java/util/HashMap$Node.class")), wxNOT_FOUND);
    EXPECT_EQ(names.Index(wxS("module-info.class")), wxNOT_FOUND);
    EXPECT_EQ(loader.Load(wxS("java/lang/NoSuchClass.class")), nullptr);
}

TEST(JdkImageLoader, ZlibCompressedImagesGiveTheSameBytesAndOtherCompressorsNone) {
    std::string platform = PlatformImage();
    std::string zipped = platform.empty() ? std::string() : JlinkImage(2);
    if (zipped.empty())
        GTEST_SKIP() << "no jlink with jmods on this machine";
    JdkImageLoader plain(wxString::FromUTF8(platform));
    JdkImageLoader compressed(wxString::FromUTF8(zipped));
    for (const char* name : {"java/lang/Object.class", "java/util/HashMap.class", "java/lang/Thread$State.class"}) {
        std::string expected = Bytes(plain.Load(wxString::FromUTF8(name)));
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_EQ(Bytes(compressed.Load(wxString::FromUTF8(name))), expected) << name;
    }

    // String sharing rewrites the constant pool; it is not undone, and the entry reads as
    // missing rather than as wrong bytes.
    std::string shared = JlinkImage(1);
    ASSERT_FALSE(shared.empty());
    JdkImageLoader sharing(wxString::FromUTF8(shared));
    EXPECT_TRUE(sharing.CanLoad(wxS("java/util/HashMap.class")));
    EXPECT_EQ(sharing.Load(wxS("java/util/HashMap.class")), nullptr);
}

TEST(JdkImageLoader, BrokenImagesFailWithALoaderException) {
    auto word = [](std::vector<uint8_t>& bytes, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    // A header of one entry whose offset points past the location attributes.
    auto image = [&](uint32_t magic, uint32_t version, uint32_t tableLength, uint32_t locations, uint32_t strings) {
        std::vector<uint8_t> bytes;
        for (uint32_t value : {magic, version, 0u, tableLength, tableLength, locations, strings})
            word(bytes, value);
        for (uint32_t i = 0; i < tableLength; ++i)
            word(bytes, 0);
        for (uint32_t i = 0; i < tableLength; ++i)
            word(bytes, 1000);
        bytes.resize(bytes.size() + locations + strings);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty file", {}},
        {"not an image", std::vector<uint8_t>(64, 0x41)},
        {"truncated header", {0xDA, 0xDA, 0xFE, 0xCA, 0, 0}},
        {"unknown version", image(0xCAFEDADA, 2u << 16, 1, 8, 8)},
        {"index beyond the file", [&] {
             std::vector<uint8_t> bytes = image(0xCAFEDADA, 1u << 16, 1, 8, 8);
             bytes[20] = 0xFF; // locations size far beyond the file
             bytes[23] = 0x7F;
             return bytes;
         }()},
        {"location offset outside the table", image(0xCAFEDADA, 1u << 16, 1, 8, 8)},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.path + "/modules";
        WriteFile(path, c.bytes);
        try {
            JdkImageLoader loader(wxString::FromUTF8(path));
            ADD_FAILURE() << c.what << ": no exception";
        } catch (LoaderException* exception) {
            std::unique_ptr<LoaderException> owned(exception);
            EXPECT_FALSE(exception->GetMessage().empty()) << c.what;
        }
    }
}
