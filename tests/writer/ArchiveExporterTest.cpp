// Exporting a whole archive: entry by entry, in steps, with the output replaced only once
// the export completed.
#include "writer/ArchiveExporter.h"

#include "loader/JarLoader.h"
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

// One entry for WriteZip to create. A directory entry uses only its name.
struct ZipItem {
    std::string name;
    std::string data;
    bool directory = false;
    bool stored = false; ///< Kept uncompressed
};

std::string FixtureBytes(const std::string& entry) {
    std::vector<uint8_t> bytes = ReadFileBytes(testing_support::FixturePath("g", entry));
    return std::string(bytes.begin(), bytes.end());
}

void WriteZip(const std::string& path, const std::vector<ZipItem>& items, const std::string& comment) {
    wxFFileOutputStream file(wxString::FromUTF8(path));
    wxZipOutputStream zip(file);
    for (const ZipItem& item : items) {
        wxString name = wxString::FromUTF8(item.name);
        if (item.directory) {
            zip.PutNextDirEntry(name);
            continue;
        }
        // The zip stream takes ownership of the entry in PutNextEntry. The method has to be set
        // before that call, which starts the entry.
        wxZipEntry* entry = new wxZipEntry(name);
        if (item.stored)
            entry->SetMethod(wxZIP_METHOD_STORE);
        zip.PutNextEntry(entry);
        zip.Write(item.data.data(), item.data.size());
    }
    // The comment belongs to the end of the archive, which Close writes, so it must be set first.
    zip.SetComment(wxString::FromUTF8(comment));
    zip.Close();
}

struct ReadItem {
    std::string name;
    std::string data;
    int method;
};

std::vector<ReadItem> ReadZip(const std::string& path, std::string* comment = nullptr) {
    wxFFileInputStream file(wxString::FromUTF8(path));
    wxZipInputStream zip(file);
    std::vector<ReadItem> items;
    // GetNextEntry hands over a new entry each time and null after the last, which ends the loop.
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        // The internal name of a directory comes without its trailing slash, so "META-INF/" reads
        // back as "META-INF".
        ReadItem item{Utf8(entry->GetInternalName()), "", entry->GetMethod()};
        char buffer[4096];
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            item.data.append(buffer, zip.LastRead());
        items.push_back(item);
    }
    // A zip keeps its comment at the end, so it is fetched after the last entry.
    if (comment != nullptr)
        *comment = Utf8(zip.GetComment());
    return items;
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Names starting with a dot are skipped, which drops "." and "..". The order is whatever readdir
// yields, so the tests compare only the number of names. A directory that cannot be opened gives
// an empty list.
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

// Gives each test its own temporary directory holding an input archive of nine entries. The output
// does not exist until a test creates it.
class ArchiveExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory = testing_support::MakeTempDir();
        input = directory + "/in.jar";
        output = directory + "/out.src.zip";
        // The length is given because the data starts with a zero byte, at which a plain literal
        // conversion would stop.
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
        // rmdir removes only an empty directory, so the files go first.
        for (const std::string& name : FilesIn(directory))
            std::remove((directory + "/" + name).c_str());
        rmdir(directory.c_str());
    }

    /// Runs a whole export; returns the number of steps that took entries.
    int Export(uint32_t threads) {
        JarLoader loader(wxString::FromUTF8(input));
        ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
        wxString archive = wxString::FromUTF8(input);
        // The factory returns a new loader at each call. It captures the path by value and so does
        // not depend on this function's locals.
        exporter.SetThreads(threads, [archive]() -> Loader* { return new JarLoader(archive); });
        exporter.Open();
        int steps = 0;
        // Each step takes up to four entries and returns false once none is left, so the counter
        // does not include that last call.
        while (exporter.Step(4))
            ++steps;
        exporter.Finish();
        // All nine input entries count as done, including the two nested classes that get no
        // output of their own and the class that fails. The class count of 3 covers Deep,
        // Declarations$Member and Bad, and Bad is the one failure.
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
    // Nine entries become seven: Deep$Middle and Deep$Middle$Innermost are printed inside
    // Deep.java. The others keep the order of the input.
    EXPECT_EQ((std::vector<std::string>{"META-INF", "META-INF/MANIFEST.MF", "fixtures/writer/Deep.java",
                                        "fixtures/writer/Declarations$Member.java", "bad/Bad.java",
                                        "res/data.bin", "res/text.txt"}),
              names);
    EXPECT_EQ("archive comment", comment);
    EXPECT_EQ("Manifest-Version: 1.0\r\n\r\n", items[1].data);
    EXPECT_EQ(DecompileFixture("g", "fixtures/writer/Deep.class", true), items[2].data);
    EXPECT_NE(std::string::npos, items[2].data.find("class Innermost")) << items[2].data;
    EXPECT_NE(std::string::npos, items[3].data.find("public class Member")) << items[3].data;
    EXPECT_EQ("", items[4].data); // the class raised before anything was printed
    EXPECT_EQ(resource, items[5].data);
    EXPECT_EQ(wxZIP_METHOD_STORE, items[5].method); // copied raw, not recompressed
    EXPECT_EQ(std::string(5000, 'x'), items[6].data);
}

