// The archive loader over jars built from the fixtures and archives written by the tests,
// hostile ones included.
#include "loader/JarLoader.h"
#include "loader/LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/zstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace loader_test;
using testing_support::FixtureJar;
using testing_support::FixturePath;
using testing_support::ReadFileBytes;
using testing_support::Utf8;

namespace {

// Runs JarLoader on real jars and on archives put together in memory, some with hostile names,
// duplicates or damaged headers. WriteZip and Item write the small archives, and a loader is then
// asked for its files, directories, class names or streams. The tests separate what is settled on
// construction, namely the listing and the refusal of unreadable archives, from what shows only
// when an entry is loaded. The large cases cover entry count, inflated size and data longer than
// one read.
std::vector<std::string> ToVector(const wxArrayString& array) {
    std::vector<std::string> result;
    for (const wxString& s : array)
        result.push_back(Utf8(s));
    return result;
}

// Entry names go into the archive as given, "../" included, which is what the tests with hostile
// names rely on.
std::string WriteZip(const std::string& dir, const std::string& name, const std::vector<ZipItem>& items) {
    std::string path = dir + "/" + name;
    WriteFile(path, BuildZip(items));
    return path;
}

ZipItem Item(const std::string& name, const std::string& data = "x") {
    ZipItem item;
    item.name = name;
    item.data = data;
    return item;
}

} // namespace

TEST(JarLoader, LoadsEveryClassOfTheFixtureJarByteForByte) {
    JarLoader loader(FixtureJar("g"));
    EXPECT_EQ(loader.GetType(), Loader::kArchive);
    EXPECT_EQ(Utf8(loader.GetLocation()), FixtureJar("g"));
    for (const char* entry :
         {"fixtures/Simple.class", "fixtures/Simple$Inner.class", "fixtures/Simple$1.class"}) {
        ASSERT_TRUE(loader.CanLoad(entry)) << entry;
        wxInputStream* stream = loader.Load(entry);
        ASSERT_NE(stream, nullptr) << entry;
        std::vector<uint8_t> expected = ReadFileBytes(FixturePath("g", entry));
        // Compared with the class file on disk, so a wrong entry or a cut stream would show.
        std::string actual = ReadAll(stream);
        EXPECT_EQ(actual, std::string(expected.begin(), expected.end())) << entry;
    }
    EXPECT_FALSE(loader.CanLoad("fixtures/Missing.class"));
    // A missing entry gives a null stream and no exception, unlike the directory loader, which
    // throws.
    EXPECT_EQ(loader.Load("fixtures/Missing.class"), nullptr);
    // Directory entries are no files.
    EXPECT_FALSE(loader.CanLoad("fixtures"));
    EXPECT_FALSE(loader.CanLoad("fixtures/"));
}

TEST(JarLoader, EachLoadIsAnIndependentStreamOnAFreshlyOpenedFile) {
    JarLoader loader(FixtureJar("g"));
    // Both streams are open at the same time. If they shared a file position, the second read
    // would start after the first one's bytes and miss the magic.
    std::unique_ptr<wxInputStream> first(loader.Load("fixtures/Simple.class"));
    std::unique_ptr<wxInputStream> second(loader.Load("fixtures/Simple.class"));
    ASSERT_TRUE(first && second);
    unsigned char a[4] = {}, b[4] = {};
    first->Read(a, 4);
    second->Read(b, 4);
    EXPECT_EQ(0, memcmp(a, "\xCA\xFE\xBA\xBE", 4));
    EXPECT_EQ(0, memcmp(b, "\xCA\xFE\xBA\xBE", 4));
}

