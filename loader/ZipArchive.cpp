// A ZIP archive read directly: the central directory once, entries by positional reads.
#include "loader/ZipArchive.h"

#include "util/Exception.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// Reads a ZIP archive through one open descriptor. The constructor opens the file and parses the
// central directory into entries, whose sizes and offsets the later reads rely on. Read and Verify
// both run Inflate, which locates the data through the entry's local header, decompresses it in
// chunks and checks length and CRC. Inflaters are borrowed from a pool under a mutex, and data is
// read by position, so reads do not disturb each other's file offset. Opening failures are thrown,
// while a bad entry gives false and a reason.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kEnd64LocatorSize = 20;
constexpr size_t kEnd64Size = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// The comment length is a 16-bit field, so this is the furthest the end record can lie from the
// end of the file, besides its own 22 bytes.
constexpr uint32_t kMaxCommentSize = 0xFFFF;
constexpr size_t kChunk = 65536;

// ZIP numbers are little-endian. Putting them together byte by byte works on any host byte order
// and at unaligned addresses, which the records often have.
uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before shifting, as a top byte of 0x80 or more shifted by 24
// would overflow an int. The bytes 50 4B 05 06 give 0x06054b50.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t U64(const uint8_t* p) {
    return uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
}

} // namespace

/// The decompressor and its read buffers.
struct ZipInflater::State {
    State() {
        // Negative window bits select raw deflate, because ZIP entries carry no zlib header or
        // trailer. If this fails, ready stays false and only deflated entries are refused; stored
        // ones need just the input buffer.
        if (inflateInit2(&stream, -MAX_WBITS) == Z_OK)
            ready = true;
    }
    ~State() {
        if (ready)
            inflateEnd(&stream);
    }
    z_stream stream{};
    bool ready = false;
    uint8_t input[kChunk];
    uint8_t scratch[kChunk]; ///< Output thrown away by Verify
};

ZipInflater::ZipInflater() : state(new State()) {}

ZipInflater::~ZipInflater() = default;

ZipArchive::ZipArchive(const wxString& archivePath) : path(archivePath) {
    descriptor = open(archivePath.fn_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw new LoaderException(wxString::Format(wxS("'%s' can not be read."), archivePath));
    struct stat status;
    // Only a regular file has a dependable size, and every later range check rests on that size.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        throw new LoaderException(wxString::Format(wxS("'%s' can not be read."), archivePath));
    }
    fileSize = uint64_t(status.st_size);
    try {
        ReadCentralDirectory();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the descriptor
        // has to be closed here.
        close(descriptor);
        throw;
    }
}

ZipArchive::~ZipArchive() {
    if (descriptor >= 0)
        close(descriptor);
}

