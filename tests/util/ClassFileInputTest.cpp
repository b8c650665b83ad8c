// Big-endian byte input and modified UTF-8 decoding.
#include "util/ClassFileInput.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds hand-written bytes to ClassFileInput through memory streams and checks the values read,
// the messages of failed reads and the decoding of modified UTF-8. Read errors arrive as
// IOException pointers that the catching code must free. Streams are read front to back, so the
// order of the calls in a test has to match the layout of its bytes.
std::string IOMessage(const std::vector<uint8_t>& bytes, void (*read)(ClassFileInput&)) {
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    ClassFileInput input(&stream);
    try {
        read(input);
    } catch (IOException* e) {
        std::unique_ptr<IOException> owned(e);
        return std::string(e->GetMessage().utf8_str());
    }
    // Differs from every expected message, so a read that wrongly succeeds fails the comparison.
    return "<none>";
}

// Takes the encoded bytes alone, without the two-byte length that ReadUTF expects in front.
wxString Decode(const std::vector<uint8_t>& bytes) {
    return ClassFileInput::DecodeModifiedUtf8(bytes.data(), uint32_t(bytes.size()));
}

} // namespace

TEST(ClassFileInput, ReadsBigEndianValues) {
    // In reading order: 3F 80 00 00 is 1.0f, 00 01 is 1, AB is one byte, 01 to 08 form the long,
    // and 40 00 with six zeros is 2.0. That makes 4 + 2 + 1 + 8 + 8 = 23 bytes.
    std::vector<uint8_t> bytes = {0x3F, 0x80, 0x00, 0x00, 0x00, 0x01, 0xAB, 0x01, 0x02, 0x03, 0x04,
                                  0x05, 0x06, 0x07, 0x08, 0x40, 0x00, 0, 0, 0, 0, 0, 0};
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    ClassFileInput input(&stream);
    EXPECT_EQ(input.ReadFloat(), 1.0f);
    EXPECT_EQ(input.ReadUnsignedShort(), 1);
    EXPECT_EQ(input.ReadByte(), 0xAB);
    EXPECT_EQ(input.ReadUnsignedLong(), 0x0102030405060708ull);
    EXPECT_EQ(input.ReadDouble(), 2.0);
}

TEST(ClassFileInput, ShortReadsNameTheOperation) {
    // Each input is too short for its read. A float reports the unsigned int message and a double
    // the unsigned long one. ReadUTF can fail in two places: at the length when there is one byte,
    // and at the content when the length says 3 but two bytes follow.
    struct Case {
        std::vector<uint8_t> bytes;
        void (*read)(ClassFileInput&);
        const char* message;
    } cases[] = {
        {{}, [](ClassFileInput& in) { in.ReadByte(); }, "Can not read byte"},
        {{1}, [](ClassFileInput& in) { in.ReadUnsignedShort(); }, "Can not read unsigned short"},
        {{1, 2, 3}, [](ClassFileInput& in) { in.ReadUnsignedInt(); }, "Can not read unsigned int"},
        {{1, 2, 3}, [](ClassFileInput& in) { in.ReadFloat(); }, "Can not read unsigned int"},
        {{1, 2, 3, 4, 5, 6, 7}, [](ClassFileInput& in) { in.ReadUnsignedLong(); }, "Can not read unsigned long"},
        {{1, 2, 3, 4, 5, 6, 7}, [](ClassFileInput& in) { in.ReadDouble(); }, "Can not read unsigned long"},
        {{0}, [](ClassFileInput& in) { in.ReadUTF(); }, "Can not read unsigned short"},
        {{0, 3, 'a', 'b'}, [](ClassFileInput& in) { in.ReadUTF(); }, "Can not read buffer"},
        {{1, 2}, [](ClassFileInput& in) { in.Skip(3); }, "Can not read buffer"},
        {{1, 2},
         [](ClassFileInput& in) {
             Array<uint8_t> bytes;
             in.ReadBuffer(3, bytes);
         },
         "Can not read buffer"},
    };
    for (auto& c : cases)
        EXPECT_EQ(IOMessage(c.bytes, c.read), c.message);
}

