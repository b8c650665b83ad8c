// Reading archives directly: the central directory, checked entries, names and the rules
// for the names written out.
#include "loader/EntryName.h"
#include "loader/LoaderTestSupport.h"
#include "loader/ZipArchive.h"
#include "support/TestSupport.h"
#include "util/Exception.h"

#include <wx/mstream.h>
#include <wx/zstream.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace loader_test;
using testing_support::Utf8;

namespace {

// Builds archives in memory, damages some of them on purpose, and checks what ZipArchive reads or
// refuses and which names EntryName lets through. Stored and Deflated make the items, BuildZip
// turns them into bytes, WriteFile saves them, and ReadEntry reads one entry and reports the
// reason when that fails. Faults in a single entry show up when it is read, while faults in the
// directory already stop the constructor.
ZipItem Stored(const std::string& name, const std::string& data) {
    ZipItem item;
    item.name = name;
    item.data = data;
    return item;
}

std::vector<uint8_t> Deflate(const std::string& data) {
    wxMemoryOutputStream out;
    {
        // The inner scope matters: the destructor flushes the rest of the deflate data, so the
        // buffer is complete only after the block. ZIP entries hold raw deflate data, hence no
        // zlib header.
        wxZlibOutputStream deflater(out, 6, wxZLIB_NO_HEADER);
        deflater.Write(data.data(), data.size());
    }
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

uint32_t Crc(const std::string& data) {
    // The stored item's CRC is the one BuildZip computes; read it back from an archive.
    std::vector<uint8_t> zip = BuildZip({Stored("c", data)});
    // The CRC starts at byte 14 of the local header, after the signature (4) and five 16-bit
    // fields: version, flags, method, time and date.
    return uint32_t(zip[14]) | uint32_t(zip[15]) << 8 | uint32_t(zip[16]) << 16 | uint32_t(zip[17]) << 24;
}

// BuildZip cannot work out the size and CRC from deflated bytes, so both are taken here from the
// original data.
ZipItem Deflated(const std::string& name, const std::string& data) {
    ZipItem item;
    item.name = name;
    item.deflated = Deflate(data);
    item.uncompressedSize = data.size();
    item.crc = Crc(data);
    return item;
}

// An empty result can mean an empty entry or a failed read; only the reason tells them apart,
// being empty on success. A null inflater leaves the archive to use one of its own.
std::string ReadEntry(const ZipArchive& archive, uint32_t index, std::string& reason,
                      ZipInflater* inflater = nullptr) {
    ByteBuffer bytes;
    wxString why;
    if (!archive.Read(archive.GetEntry(index), bytes, why, inflater)) {
        reason = Utf8(why);
        return std::string();
    }
    reason.clear();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
}

} // namespace

TEST(ZipArchive, ReadsStoredAndDeflatedEntriesAndNamesEveryFault) {
    std::string text(20000, 'q');
    text += "end";
    ZipItem wrongCrc = Stored("crc.txt", "data");
    wrongCrc.wrongCrc = true;
    ZipItem broken = Deflated("broken.txt", text);
    broken.deflated[0] = 0x07; // a final block of the reserved type 3
    ZipItem unknown = Stored("method.txt", "data");
    // The data stays stored; only the headers claim method 12, so the reader must refuse on the
    // claim alone.
    unknown.method = 12;
    ZipItem longer = Deflated("longer.txt", text);
    // The text has 20003 bytes. This entry claims 20002 and the next one 20004, one byte off in
    // each direction.
    longer.uncompressedSize = text.size() - 1;
    ZipItem shorter = Deflated("shorter.txt", text);
    shorter.uncompressedSize = text.size() + 1;
    std::vector<ZipItem> items = {Stored("stored.txt", "plain"), Deflated("deflated.txt", text),
                                  wrongCrc,
                                  broken,
                                  unknown,
                                  longer,
                                  shorter,
                                  Stored("header.txt", "data")};
    std::vector<uint8_t> bytes = BuildZip(items);
    // The last local header: its signature is spoiled, the central directory still names it.
    size_t last = 0;
    // The last match is the header of header.txt. Central records and the end record also start
    // with "PK" but go on with other bytes, so they do not match.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 3 && bytes[i + 3] == 4)
            last = i;
    bytes[last] = 'X';
    ScopedTempDir temp;
    WriteFile(temp.path + "/faults.zip", bytes);
    ZipArchive archive(wxString::FromUTF8(temp.path + "/faults.zip"));
    // Opening succeeds and counts all eight entries, since the central directory itself is intact.
    ASSERT_EQ(8u, archive.GetCount());

    struct Case {
        const char* name;
        std::string data;
        const char* reason;
    } cases[] = {
        {"stored.txt", "plain", ""},
        {"deflated.txt", text, ""},
        {"crc.txt", "", "CRC mismatch"},
        {"broken.txt", "", "broken deflate stream"},
        {"method.txt", "", "unknown compression method 12"},
        {"longer.txt", "", "longer than its stated size"},
        {"shorter.txt", "", "shorter than its stated size"},
        {"header.txt", "", "bad local header"},
    };
    // The caller's inflater serves every read in turn, those after a broken stream too.
    ZipInflater inflater;
    for (uint32_t i = 0; i < 8; ++i) {
        // The cases stand in the same order as the items, so one index serves both; the name check
        // catches a mismatch.
        const Case& c = cases[i];
        EXPECT_EQ(c.name, Utf8(archive.GetEntry(i).name));
        std::string reason;
        EXPECT_EQ(c.data, ReadEntry(archive, i, reason)) << c.name;
        EXPECT_EQ(c.reason, reason) << c.name;
        EXPECT_EQ(c.data, ReadEntry(archive, i, reason, &inflater)) << c.name;
        EXPECT_EQ(c.reason, reason) << c.name;
        uint64_t offset = 0;
        wxString why;
        // Verify must agree with Read: it succeeds exactly for the entries without a reason.
        EXPECT_EQ(*c.reason == '\0', archive.Verify(archive.GetEntry(i), offset, why)) << c.name;
    }
}

TEST(ZipArchive, ThreadsReadTheSameArchiveAtOnce) {
    std::vector<ZipItem> items;
    // Every entry has its own length, from 1000 to 3331 bytes, so data from a wrong entry is
    // noticed even where the letters repeat after 26.
    for (int i = 0; i < 64; ++i)
        items.push_back(Deflated("e" + std::to_string(i), std::string(size_t(1000 + i * 37), char('a' + i % 26))));
    ScopedTempDir temp;
    WriteFile(temp.path + "/many.zip", BuildZip(items));
    ZipArchive archive(wxString::FromUTF8(temp.path + "/many.zip"));
    // Each thread counts in its own slot, so no lock is needed, and the slots are read only after
    // all threads are joined.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    // Two threads borrow the archive's inflaters, two bring their own.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ZipInflater own;
            for (int round = 0; round < 20; ++round)
                for (uint32_t i = 0; i < 64; ++i) {
                    std::string reason;
                    // The threads start 16 entries apart, at 0, 16, 32 and 48, so they read
                    // different entries at the same time from one archive.
                    std::string data =
                        ReadEntry(archive, (i + uint32_t(t) * 16) % 64, reason, t % 2 != 0 ? &own : nullptr);
                    uint32_t k = (i + uint32_t(t) * 16) % 64;
                    if (data != std::string(size_t(1000 + k * 37), char('a' + k % 26)))
                        ++wrong[size_t(t)];
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), wrong);
}

