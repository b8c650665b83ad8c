// Big-endian byte input and the class file's modified UTF-8.
#include "util/ClassFileInput.h"

#include "util/Exception.h"

#include <cstring>
#include <memory>

void ClassFileInput::ReadExactly(void* target, size_t n, const wchar_t* message) {
    uint8_t* out = static_cast<uint8_t*>(target);
    if (stream == nullptr) {
        if (memoryLeft < n)
            throw new IOException(message);
        std::memcpy(out, memory, n);
        memory += n;
        memoryLeft -= n;
        return;
    }
    size_t done = 0;
    // A stream may deliver fewer bytes per call than asked (compressed archive entries do),
    // so keep reading until it stops delivering.
    while (done < n) {
        stream->Read(out + done, n - done);
        size_t got = stream->LastRead();
        if (got == 0)
            throw new IOException(message);
        done += got;
    }
}

uint8_t ClassFileInput::ReadByte() {
    uint8_t b;
    ReadExactly(&b, 1, L"Can not read byte");
    return b;
}

uint16_t ClassFileInput::ReadUnsignedShort() {
    uint8_t b[2];
    ReadExactly(b, 2, L"Can not read unsigned short");
    return uint16_t((b[0] << 8) | b[1]);
}

uint32_t ClassFileInput::ReadUnsignedInt() {
    uint8_t b[4];
    ReadExactly(b, 4, L"Can not read unsigned int");
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

uint64_t ClassFileInput::ReadUnsignedLong() {
    uint8_t b[8];
    ReadExactly(b, 8, L"Can not read unsigned long");
    uint64_t value = 0;
    for (uint8_t byte : b)
        value = (value << 8) | byte;
    return value;
}

float ClassFileInput::ReadFloat() {
    uint32_t bits = ReadUnsignedInt();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double ClassFileInput::ReadDouble() {
    uint64_t bits = ReadUnsignedLong();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void ClassFileInput::ReadBuffer(uint32_t n, Array<uint8_t>& bytes) {
    constexpr uint32_t kStep = 1u << 20;
    uint32_t done = 0;
    while (done < n) {
        uint32_t step = n - done;
        uint32_t limit = done < kStep ? kStep : done; // grow geometrically past the first step
        if (step > limit)
            step = limit;
        bytes.SetSize(done + step);
        ReadExactly(bytes.GetData() + done, step, L"Can not read buffer");
        done += step;
    }
}

void ClassFileInput::Skip(uint32_t n) {
    while (n > 0) {
        uint32_t step = n < kBufferSize ? n : kBufferSize;
        ReadExactly(buffer, step, L"Can not read buffer");
        n -= step;
    }
}

wxString ClassFileInput::ReadUTF() {
    uint16_t length = ReadUnsignedShort();
    if (length == 0)
        return wxString();
    // u2 lengths always fit the fixed buffer; the heap path is kept for its contract.
    if (length < kBufferSize) {
        ReadExactly(buffer, length, L"Can not read buffer");
        return DecodeModifiedUtf8(buffer, length);
    }
    std::unique_ptr<uint8_t[]> heap(new uint8_t[length]);
    ReadExactly(heap.get(), length, L"Can not read buffer");
    return DecodeModifiedUtf8(heap.get(), length);
}

namespace {

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes one one-, two- or three-byte sequence at bytes[i]; returns its length, or 0 when
// the bytes there are malformed.
uint32_t DecodeUnit(const uint8_t* bytes, uint32_t length, uint32_t i, uint32_t& unit) {
    uint8_t b = bytes[i];
    if (b < 0x80) {
        unit = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0 && i + 1 < length && IsContinuation(bytes[i + 1])) {
        unit = (uint32_t(b & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
        return 2;
    }
    if ((b & 0xF0) == 0xE0 && i + 2 < length && IsContinuation(bytes[i + 1]) && IsContinuation(bytes[i + 2])) {
        unit = (uint32_t(b & 0x0F) << 12) | (uint32_t(bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
        return 3;
    }
    // Standard four-byte UTF-8 is not the class file's form, but accept it rather than
    // lose the character.
    if ((b & 0xF8) == 0xF0 && i + 3 < length && IsContinuation(bytes[i + 1]) && IsContinuation(bytes[i + 2]) &&
        IsContinuation(bytes[i + 3])) {
        unit = (uint32_t(b & 0x07) << 18) | (uint32_t(bytes[i + 1] & 0x3F) << 12) |
               (uint32_t(bytes[i + 2] & 0x3F) << 6) | (bytes[i + 3] & 0x3F);
        return unit <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

// Stores codePoint at out as one or (beside 16-bit wchar_t) two units; returns the units stored.
uint32_t StoreCodePoint(wchar_t* out, uint32_t codePoint) {
#if SIZEOF_WCHAR_T == 2
    if (codePoint > 0xFFFF) {
        codePoint -= 0x10000;
        out[0] = wchar_t(0xD800 + (codePoint >> 10));
        out[1] = wchar_t(0xDC00 + (codePoint & 0x3FF));
        return 2;
    }
#endif
    out[0] = wchar_t(codePoint);
    return 1;
}

} // namespace

wxString ClassFileInput::DecodeModifiedUtf8(const uint8_t* bytes, uint32_t length) {
    // Each byte gives at most one unit (a four-byte sequence at most two), so the text is
    // decoded into a buffer of length units and made into a string once.
    wchar_t small[256];
    std::unique_ptr<wchar_t[]> large;
    wchar_t* out = small;
    if (length > sizeof(small) / sizeof(small[0])) {
        large.reset(new wchar_t[length]);
        out = large.get();
    }
    uint32_t n = 0;
    uint32_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            out[n++] = wchar_t(bytes[i++]);
            continue;
        }
        uint32_t unit = 0;
        uint32_t used = DecodeUnit(bytes, length, i, unit);
        if (used == 0) {
            out[n++] = wchar_t(0xFFFD);
            ++i;
            continue;
        }
        i += used;
        if (unit >= 0xD800 && unit <= 0xDBFF && i < length) {
            uint32_t low = 0;
            uint32_t lowUsed = DecodeUnit(bytes, length, i, low);
            if (lowUsed == 3 && low >= 0xDC00 && low <= 0xDFFF) {
                n += StoreCodePoint(out + n, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += lowUsed;
                continue;
            }
        }
        // A lone surrogate stays as it is: string constants may hold one, and the writers
        // escape it.
        n += StoreCodePoint(out + n, unit);
    }
    return wxString(out, size_t(n));
}