TEST(ClassFileInput, LyingBufferLengthFailsAfterBoundedAllocation) {
    std::vector<uint8_t> bytes(100, 7);
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    ClassFileInput input(&stream);
    Array<uint8_t> buffer;
    try {
        // Claims 2 GiB while the stream holds 100 bytes.
        input.ReadBuffer(0x80000000u, buffer);
        FAIL() << "no exception";
    } catch (IOException* e) {
        delete e;
    }
    // The buffer may have grown before the failure, but to no more than 1048576 elements, far
    // below the claimed length.
    EXPECT_LE(buffer.GetSize(), 1u << 20);
}

TEST(ClassFileInput, StringsAroundTheFixedBufferSizeReadAlike) {
    // 65535 is the largest length the two-byte prefix can state. For 10240, which is 0x2800, the
    // prefix is 28 00.
    for (uint32_t length : {10239u, 10240u, 65535u}) {
        std::vector<uint8_t> bytes = {uint8_t(length >> 8), uint8_t(length)};
        bytes.resize(2 + length, 'x');
        // A marker after the string: reading it back shows that ReadUTF consumed exactly its
        // prefix and content.
        bytes.push_back(0x42);
        wxMemoryInputStream stream(bytes.data(), bytes.size());
        ClassFileInput input(&stream);
        wxString text = input.ReadUTF();
        EXPECT_EQ(text.length(), length);
        EXPECT_EQ(text, wxString(wxUniChar('x'), length));
        EXPECT_EQ(input.ReadByte(), 0x42); // nothing over- or under-read
    }
    std::vector<uint8_t> empty = {0, 0, 0x42};
    wxMemoryInputStream stream(empty.data(), empty.size());
    ClassFileInput input(&stream);
    EXPECT_TRUE(input.ReadUTF().empty());
    EXPECT_EQ(input.ReadByte(), 0x42);
}

TEST(ClassFileInput, DecodesModifiedUtf8) {
    // "a", U+0000 as C0 80, U+00E9, U+20AC
    wxString text = Decode({'a', 0xC0, 0x80, 0xC3, 0xA9, 0xE2, 0x82, 0xAC});
    // Eight bytes make four characters, of 1, 2, 2 and 3 bytes. The zero character counts like the
    // others and doesn't end the text.
    ASSERT_EQ(text.length(), 4u);
    EXPECT_EQ(text[0], wxUniChar('a'));
    EXPECT_EQ(text[1].GetValue(), 0u);
    EXPECT_EQ(text[2].GetValue(), 0xE9u);
    EXPECT_EQ(text[3].GetValue(), 0x20ACu);

    // U+1F600 written as the surrogates D83D DE00, each a three-byte sequence
    wxString emoji = Decode({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80});
    // The pair is joined into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A length of
    // 1 presumes a wchar_t that holds a whole code point, as on Linux.
    ASSERT_EQ(emoji.length(), 1u);
    EXPECT_EQ(emoji[0].GetValue(), 0x1F600u);

    // A lone high surrogate stays; a malformed byte is visible, never an empty text
    wxString lone = Decode({0xED, 0xA0, 0xBD, 'z'});
    // The z after the surrogate must survive as a character of its own instead of being taken for
    // the second half of a pair.
    ASSERT_EQ(lone.length(), 2u);
    EXPECT_EQ(lone[0].GetValue(), 0xD83Du);
    wxString bad = Decode({'a', 0xFF, 'b'});
    // FF is replaced by one U+FFFD, and both neighbours are kept.
    EXPECT_EQ(bad.length(), 3u);
    EXPECT_EQ(bad[1].GetValue(), 0xFFFDu);
}
