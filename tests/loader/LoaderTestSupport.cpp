// Helpers of the loader tests.
#include "loader/LoaderTestSupport.h"

#include "support/TestSupport.h"

#include <wx/filename.h>
#include <wx/stream.h>

#include <fstream>
#include <stdexcept>

namespace loader_test {

namespace {

// Builds ZIP archives in memory, writes bytes to files and drains streams for the tests. BuildZip
// composes its records from the little-endian writers and takes the checksum of stored items from
// the CRC-32 here; WriteFile then puts the result on disk, usually inside a ScopedTempDir that
// deletes its whole tree at the end.
uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void U16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first: 0x06054b50 comes out as 50 4B 05 06, the "PK" form of the signature.
void U32(std::vector<uint8_t>& out, uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}

} // namespace

ScopedTempDir::ScopedTempDir() : path(testing_support::MakeTempDir()) {}

ScopedTempDir::~ScopedTempDir() {
    wxFileName::Rmdir(wxString::FromUTF8(path), wxPATH_RMDIR_RECURSIVE);
}

// One pass fills two buffers, since the central directory must follow all local entries. The
// headers state what the item claims, even where that contradicts its data.
std::vector<uint8_t> BuildZip(const std::vector<ZipItem>& items, size_t* centralDirectoryOffset) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const ZipItem& item : items) {
        bool deflate = !item.deflated.empty();
        // Flipping one bit guarantees a CRC that differs from the one it started from.
        uint32_t crc = (deflate ? item.crc : Crc32(item.data)) ^ (item.wrongCrc ? 1u : 0u);
        uint32_t compressed = uint32_t(deflate ? item.deflated.size() : item.data.size());
        uint32_t size = uint32_t(deflate ? item.uncompressedSize : item.data.size());
        // Taken before the local header is appended, because the central record has to point at
        // that header's first byte.
        uint32_t offset = uint32_t(out.size());
        auto header = [&](std::vector<uint8_t>& h, bool isCentral) {
            U32(h, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                U16(h, 20); // made by
            U16(h, 20);     // needed to extract
            U16(h, 0x0800); // flags: UTF-8 names
            // A claimed method changes only this field; the bytes stored after the header stay as
            // they are.
            U16(h, item.method >= 0 ? uint32_t(item.method) : deflate ? 8 : 0);
            U16(h, 0);    // time
            U16(h, 0x21); // date
            U32(h, crc);
            U32(h, compressed);
            U32(h, size);
            U16(h, uint32_t(item.name.size()));
            U16(h, 0); // extra length
            if (isCentral) {
                U16(h, 0); // comment length
                U16(h, 0); // disk
                U16(h, 0); // internal attributes
                U32(h, 0); // external attributes
                U32(h, offset);
            }
            h.insert(h.end(), item.name.begin(), item.name.end());
        };
        header(out, false);
        if (deflate)
            out.insert(out.end(), item.deflated.begin(), item.deflated.end());
        else
            out.insert(out.end(), item.data.begin(), item.data.end());
        header(central, true);
    }
    size_t start = out.size();
    if (centralDirectoryOffset != nullptr)
        *centralDirectoryOffset = start;
    out.insert(out.end(), central.begin(), central.end());
    U32(out, 0x06054b50);
    U16(out, 0);
    U16(out, 0);
    // The field has 16 bits. 70000 items are written as 65535 instead of wrapping round to 4464.
    U16(out, uint32_t(items.size() > 0xFFFF ? 0xFFFF : items.size()));
    U16(out, uint32_t(items.size() > 0xFFFF ? 0xFFFF : items.size()));
    U32(out, uint32_t(central.size()));
    U32(out, uint32_t(start));
    // No archive comment follows, which keeps the end record at 22 bytes; tests that patch it
    // count back from the end.
    U16(out, 0);
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state too, so a missing directory also ends
    // here.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The stream must be non-null and allocated with new. Short reads are appended as they come, and
// only a read of zero bytes ends the loop.
std::string ReadAll(wxInputStream* stream) {
    std::string result;
    char buffer[4096];
    for (;;) {
        stream->Read(buffer, sizeof buffer);
        size_t n = stream->LastRead();
        if (n == 0)
            break;
        result.append(buffer, n);
    }
    delete stream;
    return result;
}

} // namespace loader_test
