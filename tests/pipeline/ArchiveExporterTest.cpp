// Exporting a whole archive: entry by entry, in steps, with the output replaced only once
// the export completed.
#include "pipeline/ArchiveExporter.h"

#include "loader/JarLoader.h"
#include "loader/LoaderTestSupport.h"
#include "loader/MemoryLoader.h"
#include "tests/writer/WriterTestSupport.h"

#include <wx/filefn.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>

using namespace writer_testing;
using testing_support::ReadFileBytes;

namespace {

// One entry for WriteZip to create. For a directory, data and stored have no effect, because
// WriteZip moves on to the next item before it looks at them.
struct ZipItem {
    std::string name;
    std::string data;
    bool directory = false;
    bool stored = false; ///< Kept uncompressed
};

// Loads a compiled class of the "g" fixture set as a string, the form in which ZipItem carries
// entry data. Building from the iterator range keeps NUL bytes, which class files are full of.
std::string FixtureBytes(const std::string& entry) {
    std::vector<uint8_t> bytes = ReadFileBytes(testing_support::FixturePath("g", entry));
    return std::string(bytes.begin(), bytes.end());
}

// Writes the items in vector order, and the tests depend on that order when they compare the
// exported names as a list. The zip stream is declared after the file stream it writes to, so it
// is destroyed first.
void WriteZip(const std::string& path, const std::vector<ZipItem>& items, const std::string& comment) {
    wxFFileOutputStream file(wxString::FromUTF8(path));
    wxZipOutputStream zip(file);
    for (const ZipItem& item : items) {
        wxString name = wxString::FromUTF8(item.name);
        if (item.directory) {
            zip.PutNextDirEntry(name);
            continue;
        }
        // PutNextEntry takes ownership of the entry, so nothing deletes it here. The method has to
        // be chosen before the entry is handed over.
        wxZipEntry* entry = new wxZipEntry(name);
        if (item.stored)
            entry->SetMethod(wxZIP_METHOD_STORE);
        zip.PutNextEntry(entry);
        zip.Write(item.data.data(), item.data.size());
    }
    // The archive comment is part of the record at the very end of a zip, which Close writes, so
    // it must be set before Close.
    zip.SetComment(wxString::FromUTF8(comment));
    zip.Close();
}

// One entry as read back. The data is decompressed, but method is what the archive records, so a
// test can tell a raw copy from a recompressed one.
struct ReadItem {
    std::string name;
    std::string data;
    int method;
};

// Lists the entries in archive order with their contents. A caller that has no use for the archive
// comment leaves the pointer null.
std::vector<ReadItem> ReadZip(const std::string& path, std::string* comment = nullptr) {
    wxFFileInputStream file(wxString::FromUTF8(path));
    wxZipInputStream zip(file);
    std::vector<ReadItem> items;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        // GetInternalName gives directory names without the trailing slash: "META-INF/" comes back
        // as "META-INF", which is the form the expected lists use.
        ReadItem item{Utf8(entry->GetInternalName()), "", entry->GetMethod()};
        char buffer[4096];
        // LastRead drops to 0 at the end of the entry. The 5000 byte text is larger than the
        // buffer and so needs more than one round.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            item.data.append(buffer, zip.LastRead());
        items.push_back(item);
    }
    // Read after the last entry, because a zip stores its comment at the end and a stream that
    // cannot seek knows it only then.
    if (comment != nullptr)
        *comment = Utf8(zip.GetComment());
    return items;
}