TEST(JarLoader, ClassNamesOfTheFixtureJarLeaveInnerClassesOut) {
    JarLoader loader(FixtureJar("g"));
    wxArrayString names;
    // The collection appends, so this element must survive and stay in front.
    names.Add("already/There.class");
    loader.CollectClassNames(names);
    std::vector<std::string> v = ToVector(names);
    EXPECT_EQ(v.front(), "already/There.class");
    EXPECT_NE(std::find(v.begin(), v.end(), "fixtures/Simple.class"), v.end());
    EXPECT_NE(std::find(v.begin(), v.end(), "fixtures/classfile/Nesting.class"), v.end());
    for (const std::string& name : v)
        EXPECT_EQ(name.find('$'), std::string::npos) << name;
    EXPECT_EQ(std::find(v.begin(), v.end(), "META-INF/MANIFEST.MF"), v.end());
    // A second call gives the same names again.
    wxArrayString again;
    loader.CollectClassNames(again);
    // The first list has one more element only because of the name put there beforehand.
    EXPECT_EQ(again.size() + 1, names.size());
    // Inner classes can still be loaded by name.
    EXPECT_TRUE(loader.CanLoad("fixtures/Simple$Inner.class"));
}

TEST(JarLoader, KeepsInnerClassesWhoseOuterClassIsMissing) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    // C$1 is dropped because a/b/C.class exists. Y$Z is kept, since x/Y.class is absent and the
    // class would otherwise be listed nowhere. The text file is no class, despite its '$'.
    std::string path = WriteZip(dir, "a.jar",
                                {Item("a/b/C.class"), Item("a/b/C$1.class"), Item("x/Y$Z.class"),
                                 Item("x/Y$Z$W.class"), Item("q/R$.txt")});
    JarLoader loader(path);
    wxArrayString names;
    loader.CollectClassNames(names);
    std::vector<std::string> v = ToVector(names);
    // Sorting makes the comparison independent of the loader's order. '$' sorts before '.', which
    // puts Y$Z$W ahead of Y$Z.
    std::sort(v.begin(), v.end());
    // x/Y$Z$W has its outer name x/Y.class (cut at the first '$'), which is absent too.
    EXPECT_EQ(v, (std::vector<std::string>{"a/b/C.class", "x/Y$Z$W.class", "x/Y$Z.class"}));
}

TEST(JarLoader, RecordsEveryAncestorDirectoryOfAFileEntryOnce) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = WriteZip(dir, "d.jar",
                                {Item("a/b/c/D.txt"), Item("a/b/c/E.txt"), Item("a/b/F.txt"), Item("e/"),
                                 Item("e/"), Item("top.txt")});
    JarLoader loader(path);
    // D.txt alone brings in a, a/b and a/b/c; the next two files add nothing new. The directory
    // entry e/ is listed without its slash, and once although it occurs twice. Both lists come out
    // sorted.
    EXPECT_EQ(ToVector(loader.GetDirectories()), (std::vector<std::string>{"a", "a/b", "a/b/c", "e"}));
    EXPECT_EQ(ToVector(loader.GetFiles()),
              (std::vector<std::string>{"a/b/F.txt", "a/b/c/D.txt", "a/b/c/E.txt", "top.txt"}));
}