TEST(ZipArchive, RefusesCentralDirectoriesThatLie) {
    std::vector<uint8_t> good = BuildZip({Stored("a.txt", "aaaa"), Stored("b.txt", "bbbb")});
    // The end record is the last 22 bytes, as BuildZip writes no archive comment.
    size_t end = good.size() - 22;
    // The bytes are taken by value, so each case patches a copy and the good archive stays
    // unchanged for the next.
    auto patch32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    auto patch16 = [](std::vector<uint8_t> bytes, size_t at, uint16_t value) {
        bytes[at] = uint8_t(value);
        bytes[at + 1] = uint8_t(value >> 8);
        return bytes;
    };
    // Offsets from the start of the end record: entry counts at 8 and 10, directory size at 12,
    // directory offset at 16. Both counts are patched together, so they agree with each other and
    // only the directory's two entries contradict them.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"directory offset past the end", patch32(good, end + 16, 0xFFFFFF00u)},
        {"directory larger than the file", patch32(good, end + 12, 0x7FFFFFFFu)},
        {"more entries than the directory holds", patch16(patch16(good, end + 8, 60000), end + 10, 60000)},
        {"no end record", std::vector<uint8_t>(good.begin(), good.begin() + long(end))},
        {"an empty file", {}},
    };
    ScopedTempDir temp;
    for (const Case& c : cases) {
        WriteFile(temp.path + "/lie.zip", c.bytes);
        // Declared outside the try block to outlive the handler. Catching the base class lets an
        // exception of the wrong type fail the check below with the case's name.
        std::unique_ptr<Exception> raised;
        try {
            ZipArchive archive(wxString::FromUTF8(temp.path + "/lie.zip"));
        } catch (Exception* e) {
            raised.reset(e);
        }
        ASSERT_NE(nullptr, raised) << c.what;
        EXPECT_NE(nullptr, dynamic_cast<LoaderException*>(raised.get())) << c.what;
    }
}