// Returns the file's raw bytes, so comparing two results compares whole archives, headers and
// entry order included, and not just the entry contents.
std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Gives the names in a directory, skipping those that start with a dot, "." and ".." among them. A
// directory that cannot be opened yields an empty list. The order is whatever readdir delivers, so
// callers compare the number of names and not their sequence.
std::vector<std::string> FilesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Each test gets its own temporary directory with an input archive of nine entries: a directory, a
// manifest, five classes and two resources. Two of the classes are members of Deep and are printed
// inside its source, so a complete export holds seven entries.
class ArchiveExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = testing_support::MakeTempDir();
        input = directory + "/in.jar";
        output = directory + "/out.src.zip";
        // The length is passed because the data starts with a NUL byte: without it the string
        // would end there and be empty. The 13 bytes are three binary ones, a space, "binary",
        // another space, CR and LF.
        resource = std::string("\x00\x01\xFF binary \r\n", 13);
        WriteZip(input,
                 {
                     {"META-INF/", "", true},
                     {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"},
                     {"fixtures/writer/Deep.class", FixtureBytes("fixtures/writer/Deep.class")},
                     {"fixtures/writer/Deep$Middle.class", FixtureBytes("fixtures/writer/Deep$Middle.class")},
                     {"fixtures/writer/Deep$Middle$Innermost.class",
                      FixtureBytes("fixtures/writer/Deep$Middle$Innermost.class")},
                     // Its outer class is not in the archive: it becomes a source of its own.
                     {"fixtures/writer/Declarations$Member.class",
                      FixtureBytes("fixtures/writer/Declarations$Member.class")},
                     {"bad/Bad.class", "\xCA\xFE\xBA\xBE truncated"},
                     {"res/data.bin", resource, false, true},
                     {"res/text.txt", std::string(5000, 'x')},
                 },
                 "archive comment");
    }
    void TearDown() override {
        // rmdir removes only an empty directory, so the files go first. Subdirectories are not
        // handled; a test that creates one must remove it itself.
        for (const std::string& name : FilesIn(directory))
            std::remove((directory + "/" + name).c_str());
        rmdir(directory.c_str());
    }

    /// Runs a whole export; returns the number of steps that took entries.
    int Export(uint32_t threads) {
        // The loader reads the same archive that is being exported.
        // ReadsTheArchiveItselfWhenTheLoaderGivenIsNotThatArchives covers the other case.
        JarLoader loader(wxString::FromUTF8(input));
        ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
        exporter.SetThreads(threads);
        exporter.Open();
        int steps = 0;
        // Step takes at most the given number of entries and returns false once there are none
        // left, so that last call is not counted. Finish follows only after it.
        while (exporter.Step(4))
            ++steps;
        exporter.Finish();
        // Progress counts input entries, so the two member classes of Deep are among the nine. The
        // class count is 3, for Deep, Declarations$Member and Bad, the classes that get a source
        // of their own. Bad is the one failure.
        EXPECT_EQ(9u, exporter.GetDone());
        EXPECT_EQ(9u, exporter.GetTotal());
        EXPECT_EQ(3u, exporter.GetClassCount());
        EXPECT_EQ(1u, exporter.GetFailedCount());
        return steps;
    }

    std::string directory, input, output, resource;
};

} // namespace

TEST_F(ArchiveExporterTest, WritesSourcesForTopLevelClassesAndCopiesEverythingElse) {
    EXPECT_EQ(3, Export(1)); // 4 + 4 + 1 entries, then a step that finds none
    std::string comment;
    std::vector<ReadItem> items = ReadZip(output, &comment);
    std::vector<std::string> names;
    for (const ReadItem& item : items)
        names.push_back(item.name);
    // Nine entries become seven, since Deep$Middle and Deep$Middle$Innermost have no file of their
    // own. The others keep their input order, and the class that fails still gets a .java entry.
    EXPECT_EQ((std::vector<std::string>{"META-INF", "META-INF/MANIFEST.MF", "fixtures/writer/Deep.java",
                                        "fixtures/writer/Declarations$Member.java", "bad/Bad.java",
                                        "res/data.bin", "res/text.txt"}),
              names);
    EXPECT_EQ("archive comment", comment);
    EXPECT_EQ("Manifest-Version: 1.0\r\n\r\n", items[1].data);
    EXPECT_EQ(DecompileFixture("g", "fixtures/writer/Deep.class", true), items[2].data);
    EXPECT_NE(std::string::npos, items[2].data.find("class Innermost")) << items[2].data;
    EXPECT_NE(std::string::npos, items[3].data.find("public class Member")) << items[3].data;
    // The class raised before anything was printed: its file says why.
    EXPECT_EQ(0u, items[4].data.find("// ERROR // Can not decompile 'bad/Bad.class': ")) << items[4].data;
    EXPECT_EQ('\n', items[4].data.back());
    EXPECT_EQ(resource, items[5].data);
    EXPECT_EQ(wxZIP_METHOD_STORE, items[5].method); // copied raw, not recompressed
    EXPECT_EQ(std::string(5000, 'x'), items[6].data);
}