TEST(JarLoader, ListsTopLevelAndDirectoriesWithoutNeighboursThatSortBetween) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    // "org/foo.properties" and "org/foo-bar/" sort between "org/foo" and "org/foo/...".
    std::string path =
        WriteZip(dir, "l.jar",
                 {Item("org/foo.properties"), Item("org/foo-bar/X.class"), Item("org/foo/A.class"),
                  Item("org/foo/A$1.class"), Item("org/foo/B.txt"), Item("org/foo/sub/C.class"),
                  Item("org/foo/sub/deep/D.class"), Item("org/fooz/E.class"), Item("Top.class"),
                  Item("Top$In.class"), Item("Lone$In.class"), Item("readme.txt")});
    JarLoader loader(path);
    wxArrayString subdirectories, files;
    // The listing calls replace what the arrays hold, whereas CollectClassNames appends.
    subdirectories.Add("stale");
    files.Add("stale");
    loader.ListTopLevel(subdirectories, files);
    EXPECT_EQ(ToVector(subdirectories), (std::vector<std::string>{"org"}));
    // Top$In is hidden behind Top.class, while Lone$In has no outer class and stays visible.
    EXPECT_EQ(ToVector(files), (std::vector<std::string>{"Lone$In.class", "Top.class", "readme.txt"}));

    // Only direct children are listed: sub appears with its full path, but neither sub/deep nor
    // the classes below it.
    loader.ListDirectory("org/foo", subdirectories, files);
    EXPECT_EQ(ToVector(subdirectories), (std::vector<std::string>{"org/foo/sub"}));
    EXPECT_EQ(ToVector(files), (std::vector<std::string>{"org/foo/A.class", "org/foo/B.txt"}));

    loader.ListDirectory("org", subdirectories, files);
    EXPECT_EQ(ToVector(subdirectories), (std::vector<std::string>{"org/foo", "org/foo-bar", "org/fooz"}));
    EXPECT_EQ(ToVector(files), (std::vector<std::string>{"org/foo.properties"}));

    // An unknown directory empties both arrays and raises nothing.
    loader.ListDirectory("missing", subdirectories, files);
    EXPECT_TRUE(subdirectories.empty());
    EXPECT_TRUE(files.empty());

    // After the class names were collected the files list itself has no inner classes.
    wxArrayString names;
    // Called between two listings because collecting changes the loader's own file list; the
    // listing must look the same, and the inner class must still load.
    loader.CollectClassNames(names);
    loader.ListDirectory("org/foo", subdirectories, files);
    EXPECT_EQ(ToVector(files), (std::vector<std::string>{"org/foo/A.class", "org/foo/B.txt"}));
    EXPECT_TRUE(loader.CanLoad("org/foo/A$1.class"));
}

TEST(JarLoader, LeavesOutEntriesWhoseNamesPointOutsideTheArchive) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = WriteZip(dir, "evil.jar",
                                {Item("../evil.class"), Item("a/../../b.class"), Item("/abs/Abs.class"),
                                 Item("C:/win.class"), Item("a\\..\\..\\c.class"), Item("./dot.class"),
                                 Item("a//d.class"), Item("../up/"), Item("ok/Fine.class", "fine")});
    JarLoader loader(path);
    // The toolkit reads "/abs/..." and "./..." as names relative to the archive's root.
    EXPECT_EQ(ToVector(loader.GetFiles()),
              (std::vector<std::string>{"abs/Abs.class", "dot.class", "ok/Fine.class"}));
    EXPECT_EQ(ToVector(loader.GetDirectories()), (std::vector<std::string>{"abs", "ok"}));
    // The list holds the raw names and also shortened forms such as evil.class, b.class and
    // win.class, so a refused entry has not slipped in under a cleaned name. "/abs/Abs.class"
    // fails in this spelling, although the entry is listed as abs/Abs.class.
    for (const char* name :
         {"../evil.class", "a/../../b.class", "/abs/Abs.class", "C:/win.class", "win.class",
          "a\\..\\..\\c.class", "a//d.class", "b.class", "evil.class", "../up"}) {
        EXPECT_FALSE(loader.CanLoad(name)) << name;
        EXPECT_EQ(loader.Load(name), nullptr) << name;
    }
    wxArrayString subdirectories, files;
    // The parent directory is just another unknown name here.
    loader.ListDirectory("..", subdirectories, files);
    EXPECT_TRUE(subdirectories.empty() && files.empty());
    // One bad name does not spoil the archive: its other entries still load.
    EXPECT_EQ(ReadAll(loader.Load("ok/Fine.class")), "fine");
}

TEST(JarLoader, TheFirstOfEntriesWithTheSameNameWins) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = WriteZip(
        dir, "dup.jar", {Item("d/X.class", "first"), Item("d/X.class", "second"), Item("d/Y.class", "y")});
    JarLoader loader(path);
    EXPECT_EQ(ToVector(loader.GetFiles()), (std::vector<std::string>{"d/X.class", "d/Y.class"}));
    // The content shows which of the two entries the loader kept; the file list alone could not.
    EXPECT_EQ(ReadAll(loader.Load("d/X.class")), "first");
    wxArrayString names;
    loader.CollectClassNames(names);
    EXPECT_EQ(names.size(), 2u);
}

