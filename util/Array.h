// Fixed-size arrays: sized once with SetSize, then filled by index. PtrArray owns its
// non-null elements.
#pragma once

#include "util/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

/// An array of plain values that never shrinks; new elements are zero-filled.
template <typename T> class Array {
    static_assert(std::is_trivially_copyable<T>::value, "Array elements are moved by byte copies");

public:
    explicit Array(uint32_t initialSize = 0) { SetSizeExactly(initialSize); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    virtual ~Array() { std::free(data); }

    /// Grows to exactly n elements keeping the old ones; an array never shrinks.
    virtual void SetSize(uint32_t n) { SetSizeExactly(n); }

    uint32_t GetSize() const { return size; }

    T& Get(uint32_t index) {
        CheckIndex(index);
        return data[index];
    }
    const T& Get(uint32_t index) const {
        CheckIndex(index);
        return data[index];
    }
    void Set(uint32_t index, T value) {
        CheckIndex(index);
        data[index] = value;
    }
    T& operator[](uint32_t index) { return Get(index); }
    const T& operator[](uint32_t index) const { return Get(index); }

    /// The raw buffer (null while the size is 0), for readers that fill it in bulk.
    T* GetData() { return data; }
    const T* GetData() const { return data; }

    T* begin() { return data; }
    T* end() { return data + size; }
    const T* begin() const { return data; }
    const T* end() const { return data + size; }

protected:
    void CheckIndex(uint32_t index) const {
        if (index >= size)
            throw new OutOfBoundException(wxString());
    }

    void SetSizeExactly(uint32_t n) {
        if (size >= n)
            return;
        T* fresh = static_cast<T*>(std::realloc(data, sizeof(T) * size_t(n)));
        if (fresh == nullptr)
            throw std::bad_alloc();
        std::memset(static_cast<void*>(fresh + size), 0, sizeof(T) * (n - size));
        data = fresh;
        size = n;
    }

    uint32_t size = 0; ///< Number of elements
    T* data = nullptr; ///< Null while size is 0
};

/// An array that owns its non-null elements and deletes them, last first.
template <typename T> class PtrArray : public Array<T*> {
public:
    explicit PtrArray(uint32_t initialSize = 0) : Array<T*>(initialSize) {}
    ~PtrArray() override {
        for (uint32_t i = this->size; i > 0; --i) {
            T* element = this->data[i - 1];
            this->data[i - 1] = nullptr;
            delete element;
        }
    }
    void SetSize(uint32_t n) override { this->SetSizeExactly(n); }
};