// The second export replaces the first output, so the text of the first is kept in memory. Equal
// bytes mean that neither the order nor the contents of the entries depend on which thread
// finishes first.
TEST_F(ArchiveExporterTest, WritesTheSameArchiveOnAnyNumberOfThreads) {
    Export(1);
    std::string single = ReadText(output);
    Export(4);
    EXPECT_EQ(single, ReadText(output));
}

TEST_F(ArchiveExporterTest, ReadsTheArchiveItselfWhenTheLoaderGivenIsNotThatArchives) {
    Export(1);
    std::string single = ReadText(output);
    // Nothing is put into this loader, so output equal to that of the first export shows that the
    // classes were read from the input path.
    MemoryLoader loader;
    ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
    exporter.SetThreads(3);
    exporter.Open();
    while (exporter.Step(4)) {
    }
    exporter.Finish();
    EXPECT_EQ(single, ReadText(output));
}

// Goes through the ways an export can end: cancelled, destroyed without Finish, and completed.
// Only the last may change the existing file, and none may leave a temporary file behind.
TEST_F(ArchiveExporterTest, ReplacesAnEarlierOutputOnlyWhenTheExportCompletes) {
    { std::ofstream(output) << "earlier"; }
    JarLoader loader(wxString::FromUTF8(input));
    {
        ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
        exporter.Open();
        // Four of the nine entries are taken, so the export is under way but incomplete when it is
        // cancelled.
        exporter.Step(4);
        EXPECT_EQ("earlier", ReadText(output));
        exporter.Cancel();
    }
    EXPECT_EQ("earlier", ReadText(output));
    // Only the sizes are compared, since readdir gives no fixed order. The two names say which
    // files are expected to remain.
    EXPECT_EQ((std::vector<std::string>{"in.jar", "out.src.zip"}).size(), FilesIn(directory).size())
        << "the temporary file is gone";
    {
        // Dropped half way without Finish: the same.
        ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
        exporter.Open();
        exporter.Step(4);
    }
    EXPECT_EQ("earlier", ReadText(output));
    EXPECT_EQ(2u, FilesIn(directory).size());
    // The same directory still allows a complete export after the two abandoned ones, and this
    // time the earlier text gives way to an archive of seven entries.
    Export(1);
    EXPECT_EQ(7u, ReadZip(output).size());
    EXPECT_EQ(2u, FilesIn(directory).size());
}

TEST_F(ArchiveExporterTest, ReportsInputsAndOutputsItCannotUse) {
    JarLoader loader(wxString::FromUTF8(input));
    struct Case {
        std::string input;
        std::string output;
        const char* exception;
    } cases[] = {
        {input, input, "IOException"},                              // would destroy its own input
        {input, directory + "/missing/out.src.zip", "IOException"}, // cannot be created
        {directory + "/absent.jar", output, "LoaderException"},     // no input
    };
    for (const Case& c : cases) {
        // Constructing the exporter must not raise; the checks for unusable paths are expected
        // from Open, the only call inside Catch. The loader is valid in every case, so only the
        // paths differ.
        ArchiveExporter exporter(loader, wxString::FromUTF8(c.input), wxString::FromUTF8(c.output));
        EXPECT_EQ(c.exception, classfile_testing::Catch([&] { exporter.Open(); }).exception) << c.output;
    }
    // Just in.jar is left: none of the refused exports created an output or a temporary file.
    EXPECT_EQ(1u, FilesIn(directory).size());
    EXPECT_EQ(9u, ReadZip(input).size()) << "the input is untouched";
}