TEST(JarLoader, RefusesArchivesThatCannotBeRead) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::vector<uint8_t> good = BuildZip({Item("a/A.class", "aaaa"), Item("a/B.class", "bbbb")});
    size_t central = 0;
    // Builds the same archive again only to learn where its central directory starts. Equal input
    // gives equal bytes, so the offset also fits the first copy.
    BuildZip({Item("a/A.class", "aaaa"), Item("a/B.class", "bbbb")}, &central);

    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    cases.push_back({"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}});
    {
        std::vector<uint8_t> b = good;
        b[central] = 'X'; // central directory signature broken
        cases.push_back({"central signature", b});
    }
    {
        std::vector<uint8_t> b = good;
        // A central directory header has 46 fixed bytes, so 20 bytes end within the first one.
        b.resize(central + 20); // cut inside the central directory, end record gone
        cases.push_back({"truncated central", b});
    }
    {
        std::vector<uint8_t> b = good;
        // The end record points the central directory past the end of the file.
        size_t end = b.size() - 22;
        // The end record is 22 bytes long without a comment and keeps the directory's offset in
        // its bytes 16 to 19, low byte first. F0 FF FF 7F reads as 0x7FFFFFF0, about 2 GiB into a
        // file of a few hundred bytes.
        b[end + 16] = 0xF0;
        b[end + 17] = 0xFF;
        b[end + 18] = 0xFF;
        b[end + 19] = 0x7F;
        cases.push_back({"central offset", b});
    }
    for (const Case& c : cases) {
        std::string path = dir + "/broken.jar";
        WriteFile(path, c.bytes);
        // Silences the toolkit's log messages until the end of this pass; the outcome is judged by
        // the exception alone.
        wxLogNull quiet;
        try {
            JarLoader loader(path);
            // A reader that recovers must still only hand out what it listed.
            for (const wxString& name : loader.GetFiles()) {
                wxInputStream* stream = loader.Load(name);
                if (stream != nullptr)
                    ReadAll(stream);
            }
            // Reached only when the constructor has accepted the archive, which is a failure for
            // every case in the table.
            ADD_FAILURE() << c.label << ": accepted with " << loader.GetFiles().size() << " files";
        } catch (LoaderException* e) {
            // The constructor threw, so there is no loader to clean up, only the exception. Its
            // message must name the file.
            std::unique_ptr<LoaderException> owned(e);
            EXPECT_NE(Utf8(e->GetMessage()).find("broken.jar"), std::string::npos) << c.label;
        }
    }
    EXPECT_THROW(
        {
            try {
                // The exception is a pointer that someone has to free. The handler deletes it and
                // throws an int in its place, which is the type the expectation waits for.
                JarLoader loader(dir + "/absent.jar");
            } catch (LoaderException* e) {
                delete e;
                throw 1;
            }
        },
        int);
}

TEST(JarLoader, ListsAHundredThousandEntries) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = dir + "/many.jar";
    {
        // The block closes the file before the loader opens it.
        wxFFileOutputStream file(path);
        // Level 0 skips compression, which would be wasted on entries of one byte.
        wxZipOutputStream zip(file, 0);
        for (int i = 0; i < 100000; ++i) {
            zip.PutNextEntry(wxString::Format("p%d/C%d.class", i % 100, i));
            zip.Write("z", 1);
        }
        ASSERT_TRUE(zip.Close());
    }
    JarLoader loader(path);
    EXPECT_EQ(loader.GetFileCount(), 100000u);
    EXPECT_EQ(loader.GetDirectories().size(), 100u);
    // 99907 % 100 is 7, hence p7. The names spread over 100 directories of 1000 classes each.
    EXPECT_TRUE(loader.CanLoad("p7/C99907.class"));
    EXPECT_EQ(ReadAll(loader.Load("p7/C99907.class")), "z");
    wxArrayString names;
    loader.CollectClassNames(names);
    EXPECT_EQ(names.size(), 100000u);
}

