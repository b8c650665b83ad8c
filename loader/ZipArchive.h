// A ZIP archive read directly: the central directory once, entries by positional reads.
#pragma once

#include "util/ByteBuffer.h"
#include "util/List.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <mutex>

/// One file or directory of an archive's central directory, as stored there.
class ZipArchiveEntry {
public:
    bool IsDirectory() const { return name.EndsWith(wxS("/")); }
    bool IsEncrypted() const { return (flags & 0x0001) != 0; }

    wxString name;                ///< The stored name as UTF-8, invalid bytes shown as U+FFFD
    bool nameValid = true;        ///< The stored name was valid UTF-8 without NUL
    uint64_t localOffset = 0;     ///< File offset of the entry's local header
    uint64_t compressedSize = 0;  ///< Bytes of stored data
    uint64_t size = 0;            ///< Bytes once inflated
    uint32_t crc = 0;             ///< CRC-32 of the inflated bytes
    uint32_t externalAttributes = 0;
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;  ///< General purpose bits; bit 0 encryption, bit 3 data descriptor
    uint16_t method = 0; ///< 0 stored, 8 deflated; others are not read
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

/// A decompressor with its read buffers, made once and reset for each entry read through it:
/// an inflate state and a window per entry would cost an allocation each. It serves one read
/// at a time; a reader of many entries on one thread (an export worker) keeps one and passes it.
class ZipInflater {
public:
    ZipInflater();
    ~ZipInflater();
    ZipInflater(const ZipInflater&) = delete;
    ZipInflater& operator=(const ZipInflater&) = delete;

private:
    friend class ZipArchive;
    struct State;
    std::unique_ptr<State> state;
};

/// An archive file opened read-only. The constructor reads and checks the central
/// directory; afterwards the object is only read, so any number of threads may read
/// entries at once (each read uses positional reads on the one descriptor and a decompressor
/// of its own: the caller's, or one the archive keeps for reads that bring none). Every offset and length
/// taken from the file is checked against the file's size before it is used, and no entry is inflated past
/// its stated size.
class ZipArchive {
public:
    /// Throws LoaderException when the file cannot be read or is not a ZIP archive.
    explicit ZipArchive(const wxString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const wxString& GetPath() const { return path; }
    uint64_t GetFileSize() const { return fileSize; }
    uint32_t GetCount() const { return entries.GetCount(); }
    const ZipArchiveEntry& GetEntry(uint32_t index) const { return *entries[index]; }
    /// The archive comment's bytes.
    const ByteBuffer& GetComment() const { return comment; }

    /// Inflates the entry into out (replacing its contents) and checks its size and CRC.
    /// False with reason set when the entry cannot be read; out is then undefined.
    /// inflater (not owned, used by nobody else meanwhile) may be null.
    bool Read(const ZipArchiveEntry& entry, ByteBuffer& out, wxString& reason,
              ZipInflater* inflater = nullptr) const;

    /// Inflates the entry without keeping the bytes, checking its size and CRC; on success
    /// dataOffset is where its stored data starts. Memory stays bounded for any size.
    bool Verify(const ZipArchiveEntry& entry, uint64_t& dataOffset, wxString& reason,
                ZipInflater* inflater = nullptr) const;

    /// Reads exactly n bytes at offset; false on a short read or when the range is not in
    /// the file.
    bool ReadAt(uint64_t offset, void* target, size_t n) const;

    /// Entries larger than this once inflated are not read into memory.
    static constexpr uint64_t kMaxEntrySize = uint64_t(1) << 30;

    /// Decodes UTF-8, each byte of a malformed sequence becoming U+FFFD; valid is false
    /// when one was found or the text holds a NUL.
    static wxString DecodeName(const uint8_t* bytes, size_t length, bool& valid);

    /// Checks the entry's local header; dataOffset is then where its stored data starts.
    bool FindDataOffset(const ZipArchiveEntry& entry, uint64_t& dataOffset, wxString& reason) const;

private:
    void ReadCentralDirectory();
    /// Feeds the stored data through the decompressor (own, or one of the pool when null);
    /// out null discards the bytes.
    bool Inflate(const ZipArchiveEntry& entry, ByteBuffer* out, uint64_t& dataOffset, wxString& reason,
                 ZipInflater* own) const;
    bool Fits(uint64_t offset, uint64_t length) const {
        return offset <= fileSize && length <= fileSize - offset;
    }

    wxString path;
    int descriptor = -1;
    uint64_t fileSize = 0;
    PtrList<ZipArchiveEntry> entries; ///< In central directory order
    ByteBuffer comment;
    mutable std::mutex poolMutex;
    mutable PtrList<ZipInflater> pool; ///< Inflaters not in use, owned; one per reader at most
};