TEST_F(ArchiveExporterTest, OutputGetsTheUmaskModeOrKeepsTheModeOfTheFileItReplaces) {
    struct stat status;
    // A new file asks for 0666 and the umask clears bits from that: 0666 without 027 is 0640. The
    // umask belongs to the whole process, so it is put back before the first assertion that could
    // leave the test.
    mode_t previous = umask(027);
    Export(1);
    umask(previous);
    ASSERT_EQ(0, stat(output.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777u) << "a new file under umask 027";

    // 0604 is neither the 0640 from above nor the 0644 that the common umask 022 gives, so finding
    // it after the export shows that it was taken over from the replaced file.
    ASSERT_EQ(0, chmod(output.c_str(), 0604));
    Export(1);
    ASSERT_EQ(0, stat(output.c_str(), &status));
    EXPECT_EQ(0604u, status.st_mode & 07777u) << "the replaced file's mode";
}

namespace {

std::string Bytes(const classfile_testing::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Makes an entry for loader_test::BuildZip, a different type from the ZipItem above. The other
// fields keep their defaults, so a test can then set a wrong checksum or an odd compression
// method, which WriteZip has no way to express.
loader_test::ZipItem RawItem(const std::string& name, const std::string& data) {
    loader_test::ZipItem item;
    item.name = name;
    item.data = data;
    return item;
}

// What one export wrote, together with what the exporter reported about it, copied out so that it
// outlives the exporter and the files.
struct Exported {
    std::vector<ReadItem> items;
    std::vector<std::string> problems;
    uint32_t leftOut;
    uint32_t failed;
};

// Exports an archive built from raw items. Both files are removed before returning, so a test can
// call this again in the same directory, for instance with another number of threads.
Exported ExportRaw(const std::string& directory, const std::vector<loader_test::ZipItem>& items, uint32_t threads) {
    std::string input = directory + "/raw.jar", output = directory + "/raw.src.zip";
    loader_test::WriteFile(input, loader_test::BuildZip(items));
    JarLoader loader(wxString::FromUTF8(input));
    ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
    exporter.SetThreads(threads);
    exporter.Open();
    while (exporter.Step(3)) {
    }
    exporter.Finish();
    // The output is read back only after Finish, because until then the finished archive is not at
    // its final path.
    Exported result{ReadZip(output), {}, exporter.GetLeftOutCount(), exporter.GetFailedCount()};
    for (const wxString& problem : exporter.GetProblems())
        result.problems.push_back(Utf8(problem));
    std::remove(input.c_str());
    std::remove(output.c_str());
    return result;
}

std::vector<std::string> Names(const std::vector<ReadItem>& items) {
    std::vector<std::string> names;
    for (const ReadItem& item : items)
        names.push_back(item.name);
    return names;
}

// Compares only the start of each message, so the tests do not fix the wording that follows it.
bool HasProblem(const Exported& exported, const std::string& start) {
    for (const std::string& problem : exported.problems)
        if (problem.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(ArchiveExporterTest, WritesTheSameArchiveWhateverTheThreadsAndTheBufferBound) {
    Export(1);
    std::string single = ReadText(output);
    for (uint32_t threads : {2u, 8u}) {
        // Two bounds, 1 byte and 64 MiB, with two thread counts give four exports. Steps of 2
        // entries replace the 4 used for the reference, so the output may not depend on the step
        // size either.
        for (size_t limit : {size_t(1), size_t(64) << 20}) {
            JarLoader loader(wxString::FromUTF8(input));
            ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
            exporter.SetThreads(threads);
            exporter.SetBufferLimit(limit); // 1 byte: every finished class waits for the writer
            exporter.Open();
            while (exporter.Step(2)) {
            }
            exporter.Finish();
            EXPECT_EQ(single, ReadText(output)) << threads << " threads, limit " << limit;
        }
    }
}

TEST_F(ArchiveExporterTest, LeavesOutOrRenamesWhatCannotBeWrittenSafelyAndReportsIt) {
    loader_test::ZipItem wrongCrc = RawItem("res/crc.txt", "checked");
    wrongCrc.wrongCrc = true;
    loader_test::ZipItem unknown = RawItem("res/method.txt", "data");
    unknown.method = 14;
    std::string deep = FixtureBytes("fixtures/writer/Deep.class");
    std::string member = FixtureBytes("fixtures/writer/Declarations$Member.class");
    std::vector<loader_test::ZipItem> items = {
        RawItem("ok.txt", "fine"),
        RawItem("../../evil.txt", "evil"),
        RawItem("../../Evil.class", deep),
        RawItem("/etc/x", "absolute"),
        RawItem("a\\b.txt", "backslash"),
        RawItem("C:/win.txt", "drive"),
        RawItem("ctl\x01.txt", "control"),
        RawItem("bad\xFF.txt", "not utf-8"),
        RawItem("dup.txt", "first"),
        RawItem("dup.txt", "second"),
        wrongCrc,
        unknown,
        RawItem("fixtures/writer/Deep.class", deep),
        // Another class under the same name: both sources are kept.
        RawItem("fixtures/writer/Deep.class", member),
    };
    // Of the 14 items, six are written and eight left out: two names with "..", the backslash, the
    // drive, the control character, the second dup.txt, the wrong checksum and the unknown method.
    // "/etc/x" is kept without its leading slash.
    for (uint32_t threads : {1u, 4u}) {
        Exported exported = ExportRaw(directory, items, threads);
        EXPECT_EQ((std::vector<std::string>{"ok.txt", "etc/x", "bad\xEF\xBF\xBD.txt", "dup.txt",
                                            "fixtures/writer/Deep.java", "fixtures/writer/Deep.2.java"}),
                  Names(exported.items));
        // For a repeated resource the first entry wins. A repeated class is treated differently:
        // the second source is kept under a numbered name.
        EXPECT_EQ("first", exported.items[3].data);
        EXPECT_NE(std::string::npos, exported.items[4].data.find("public class Deep")) << exported.items[4].data;
        EXPECT_NE(std::string::npos, exported.items[5].data.find("class Member")) << exported.items[5].data;
        EXPECT_EQ(8u, exported.leftOut);
        EXPECT_EQ(0u, exported.failed);
        for (const char* start :
             {"'../../evil.txt' left out: the name is not safe", "'../../Evil.class' left out: the name is not safe",
              "'a\\\\b.txt' left out", "'C:/win.txt' left out", "'ctl\\x01.txt' left out",
              "'bad\\uFFFD.txt': the name is not valid UTF-8", "'dup.txt' left out: an entry of that name",
              "'res/crc.txt' left out: CRC mismatch", "'res/method.txt' left out: unknown compression method 14",
              "'fixtures/writer/Deep.class': a second class of that name, written as 'fixtures/writer/Deep.2.java'"})
            EXPECT_TRUE(HasProblem(exported, start)) << start;
    }
}

TEST_F(ArchiveExporterTest, EveryClassEndsUpInExactlyOneSource) {
    using classfile_testing::ClassBuilder;
    std::string deep = FixtureBytes("fixtures/writer/Deep.class");
    std::string middle = FixtureBytes("fixtures/writer/Deep$Middle.class");
    std::string innermost = FixtureBytes("fixtures/writer/Deep$Middle$Innermost.class");
    // Outer does not list Outer$Loose as a member: the loose class gets a source of its own.
    std::string outer = Bytes(ClassBuilder("p/Outer").Build());
    std::string loose = Bytes(ClassBuilder("p/Outer$Loose").Build());
    // javac's empty access-tag class is synthetic: it has no Java form of its own.
    ClassBuilder tagBuilder("p/Outer$1");
    // 0x1020 combines the class file flags ACC_SYNTHETIC (0x1000) and ACC_SUPER (0x0020). The
    // first is what marks the class as made by the compiler.
    tagBuilder.accessFlags = 0x1020;
    std::string tag = Bytes(tagBuilder.Build());
    Exported exported = ExportRaw(
        directory,
        {RawItem("fixtures/writer/Deep.class", deep), RawItem("fixtures/writer/Deep$Middle.class", middle),
         RawItem("fixtures/writer/Deep$Middle$Innermost.class", innermost), RawItem("p/Outer$Loose.class", loose),
         RawItem("p/Outer.class", outer), RawItem("p/Outer$1.class", tag),
         // A release-specific copy: exported under its own folder, its members taken from
         // the base when the folder has none.
         RawItem("META-INF/versions/11/fixtures/writer/Deep.class", deep)},
        3);
    // Seven classes give four sources. Outer$Loose stands before Outer in the input but its source
    // comes last, whereas Declarations$Member in the other archive, with no outer class present,
    // keeps its place. Outer$1 gets no source at all.
    EXPECT_EQ((std::vector<std::string>{"fixtures/writer/Deep.java", "p/Outer.java",
                                        "META-INF/versions/11/fixtures/writer/Deep.java", "p/Outer$Loose.java"}),
              Names(exported.items));
    EXPECT_EQ(DecompileFixture("g", "fixtures/writer/Deep.class", true), exported.items[0].data);
    // The folder for release 11 holds only Deep, so equal text shows that Middle and Innermost
    // were found among the base entries.
    EXPECT_EQ(exported.items[0].data, exported.items[2].data);
    EXPECT_NE(std::string::npos, exported.items[3].data.find("Loose")) << exported.items[3].data;
    // Together with the check before it, this proves that the loose class is neither lost nor
    // printed twice.
    EXPECT_EQ(std::string::npos, exported.items[1].data.find("Loose")) << exported.items[1].data;
}