TEST(JarLoader, HandsOutAStreamOnAnEntryThatInflatesToGigabytes) {
    // One megabyte of zeros deflated and flushed to a byte boundary can be repeated: each
    // copy refers back only to zeros. 3072 copies and an empty final block make 3 GiB.
    std::vector<char> zeros(1 << 20, 0);
    std::vector<uint8_t> chunk;
    {
        wxMemoryOutputStream out;
        // Zip entries hold raw deflate data, so the zlib header has to be left out.
        wxZlibOutputStream deflater(out, 9, wxZLIB_NO_HEADER);
        deflater.Write(zeros.data(), zeros.size());
        ASSERT_TRUE(deflater.IsOk());
        // Pushes the pending output to the stream without ending the deflate data, so that another
        // copy can follow.
        deflater.Sync();
        // Taken before the destructor appends the final block.
        chunk.resize(out.GetLength());
        ASSERT_GT(chunk.size(), 0u);
        out.CopyTo(chunk.data(), chunk.size());
    }
    ZipItem bomb;
    bomb.name = "bomb/Huge.class";
    for (int i = 0; i < 3072; ++i)
        bomb.deflated.insert(bomb.deflated.end(), chunk.begin(), chunk.end());
    bomb.deflated.push_back(0x03); // final fixed-Huffman block holding only its end code
    bomb.deflated.push_back(0x00);
    // 3072 copies of 1 MiB are 3221225472 bytes. The suffix is needed because the shift would
    // overflow an int; the result still fits the 32-bit size field of a zip header.
    bomb.uncompressedSize = 3ull << 30;
    bomb.crc = 0; // never checked: nobody reads to the end

    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = WriteZip(dir, "bomb.jar", {bomb, Item("bomb/Small.class", "small")});
    JarLoader loader(path);
    EXPECT_EQ(loader.GetFileCount(), 2u);
    std::unique_ptr<wxInputStream> stream(loader.Load("bomb/Huge.class"));
    ASSERT_NE(stream, nullptr);
    // Filled with ones, so that bytes a read failed to deliver would not pass for zeros.
    std::vector<char> buffer(1 << 16, 1);
    size_t total = 0;
    // Stops after 4 MiB, that is 64 reads of 64 KiB. This crosses the seams between the first four
    // copies without inflating the whole entry.
    while (total < (4u << 20)) {
        stream->Read(buffer.data(), buffer.size());
        ASSERT_EQ(stream->LastRead(), buffer.size());
        ASSERT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == 0; }));
        total += buffer.size();
    }
    // The huge stream is still open and only partly read; a second entry must load all the same.
    EXPECT_EQ(ReadAll(loader.Load("bomb/Small.class")), "small");
}

TEST(JarLoader, NeverWritesToTheArchive) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = WriteZip(dir, "ro.jar", {Item("a/A.class", "aaaa"), Item("../x.class")});
    std::vector<uint8_t> before = ReadFileBytes(path);
    {
        // The block ends the loader before the bytes are compared, so anything it did while
        // closing would be seen too.
        JarLoader loader(path);
        wxArrayString names, subdirectories, files;
        loader.CollectClassNames(names);
        loader.ListTopLevel(subdirectories, files);
        ReadAll(loader.Load("a/A.class"));
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    // Extracting "../x.class" into the archive's directory would have put the file one level
    // higher, so that is where the test looks.
    std::string parent = dir.substr(0, dir.rfind('/'));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(parent + "/x.class")));
}

TEST(JarLoader, DecodesUtf8EntryNames) {
    ScopedTempDir temp;
    const std::string& dir = temp.path;
    std::string path = WriteZip(dir, "u.jar", {Item("p\xC3\xA4/K\xC3\xB6.class", "k")});
    JarLoader loader(path);
    // The lookup uses the decoded name. If the stored bytes were taken one by one, each accented
    // letter would become two characters and the name would not match.
    wxString name = wxString::FromUTF8("p\xC3\xA4/K\xC3\xB6.class");
    ASSERT_TRUE(loader.CanLoad(name));
    EXPECT_EQ(ReadAll(loader.Load(name)), "k");
}