TEST_F(ArchiveExporterTest, WritesTheSameArchiveOnAnyNumberOfThreads) {
    Export(1);
    // Read before the next export, which replaces the same file. The comparison covers the whole
    // archive byte for byte, so the order of entries counts as well as their contents.
    std::string single = ReadText(output);
    Export(4);
    EXPECT_EQ(single, ReadText(output));
}

TEST_F(ArchiveExporterTest, FinishesWhenNoWorkerThreadGetsALoader) {
    Export(1);
    std::string single = ReadText(output);
    JarLoader loader(wxString::FromUTF8(input));
    ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
    // Every request for a worker's loader fails. The exporter still has the loader passed to its
    // constructor, and the result must match the single-threaded one.
    exporter.SetThreads(3, []() -> Loader* { throw new LoaderException(wxT("no loader")); });
    exporter.Open();
    while (exporter.Step(4)) {
    }
    exporter.Finish();
    EXPECT_EQ(single, ReadText(output));
}

TEST_F(ArchiveExporterTest, ReplacesAnEarlierOutputOnlyWhenTheExportCompletes) {
    { std::ofstream(output) << "earlier"; }
    JarLoader loader(wxString::FromUTF8(input));
    {
        ArchiveExporter exporter(loader, wxString::FromUTF8(input), wxString::FromUTF8(output));
        exporter.Open();
        // One step handles four of the nine entries, so the export is under way but incomplete
        // when the old output is checked.
        exporter.Step(4);
        EXPECT_EQ("earlier", ReadText(output));
        exporter.Cancel();
    }
    EXPECT_EQ("earlier", ReadText(output));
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
    // A completed export does replace the old text: the file is now a zip with seven entries, and
    // again nothing is left beside it.
    Export(1);
    EXPECT_EQ(7u, ReadZip(output).size());
    EXPECT_EQ(2u, FilesIn(directory).size());
}

TEST_F(ArchiveExporterTest, ReportsInputsAndOutputsItCannotUse) {
    // The loader is valid in all cases, so a failure can only come from the paths handed to the
    // exporter.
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
        ArchiveExporter exporter(loader, wxString::FromUTF8(c.input), wxString::FromUTF8(c.output));
        // The constructor accepts any path; it is Open that raises.
        EXPECT_EQ(c.exception, classfile_testing::Catch([&] { exporter.Open(); }).exception) << c.output;
    }
    // Only in.jar remains, so no failed Open left a file behind.
    EXPECT_EQ(1u, FilesIn(directory).size());
    EXPECT_EQ(9u, ReadZip(input).size()) << "the input is untouched";
}

TEST_F(ArchiveExporterTest, OutputGetsTheUmaskModeOrKeepsTheModeOfTheFileItReplaces) {
    struct stat status;
    // umask returns the old mask and applies to the whole process, so it is restored right after
    // the export, before an assertion can leave the test. A new file gets 0666 without the bits of
    // 027, which is 0640.
    mode_t previous = umask(027);
    Export(1);
    umask(previous);
    ASSERT_EQ(0, stat(output.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777u) << "a new file under umask 027";

    // The mode 0604 grants others more than the group, which no umask commonly in use yields, so
    // finding it again shows that it was carried over.
    ASSERT_EQ(0, chmod(output.c_str(), 0604));
    Export(1);
    // The mask 07777 used below keeps the permission bits and cuts off the file type that st_mode
    // also holds.
    ASSERT_EQ(0, stat(output.c_str(), &status));
    EXPECT_EQ(0604u, status.st_mode & 07777u) << "the replaced file's mode";
}
