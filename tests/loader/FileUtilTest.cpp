// The checks of input files and the root and entry of a lone class file.
#include "loader/FileUtil.h"
#include "loader/LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <wx/filename.h>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace loader_test;
using testing_support::FixturePath;
using testing_support::ReadFileBytes;
using testing_support::Utf8;

// Tests how input files are classified by suffix, checked on disk, normalised to absolute paths
// and, for a lone class file, split into a root directory and an entry name. The disk checks run
// on small files in a temporary directory and are judged by the return value and the exact
// warnings. For the split, ClassHeader, Utf8Entry and ClassEntry assemble class files byte by
// byte, so that a single field can be damaged. Errors there are thrown as pointers, and FailureOf
// turns them into text that a table can compare.
TEST(FileUtil, KindComesFromTheLowerCasedSuffix) {
    // The kinds are 1 for class, 2 for jar, 3 for log and 0 for the rest. Only the last suffix
    // counts, so "a.jar.txt" gives 0, and so does "class", which has no dot.
    const std::pair<const char*, int> cases[] = {
        {"/x/A.class", 1}, {"/x/A.CLASS", 1}, {"a.jar", 2}, {"B.Jar", 2}, {"t.log", 3},
        {"T.LOG", 3},      {"A.clazz", 0},    {"class", 0}, {"", 0},      {"a.jar.txt", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUtil::GetFileKind(c.first), c.second) << c.first;
}

TEST(FileUtil, ChecksReportTheFirstFailingStep) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    const std::string magicClass("\xCA\xFE\xBA\xBE", 4);
    const std::string magicZip("PK\x03\x04", 4);
    WriteFile(dir + "/A.CLASS", magicClass + "rest");
    // Four bytes are the smallest class file that passes, as only the magic is looked at;
    // Three.class is one byte short of it.
    WriteFile(dir + "/Four.class", magicClass);
    WriteFile(dir + "/Three.class", std::string("\xCA\xFE\xBA", 3));
    WriteFile(dir + "/Bad.class", std::string("\xCA\xFE\xBA\xBF", 4));
    WriteFile(dir + "/A.clazz", magicClass);
    WriteFile(dir + "/a.jar", magicZip + "...");
    WriteFile(dir + "/empty.jar", std::string());
    WriteFile(dir + "/text.jar", std::string("hello"));
    WriteFile(dir + "/empty.log", std::string());
    WriteFile(dir + "/locked.log", std::string("x"));
    WriteFile(dir + "/locked.class", magicClass);
    // The permissions are taken away only after writing. Both locked files have acceptable
    // content, so reading is the only step at which they can fail.
    chmod((dir + "/locked.log").c_str(), 0);
    chmod((dir + "/locked.class").c_str(), 0);
    mkdir((dir + "/folder.jar").c_str(), 0700);
    // The superuser can read files of mode 0. The probe finds that out, and the two locked cases
    // then expect success without a warning.
    bool rootCanReadAnything = access((dir + "/locked.log").c_str(), R_OK) == 0;

    struct Case {
        std::string file;
        bool ok;
        std::string warning; // "" when nothing is logged
    };
    // The steps run in the order suffix, existence, readability, size, magic, and the first
    // failure ends the check with one warning. A directory counts as not existing. Logs have no
    // size or magic step, so an empty one passes. A file of unknown kind is refused without a
    // warning, since no check applies to it.
    const std::vector<Case> cases = {
        {"A.CLASS", true, ""},
        {"Four.class", true, ""},
        {"Three.class", false, "FileUtil::CheckClassFile('%s'): Invalid size."},
        {"Bad.class", false, "FileUtil::CheckClassFile('%s'): Invalid magic number."},
        {"Missing.class", false, "FileUtil::CheckClassFile('%s'): File not exists."},
        {"A.clazz", false, ""},
        {"a.jar", true, ""},
        {"empty.jar", false, "FileUtil::CheckJarFile('%s'): Invalid size."},
        {"text.jar", false, "FileUtil::CheckJarFile('%s'): Invalid magic number."},
        {"folder.jar", false, "FileUtil::CheckJarFile('%s'): File not exists."},
        {"empty.log", true, ""},
        {"missing.log", false, "FileUtil::CheckLogFile('%s'): File not exists."},
        {"locked.log", rootCanReadAnything,
         rootCanReadAnything ? "" : "FileUtil::CheckLogFile('%s'): Can not read file."},
        {"locked.class", rootCanReadAnything,
         rootCanReadAnything ? "" : "FileUtil::CheckClassFile('%s'): Can not read file."},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.file;
        // Created anew for each case, so the warnings compared below belong to this file alone.
        WarningCapture capture;
        EXPECT_EQ(FileUtil::CheckFile(wxString::FromUTF8(path)), c.ok) << c.file;
        std::vector<std::string> expected;
        if (!c.warning.empty())
            expected.push_back(
                Utf8(wxString::Format(wxString::FromUTF8(c.warning), wxString::FromUTF8(path))));
        EXPECT_EQ(capture.warnings, expected) << c.file;
    }
}

