// Big-endian byte input over a toolkit stream, the way class files are read.
#pragma once

#include "util/Array.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cstdint>

/// Reads big-endian values forward from a stream it does not own. A short read throws
/// IOException with the operation's message; bytes already consumed stay consumed.
class ClassFileInput {
public:
    explicit ClassFileInput(wxInputStream* stream) : stream(stream) {}
    /// Reads from length bytes in memory, which the caller keeps alive and unchanged.
    ClassFileInput(const uint8_t* bytes, size_t length) : memory(bytes), memoryLeft(length) {}
    ClassFileInput(const ClassFileInput&) = delete;
    ClassFileInput& operator=(const ClassFileInput&) = delete;
    virtual ~ClassFileInput() = default;

    uint8_t ReadByte();
    uint16_t ReadUnsignedShort();
    uint32_t ReadUnsignedInt();
    uint64_t ReadUnsignedLong();
    float ReadFloat();
    double ReadDouble();

    /// Reads exactly n bytes into bytes (sized to n). Memory grows only as data actually
    /// arrives, so a length that lies costs a bounded allocation before the read fails.
    void ReadBuffer(uint32_t n, Array<uint8_t>& bytes);

    /// Reads and discards n bytes; throws "Can not read buffer" on a shortfall.
    void Skip(uint32_t n);

    /// Reads a u2 length and that many bytes of the class file's modified UTF-8.
    wxString ReadUTF();

    /// Decodes the class file's modified UTF-8: C0 80 is U+0000, a surrogate pair written as
    /// two three-byte sequences is one character; a malformed byte becomes U+FFFD.
    static wxString DecodeModifiedUtf8(const uint8_t* bytes, uint32_t length);

    static constexpr uint32_t kBufferSize = 10240;

private:
    void ReadExactly(void* target, size_t n, const wchar_t* message);

    wxInputStream* stream = nullptr; ///< Not owned; null when reading from memory
    const uint8_t* memory = nullptr; ///< The next byte of an input in memory
    size_t memoryLeft = 0;           ///< Bytes left at memory
    uint8_t buffer[kBufferSize]; ///< Receives short strings without allocation
};