// Reads exactly n bytes or fails. pread may deliver fewer bytes than asked, so the loop continues
// after the part received, and retries when a signal interrupts it. A result of 0 means the file
// ended early, for instance because it shrank after opening. pread leaves the shared file position
// alone, so concurrent calls can use one descriptor.
bool ZipArchive::ReadAt(uint64_t offset, void* target, size_t n) const {
    if (!Fits(offset, n))
        return false;
    uint8_t* out = static_cast<uint8_t*>(target);
    while (n > 0) {
        ssize_t got = pread(descriptor, out, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

// Decodes UTF-8 by hand so that a bad name still gives a usable text. A byte that starts no
// acceptable sequence becomes U+FFFD, clears valid, and decoding resumes at the very next byte. A
// zero byte also clears valid but is kept. For C3 A9, extra is 1 and code starts as 3, then (3 <<
// 6) | 0x29 gives U+00E9.
wxString ZipArchive::DecodeName(const uint8_t* bytes, size_t length, bool& valid) {
    valid = true;
    wxString text;
    text.reserve(length);
    size_t i = 0;
    while (i < length) {
        uint8_t b = bytes[i];
        if (b < 0x80) {
            if (b == 0)
                valid = false;
            text += wxUniChar(b);
            ++i;
            continue;
        }
        size_t extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        uint32_t code = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
        // The last continuation byte is at i + extra, so it must lie below length before the loop
        // reads it.
        bool good = extra > 0 && i + extra < length;
        for (size_t k = 1; good && k <= extra; ++k) {
            uint8_t c = bytes[i + k];
            if ((c & 0xC0) != 0x80)
                good = false;
            else
                code = (code << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        if (good && ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
                     (code >= 0xD800 && code <= 0xDFFF)))
            good = false;
        if (!good) {
            valid = false;
            text += wxUniChar(0xFFFD);
            ++i;
            continue;
        }
        text += wxUniChar(code);
        i += extra + 1;
    }
    return text;
}

void ZipArchive::ReadCentralDirectory() {
    wxString invalid = wxString::Format(wxS("'%s' is not a valid archive."), path);
    // The end record sits in the last 22 + 65535 bytes; search it backwards.
    uint64_t tail = fileSize < kEndSize + kMaxCommentSize ? fileSize : kEndSize + kMaxCommentSize;
    if (tail < kEndSize)
        throw new LoaderException(invalid);
    ByteBuffer buffer;
    buffer.SetLength(size_t(tail));
    if (!ReadAt(fileSize - tail, buffer.GetData(), size_t(tail)))
        throw new LoaderException(invalid);
    const uint8_t* data = buffer.GetData();
    // Starts one past the last possible position because the loop decrements first. A 22-byte file
    // gives end = 1 and so tests offset 0 alone.
    size_t end = size_t(tail) - kEndSize + 1;
    bool found = false;
    while (end > 0) {
        --end;
        // The signature bytes can also occur by chance, so the comment length must fit in the tail
        // as well. This also keeps the copy of the comment below inside the buffer.
        if (U32(data + end) == kEndSignature && end + kEndSize + U16(data + end + 20) <= tail) {
            found = true;
            break;
        }
    }
    if (!found)
        throw new LoaderException(invalid);
    uint64_t endOffset = fileSize - tail + end;
    const uint8_t* record = data + end;
    uint64_t count = U16(record + 10);
    uint64_t directorySize = U32(record + 12);
    uint64_t directoryOffset = U32(record + 16);
    comment.Append(record + kEndSize, U16(record + 20));

    // A field filled with ones says that the real value is in the ZIP64 end record, found through
    // a locator directly before the ordinary end record. Without a locator there, the values are
    // taken literally, since a count of 65535 can be genuine.
    if ((count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) &&
        endOffset >= kEnd64LocatorSize) {
        uint8_t locator[kEnd64LocatorSize];
        if (ReadAt(endOffset - kEnd64LocatorSize, locator, sizeof locator) &&
            U32(locator) == kEnd64LocatorSignature) {
            uint8_t end64[kEnd64Size];
            if (!ReadAt(U64(locator + 8), end64, sizeof end64) || U32(end64) != kEnd64Signature)
                throw new LoaderException(invalid);
            count = U64(end64 + 32);
            directorySize = U64(end64 + 40);
            directoryOffset = U64(end64 + 48);
        }
    }
    // Each record takes at least 46 bytes, so a 100-byte directory can hold at most 2 entries.
    // Dividing avoids the overflow that count * 46 could have, and the check comes before memory
    // is reserved for count entries.
    if (!Fits(directoryOffset, directorySize) || count > directorySize / kCentralSize)
        throw new LoaderException(invalid);

    ByteBuffer directory;
    directory.SetLength(size_t(directorySize));
    if (directorySize > 0 && !ReadAt(directoryOffset, directory.GetData(), size_t(directorySize)))
        throw new LoaderException(invalid);
    entries.EnsureCapacity(uint32_t(count));
    const uint8_t* p = directory.GetData();
    size_t position = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // position never exceeds directorySize, because the whole record is checked before
        // position advances; the unsigned subtraction therefore cannot wrap.
        if (directorySize - position < kCentralSize || U32(p + position) != kCentralSignature)
            throw new LoaderException(invalid);
        const uint8_t* h = p + position;
        size_t nameLength = U16(h + 28), extraLength = U16(h + 30), commentLength = U16(h + 32);
        size_t recordSize = kCentralSize + nameLength + extraLength + commentLength;
        if (directorySize - position < recordSize)
            throw new LoaderException(invalid);
        // The unique_ptr frees the entry if decoding its name throws; ownership passes to the list
        // at the end of the pass.
        std::unique_ptr<ZipArchiveEntry> entry(new ZipArchiveEntry());
        entry->versionMadeBy = U16(h + 4);
        entry->flags = U16(h + 8);
        entry->method = U16(h + 10);
        entry->dosTime = U16(h + 12);
        entry->dosDate = U16(h + 14);
        entry->crc = U32(h + 16);
        entry->compressedSize = U32(h + 20);
        entry->size = U32(h + 24);
        entry->externalAttributes = U32(h + 38);
        entry->localOffset = U32(h + 42);
        entry->name = DecodeName(h + kCentralSize, nameLength, entry->nameValid);
        // A ZIP64 extra field holds, in this order, the values whose 32-bit fields are full.
        const uint8_t* extra = h + kCentralSize + nameLength;
        // Extra data is a run of blocks, each with a 2-byte id, a 2-byte length and its content. A
        // block that claims more than is left ends the scan without rejecting the entry.
        for (size_t at = 0; at + 4 <= extraLength;) {
            uint16_t id = U16(extra + at);
            size_t length = U16(extra + at + 2);
            if (at + 4 + length > extraLength)
                break;
            if (id == 0x0001) {
                const uint8_t* value = extra + at + 4;
                size_t left = length;
                uint64_t* fields[] = {entry->size == 0xFFFFFFFF ? &entry->size : nullptr,
                                      entry->compressedSize == 0xFFFFFFFF ? &entry->compressedSize : nullptr,
                                      entry->localOffset == 0xFFFFFFFF ? &entry->localOffset : nullptr};
                // Fields that are not full have no value in the block, so they are skipped without
                // advancing. If size and localOffset are full but compressedSize is not, the first
                // 8 bytes go to size and the next 8 to localOffset.
                for (uint64_t* field : fields) {
                    if (field == nullptr)
                        continue;
                    if (left < 8)
                        break;
                    *field = U64(value);
                    value += 8;
                    left -= 8;
                }
            }
            at += 4 + length;
        }
        entries.Add(entry.release());
        position += recordSize;
    }
}

// The name and extra lengths come from the local header, as its extra field may differ in length
// from the central one. With localOffset 100, a 5-byte name and no extra data, the content starts
// at 100 + 30 + 5 = 135.
bool ZipArchive::FindDataOffset(const ZipArchiveEntry& entry, uint64_t& dataOffset, wxString& reason) const {
    uint8_t header[kLocalSize];
    if (!ReadAt(entry.localOffset, header, sizeof header) || U32(header) != kLocalSignature) {
        reason = wxS("bad local header");
        return false;
    }
    uint64_t start = entry.localOffset + kLocalSize + U16(header + 26) + U16(header + 28);
    if (!Fits(start, entry.compressedSize)) {
        reason = wxS("data past the end of the archive");
        return false;
    }
    dataOffset = start;
    return true;
}

// Shared body of Read and Verify: with out null, the same checks run but the bytes are thrown
// away. dataOffset is set as soon as the local header is accepted, so it may be filled even when a
// later check fails.
bool ZipArchive::Inflate(const ZipArchiveEntry& entry, ByteBuffer* out, uint64_t& dataOffset,
                         wxString& reason, ZipInflater* own) const {
    if (entry.IsEncrypted()) {
        reason = wxS("encrypted");
        return false;
    }
    if (entry.method != 0 && entry.method != 8) {
        reason = wxString::Format(wxS("unknown compression method %u"), unsigned(entry.method));
        return false;
    }
    // The limit matters only when the content is held in memory; verifying uses fixed buffers
    // whatever the size.
    if (out != nullptr && entry.size > kMaxEntrySize) {
        reason = wxS("too large");
        return false;
    }
    if (!FindDataOffset(entry, dataOffset, reason))
        return false;
    // Without an inflater of the caller's, one of the archive's serves this read and goes back
    // to it afterwards, so that readers of many entries do not make one each time.
    std::unique_ptr<ZipInflater> pooled;
    // The lock covers only the removal, so decompression runs in parallel, and each pooled
    // inflater has one user at a time.
    if (own == nullptr) {
        std::lock_guard<std::mutex> lock(poolMutex);
        if (!pool.IsEmpty())
            pooled.reset(pool.RemoveAt(pool.GetCount() - 1));
    }
    if (own == nullptr && !pooled)
        pooled.reset(new ZipInflater());
    // Returns the borrowed inflater on each way out, early returns and exceptions included. It
    // must be declared after pooled: locals are destroyed in reverse order, so this runs while
    // pooled still holds the inflater. With a caller's inflater, pooled is empty and nothing is
    // returned.
    struct GiveBack {
        const ZipArchive& archive;
        std::unique_ptr<ZipInflater>& pooled;
        ~GiveBack() {
            if (!pooled)
                return;
            std::lock_guard<std::mutex> lock(archive.poolMutex);
            archive.pool.Add(pooled.release());
        }
    } giveBack{*this, pooled};
    ZipInflater::State& inflater = own != nullptr ? *own->state : *pooled->state;
    if (out != nullptr) {
        out->Clear();
        out->Reserve(size_t(entry.size));
    }
    uLong crc = crc32(0, Z_NULL, 0);
    uint64_t produced = 0;
    uint64_t consumed = 0;
    if (entry.method == 0) {
        // The range check covered compressedSize, but the loop below reads size bytes, so the two
        // must agree for stored data.
        if (entry.compressedSize != entry.size) {
            reason = wxS("stored size differs from its length");
            return false;
        }
        while (consumed < entry.size) {
            // An entry of 70000 bytes is read as 65536 and then 4464. When verifying, the
            // inflater's input buffer serves as the throwaway target.
            size_t n = entry.size - consumed < kChunk ? size_t(entry.size - consumed) : kChunk;
            uint8_t* target = out != nullptr ? out->GetData() + consumed : inflater.input;
            if (!ReadAt(dataOffset + consumed, target, n)) {
                reason = wxS("data past the end of the archive");
                return false;
            }
            crc = crc32(crc, target, uInt(n));
            consumed += n;
        }
        produced = consumed;
    } else {
        if (!inflater.ready) {
            reason = wxS("no decompressor");
            return false;
        }
        z_stream& z = inflater.stream;
        // The inflater may have served another entry, even one that failed midway. Resetting drops
        // that state but keeps zlib's allocations, which is what makes reuse worthwhile.
        inflateReset(&z);
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (consumed >= entry.compressedSize) {
                    reason = wxS("broken deflate stream");
                    return false;
                }
                size_t n = entry.compressedSize - consumed < kChunk ? size_t(entry.compressedSize - consumed)
                                                                    : kChunk;
                if (!ReadAt(dataOffset + consumed, inflater.input, n)) {
                    reason = wxS("data past the end of the archive");
                    return false;
                }
                consumed += n;
                z.next_in = inflater.input;
                z.avail_in = uInt(n);
            }
            uint8_t* target;
            size_t room;
            if (out != nullptr) {
                // One byte of room past the stated size shows a stream that is longer.
                target = out->GetData() + produced;
                room = size_t(entry.size - produced);
                // With a stated size of 10 and 10 bytes made, the next call gets one spare byte; a
                // stream that fills it brings produced to 11 and is refused below.
                if (room == 0) {
                    out->Reserve(size_t(produced) + 1);
                    target = out->GetData() + produced;
                    room = 1;
                }
            } else {
                target = inflater.scratch;
                room = kChunk;
            }
            z.next_out = target;
            z.avail_out = uInt(room);
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                z.avail_in = 0;
                reason = wxS("broken deflate stream");
                return false;
            }
            size_t made = room - z.avail_out;
            crc = crc32(crc, target, uInt(made));
            produced += made;
            // Checked after each call, so a stream that expands far beyond its stated size is
            // stopped within one chunk instead of being decompressed to its end.
            if (produced > entry.size) {
                z.avail_in = 0;
                reason = wxS("longer than its stated size");
                return false;
            }
        }
        // inflateReset does not clear avail_in, so leftover input would be taken for the start of
        // the next entry. Each return from the loop therefore leaves it at 0.
        z.avail_in = 0;
    }
    if (produced != entry.size) {
        reason = wxS("shorter than its stated size");
        return false;
    }
    // The checksum covers the uncompressed bytes, so it also catches damage that still decodes to
    // the right length.
    if (uint32_t(crc) != entry.crc) {
        reason = wxS("CRC mismatch");
        return false;
    }
    // The bytes were written straight into reserved storage; the length is set only once size and
    // checksum agree.
    if (out != nullptr)
        out->SetLength(size_t(produced));
    return true;
}

// The data offset is of no use to this caller and is dropped. A passed inflater must not be in use
// by another thread, as its stream and buffers are overwritten.
bool ZipArchive::Read(const ZipArchiveEntry& entry, ByteBuffer& out, wxString& reason,
                      ZipInflater* inflater) const {
    uint64_t dataOffset = 0;
    return Inflate(entry, &out, dataOffset, reason, inflater);
}

// The null output sends the content through scratch memory, so checking a large entry needs no
// buffer of its size.
bool ZipArchive::Verify(const ZipArchiveEntry& entry, uint64_t& dataOffset, wxString& reason,
                        ZipInflater* inflater) const {
    return Inflate(entry, nullptr, dataOffset, reason, inflater);
}