TEST(FileUtil, EachCheckRejectsTheOtherSuffixes) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    WriteFile(dir + "/x.log", std::string("log"));
    WarningCapture capture;
    wxString path = wxString::FromUTF8(dir + "/x.log");
    // Called directly, a check reports a wrong suffix even though the file exists. The successful
    // log check adds no warning, which leaves two in call order.
    EXPECT_FALSE(FileUtil::CheckClassFile(path));
    EXPECT_FALSE(FileUtil::CheckJarFile(path));
    EXPECT_TRUE(FileUtil::CheckLogFile(path));
    EXPECT_EQ(capture.warnings,
              (std::vector<std::string>{"FileUtil::CheckClassFile('" + dir + "/x.log'): Invalid suffix.",
                                        "FileUtil::CheckJarFile('" + dir + "/x.log'): Invalid suffix."}));
}

TEST(FileUtil, NormalizeMakesAbsoluteAndCollapsesDots) {
    std::string cwd = wxGetCwd().utf8_string();
    EXPECT_EQ(Utf8(FileUtil::NormalizePath("/a/b/../c/./D.class")), "/a/c/D.class");
    // Dots are collapsed in the text alone: there need be no directory x for "x/../y/Z.jar" to
    // become y/Z.jar under the working directory.
    EXPECT_EQ(Utf8(FileUtil::NormalizePath("x/../y/Z.jar")), cwd + "/y/Z.jar");
    EXPECT_EQ(Utf8(FileUtil::NormalizePath("Z.log")), cwd + "/Z.log");
    // An empty path stays empty and does not turn into the working directory.
    EXPECT_EQ(Utf8(FileUtil::NormalizePath("")), "");
}

namespace {

// A class file header: magic, version, a pool given as bytes, access flags, this-class.
std::string ClassHeader(uint16_t poolCount, const std::string& pool, uint16_t thisClass) {
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end.
    std::string s("\xCA\xFE\xBA\xBE\x00\x00\x00\x34", 8);
    // Class files are big-endian, so the high byte goes first. The count is one more than the
    // number of slots used, since slot 0 is reserved: two entries need a count of 3.
    s += char(poolCount >> 8);
    s += char(poolCount);
    s += pool;
    s += std::string("\x00\x21", 2);
    s += char(thisClass >> 8);
    s += char(thisClass);
    // Nothing follows the this-class index. A header alone is enough for these tests, so the
    // reader must not ask for more.
    return s;
}

// Tag 1, a two-byte length and the text: "p/Q" becomes 01 00 03 70 2F 51.
std::string Utf8Entry(const std::string& text) {
    return std::string("\x01", 1) + char(text.size() >> 8) + char(text.size()) + text;
}

// Tag 7 and the slot of the name: index 1 becomes 07 00 01.
std::string ClassEntry(uint16_t nameIndex) {
    return std::string("\x07", 1) + char(nameIndex >> 8) + char(nameIndex);
}

std::string RootAndEntry(const std::string& path, std::string& entry) {
    wxString root, entryText;
    FileUtil::GetClassFileRootAndEntry(wxString::FromUTF8(path), root, entryText);
    entry = Utf8(entryText);
    return Utf8(root);
}

// The specific handlers stand before the one for Exception, which would otherwise take their
// exceptions as well. Each handler owns the pointer it catches. For an IOException only the kind
// is reported, so the tests do not depend on its message.
std::string FailureOf(const std::string& path) {
    try {
        wxString root, entry;
        FileUtil::GetClassFileRootAndEntry(wxString::FromUTF8(path), root, entry);
    } catch (DeserializationException* e) {
        std::unique_ptr<Exception> owned(e);
        return "Deserialization: " + Utf8(e->GetMessage());
    } catch (OutOfBoundException* e) {
        std::unique_ptr<Exception> owned(e);
        return "OutOfBound: " + Utf8(e->GetMessage());
    } catch (IOException* e) {
        std::unique_ptr<Exception> owned(e);
        return "IO";
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        return "Other: " + Utf8(e->GetMessage());
    }
    return "none";
}

} // namespace

