// A growable block of bytes that keeps its storage when emptied, for buffers reused
// from one entry or class to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

/// Bytes with a length and a capacity; Clear keeps the storage. Not copyable.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { std::free(data); }

    const uint8_t* GetData() const { return data; }
    uint8_t* GetData() { return data; }
    size_t GetLength() const { return length; }
    size_t GetCapacity() const { return capacity; }
    bool IsEmpty() const { return length == 0; }

    void Clear() { length = 0; }

    /// Makes room for n bytes in all; throws std::bad_alloc when memory runs out.
    void Reserve(size_t n) {
        if (n <= capacity)
            return;
        size_t grown = capacity + capacity / 2;
        if (grown < n)
            grown = n;
        uint8_t* fresh = static_cast<uint8_t*>(std::realloc(data, grown));
        if (fresh == nullptr)
            throw std::bad_alloc();
        data = fresh;
        capacity = grown;
    }

    /// Sets the length to n (n at most the capacity after Reserve); new bytes are undefined.
    void SetLength(size_t n) {
        Reserve(n);
        length = n;
    }

    void Append(const void* bytes, size_t n) {
        if (n == 0)
            return;
        Reserve(length + n);
        std::memcpy(data + length, bytes, n);
        length += n;
    }

    /// Gives the storage back when it grew past keep bytes, so one huge entry does not
    /// pin its memory for the rest of the run.
    void Shrink(size_t keep) {
        if (capacity <= keep)
            return;
        std::free(data);
        data = nullptr;
        capacity = 0;
        length = 0;
    }

    void Swap(ByteBuffer& other) {
        std::swap(data, other.data);
        std::swap(length, other.length);
        std::swap(capacity, other.capacity);
    }

private:
    uint8_t* data = nullptr; ///< Owned; null while nothing was reserved
    size_t length = 0;       ///< Bytes in use
    size_t capacity = 0;     ///< Bytes allocated
};