// Every class of the system's jars (guava, commons-lang3, ...) loads and starts with the
// class file magic.
TEST(JarLoader, LoadsEveryClassOfTheSystemJars) {
    // Counts the jars found, so that a machine without them reports a skip and not an empty
    // success.
    int jars = 0;
    for (const char* name : {"/usr/share/java/guava.jar", "/usr/share/java/commons-lang3.jar",
                             "/usr/share/java/commons-io.jar"}) {
        if (!wxFileExists(name))
            continue;
        ++jars;
        JarLoader loader(name);
        size_t classes = 0;
        for (const wxString& file : loader.GetFiles()) {
            if (!file.EndsWith(".class"))
                continue;
            std::unique_ptr<wxInputStream> stream(loader.Load(file));
            ASSERT_NE(stream, nullptr) << name << " " << Utf8(file);
            // Cleared first, so a read that delivers fewer than four bytes fails the comparison.
            unsigned char magic[4] = {};
            stream->Read(magic, 4);
            ASSERT_EQ(0, memcmp(magic, "\xCA\xFE\xBA\xBE", 4)) << Utf8(file);
            ++classes;
        }
        // Guards against a listing that is nearly empty, for which the loop would pass without
        // testing much.
        EXPECT_GT(classes, 100u) << name;
    }
    if (jars == 0)
        GTEST_SKIP() << "no system jars";
}

TEST(JarLoader, AnEntryWhoseLocalHeaderIsBrokenLoadsAsNull) {
    ScopedTempDir temp;
    std::vector<uint8_t> bytes = BuildZip({Item("a/A.class", "aaaa"), Item("a/B.class", "bbbb")});
    // The second local header follows the first: 30 bytes of header, the name, the data.
    size_t second = 30 + 9 + 4;
    // 30 + 9 + 4 is 43, where the second header's "PK" must start. The check stops the test if the
    // layout differs, before a wrong byte is damaged.
    ASSERT_EQ(bytes[second], 'P');
    bytes[second] = 'X';
    std::string path = temp.path + "/local.jar";
    WriteFile(path, bytes);
    JarLoader loader(path);
    // The listing comes from the central directory, which is intact, so both entries are counted
    // and the damage shows only on loading.
    EXPECT_EQ(loader.GetFileCount(), 2u);
    EXPECT_EQ(ReadAll(loader.Load("a/A.class")), "aaaa");
    // Placed after the first load, so only messages of the expected failure are silenced.
    wxLogNull quiet;
    EXPECT_EQ(loader.Load("a/B.class"), nullptr);
}

TEST(JarLoader, ReadsEntriesThatSpanManyReadBlocksWhole) {
    ScopedTempDir temp;
    std::string path = temp.path + "/big.jar";
    std::string data(300000, '\0');
    // A fixed seed gives the same data on each run. Random-looking bytes hardly compress, so the
    // deflated entry stays large and spans many blocks as well.
    uint32_t seed = 12345;
    for (char& c : data) {
        seed = seed * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        // The multiplication wraps at 32 bits, which is well defined for unsigned values.
        c = char(seed >> 24);
    }
    {
        wxFFileOutputStream file(path);
        wxZipOutputStream zip(file);
        for (const char* name : {"stored.bin", "deflated.bin"}) {
            wxZipEntry* entry = new wxZipEntry(name);
            entry->SetMethod(name[0] == 's' ? wxZIP_METHOD_STORE : wxZIP_METHOD_DEFLATE);
            // The zip stream takes ownership of the entry, so it is not deleted here.
            zip.PutNextEntry(entry);
            zip.Write(data.data(), data.size());
        }
        ASSERT_TRUE(zip.Close());
    }
    JarLoader loader(path);
    // Read in the opposite order to writing, so loading cannot depend on the entries' order in the
    // archive.
    EXPECT_EQ(ReadAll(loader.Load("deflated.bin")), data);
    EXPECT_EQ(ReadAll(loader.Load("stored.bin")), data);
}