TEST(FileUtil, RootAndEntryFollowTheClassName) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::vector<uint8_t> simple = ReadFileBytes(FixturePath("g", "fixtures/Simple.class"));
    // /src must exist before /src/fixtures can be made.
    for (const char* sub : {"/src", "/src/fixtures", "/tmp", "/xfixtures"})
        mkdir((dir + sub).c_str(), 0700);
    WriteFile(dir + "/src/fixtures/Simple.class", simple);
    WriteFile(dir + "/tmp/Simple.class", simple);
    WriteFile(dir + "/xfixtures/Simple.class", simple);
    struct Case {
        std::string path;
        std::string root;
    };
    // The class calls itself fixtures/Simple, so the entry is the same in all three places. Where
    // the path ends in that entry, the root is what precedes it, dir/src/. Elsewhere the root is
    // the file's own directory. The path under xfixtures ends in the same letters, but an 'x' and
    // not a separator comes before them.
    const Case cases[] = {
        {dir + "/src/fixtures/Simple.class", dir + "/src/"},
        {dir + "/tmp/Simple.class", dir + "/tmp/"},
        // The class name's ending must begin a path component.
        {dir + "/xfixtures/Simple.class", dir + "/xfixtures/"},
    };
    for (const Case& c : cases) {
        std::string entry;
        EXPECT_EQ(RootAndEntry(c.path, entry), c.root) << c.path;
        EXPECT_EQ(entry, "fixtures/Simple.class") << c.path;
    }
    std::string cwd = wxGetCwd().utf8_string();
    // A bare file name has no directory part, so the root becomes "./". The change of directory
    // affects the whole process and is undone below.
    ASSERT_EQ(chdir((dir + "/tmp").c_str()), 0);
    std::string entry;
    EXPECT_EQ(RootAndEntry("Simple.class", entry), "./");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

TEST(FileUtil, RootAndEntryOfADamagedClassFileRaise) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    // Slot 1 holds the text "p/Q", slot 2 the class that names it, and this-class points to slot
    // 2. That makes 8 + 2 + 6 + 3 + 2 + 2 = 23 bytes.
    const std::string good = ClassHeader(3, Utf8Entry("p/Q") + ClassEntry(1), 2);
    struct Case {
        const char* label;
        std::string bytes;
        std::string failure;
    };
    // Each row changes one thing in the good file. Cutting at 6 ends inside the version; cutting
    // at 13 ends after the first entry's tag and length, before its text. With a count of 3 the
    // valid slots are 0 to 2, so a this-class of 3 is out of bounds, while 0 and 1 are in range
    // but hold no class. A wrong name index, even 9, is reported as an invalid pool.
    const std::vector<Case> cases = {
        {"good", good, "none"},
        {"bad magic", std::string("\xCA\xFE\xBA\xBF", 4) + good.substr(4),
         "Deserialization: Invalid magic number."},
        {"truncated header", good.substr(0, 6), "IO"},
        {"truncated pool", good.substr(0, 13), "IO"},
        {"no this-class", good.substr(0, good.size() - 2), "IO"},
        {"this outside pool", ClassHeader(3, Utf8Entry("p/Q") + ClassEntry(1), 3),
         "OutOfBound: Index out of bounds"},
        {"this names UTF-8", ClassHeader(3, Utf8Entry("p/Q") + ClassEntry(1), 1),
         "Deserialization: Invalid contant pool."},
        {"this is slot 0", ClassHeader(3, Utf8Entry("p/Q") + ClassEntry(1), 0),
         "Deserialization: Invalid contant pool."},
        {"name outside pool", ClassHeader(3, Utf8Entry("p/Q") + ClassEntry(9), 2),
         "Deserialization: Invalid contant pool."},
        {"name is a class", ClassHeader(3, Utf8Entry("p/Q") + ClassEntry(2), 2),
         "Deserialization: Invalid contant pool."},
        {"empty name", ClassHeader(3, Utf8Entry("") + ClassEntry(1), 2),
         "Deserialization: Invalid contant pool."},
        {"bad tag", ClassHeader(3, std::string("\x02\x00\x00", 3), 2),
         "Deserialization: ClassFileUtil::DeserializeConstants: Invalid constant pool entry."},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/Q.class";
        WriteFile(path, c.bytes);
        EXPECT_EQ(FailureOf(path), c.failure) << c.label;
    }
    // Searching backwards from position 0 tests for a prefix. A missing file raises another kind
    // of exception than a truncated one, and the rest of its message is left open.
    EXPECT_EQ(FailureOf(dir + "/Missing.class").rfind("Other: ", 0), 0u);
}