// Each undecodable byte becomes one U+FFFD (EF BF BD): the three bytes of the surrogate give
// three, the cut sequence two. A null character is kept in the text but still makes the name
// invalid.
TEST(ZipArchive, DecodesNamesAsUtf8WithVisibleReplacements) {
    struct Case {
        std::string bytes;
        std::string text; // UTF-8
        bool valid;
    } cases[] = {
        {"a/b/C.class", "a/b/C.class", true},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
        {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt", false},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},         // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false}, // a surrogate
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD", false},
        {std::string("nul\0x", 5), std::string("nul\0x", 5), false},
    };
    for (const Case& c : cases) {
        bool valid = true;
        wxString text = ZipArchive::DecodeName(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), valid);
        // Built with an explicit length, because the last case has a null character in the middle
        // and would otherwise be cut there.
        EXPECT_EQ(c.text, std::string(text.utf8_str().data(), text.utf8_str().length())) << c.bytes;
        EXPECT_EQ(c.valid, valid) << c.bytes;
    }
}

// Leading slashes and "./" are dropped, so "//./x" becomes "x". Past that point an empty or "."
// part refuses the name, and ".." does so anywhere. One letter before a colon counts as a drive;
// two letters do not.
TEST(EntryName, WritesOnlyNamesThatStayInsideTheRoot) {
    struct Case {
        std::string name;
        const char* safe; // null: left out
    } cases[] = {
        {"a/b/C.class", "a/b/C.class"},
        {"dir/", "dir/"},
        {"/etc/x", "etc/x"},
        {"//./x", "x"},
        {"./a/b", "a/b"},
        {"../../evil.txt", nullptr},
        {"a/../../Evil.class", nullptr},
        {"a/..", nullptr},
        {"a\\..\\x", nullptr},
        {"C:/win.txt", nullptr},
        {"c:x", nullptr},
        {"a//b", nullptr},
        {"a/./b", nullptr},
        {std::string("nul\0.txt", 8), nullptr},
        {"tab\t.txt", nullptr},
        {"esc\x1b[2J.txt", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {"bad\xEF\xBF\xBD.txt", "bad\xEF\xBF\xBD.txt"}, // the replacement is visible, so it is kept
        {"a:b/c", nullptr}, // a drive prefix
        {"ab:c/d", "ab:c/d"},
    };
    for (const Case& c : cases) {
        // The length is passed so that the name with the null character arrives whole.
        wxString name = wxString::FromUTF8(c.name.data(), c.name.size());
        wxString safe;
        bool kept = EntryName::MakeSafe(name, safe);
        // The failure message uses the escaped form, since some of these names hold control
        // characters that would disturb a terminal.
        EXPECT_EQ(c.safe != nullptr, kept) << Utf8(EntryName::Escape(name));
        if (c.safe != nullptr)
            EXPECT_EQ(c.safe, Utf8(safe)) << c.name;
        else
            EXPECT_TRUE(safe.empty()) << c.name;
    }
}

TEST(EntryName, EscapesNamesForMessagesAndNumbersSecondCopies) {
    // The literal is split after \x01 because 'b' is a hex digit and would be read as part of the
    // escape. Backslashes are doubled, so an escaped character cannot be confused with the same
    // text in a name.
    EXPECT_EQ("a\\x01b\\\\c\\x1B", Utf8(EntryName::Escape(wxString::FromUTF8("a\x01" "b\\c\x1b"))));
    EXPECT_EQ("bad\\uFFFD", Utf8(EntryName::Escape(wxString::FromUTF8("bad\xEF\xBF\xBD"))));
    // The limit counts characters kept, and the dots come on top of it.
    EXPECT_EQ("abc...", Utf8(EntryName::Escape(wxT("abcdef"), 3)));
    EXPECT_EQ("a/B.2.java", Utf8(EntryName::Numbered(wxT("a/B.java"), 2)));
    // The number goes before the extension of the last part only; the dot in the folder "a.b" is
    // not one, so here it goes at the end.
    EXPECT_EQ("a.b/C.3", Utf8(EntryName::Numbered(wxT("a.b/C"), 3)));
}
