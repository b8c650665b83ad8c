// Growable lists: List holds plain values (or pointers it does not own), PtrList owns
// the objects its pointer elements point to.
#pragma once

#include "util/Exception.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

/// A growable list of plain values, moved by byte copies.
template <typename T> class List {
    static_assert(std::is_trivially_copyable<T>::value, "List elements are moved by byte copies");

public:
    explicit List(uint32_t initialCapacity = 0) {
        if (initialCapacity > 0)
            Reallocate(initialCapacity, false);
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    virtual ~List() { std::free(block); }

    /// Forgets the elements; capacity and buffer stay.
    virtual void Clear() { count = 0; }

    /// Makes room for exactly n slots when the list has fewer.
    virtual void EnsureCapacity(uint32_t n) {
        if (capacity < n)
            Reallocate(n, false);
    }

    uint32_t GetCount() const { return count; }
    bool IsEmpty() const { return count == 0; }

    T& Get(uint32_t index) {
        CheckIndex(index);
        return data[index];
    }
    const T& Get(uint32_t index) const {
        CheckIndex(index);
        return data[index];
    }
    T& operator[](uint32_t index) { return Get(index); }
    const T& operator[](uint32_t index) const { return Get(index); }

    /// The last element; the list must not be empty.
    T& GetLast() { return Get(count - 1); }

    /// Stores value at index and returns the element it replaced.
    T Set(uint32_t index, T value) {
        CheckIndex(index);
        T old = data[index];
        data[index] = value;
        return old;
    }

    /// Removes and returns the element at index, shifting the later ones down.
    T RemoveAt(uint32_t index) {
        CheckIndex(index);
        T old = data[index];
        std::memmove(static_cast<void*>(data + index), data + index + 1, sizeof(T) * (count - index - 1));
        --count;
        return old;
    }
    T RemoveFirst() { return RemoveAt(0); }

    T Add(T value) {
        if (count >= capacity)
            Grow();
        data[count++] = value;
        return value;
    }

    /// Appends the n elements at items in one copy (for long runs of bytes).
    void AddAll(const T* items, uint32_t n) {
        if (n == 0)
            return;
        GrowFor(n);
        std::memcpy(static_cast<void*>(data + count), items, sizeof(T) * n);
        count += n;
    }

    /// Appends n slots for the caller to fill and returns the first of them.
    T* AddUninitialised(uint32_t n) {
        GrowFor(n);
        T* first = data + count;
        count += n;
        return first;
    }

    /// Drops the elements from index n on (nothing is deleted); n at most the count.
    void Truncate(uint32_t n) {
        if (n < count)
            count = n;
    }

    /// Appends n copies of value.
    void AddRepeated(T value, uint32_t n) {
        GrowFor(n);
        for (uint32_t i = 0; i < n; ++i)
            data[count + i] = value;
        count += n;
    }

    /// Inserts value at index; the caller guarantees index <= count.
    void Insert(uint32_t index, T value) {
        Grow();
        std::memmove(static_cast<void*>(data + index + 1), data + index, sizeof(T) * (count - index));
        data[index] = value;
        ++count;
    }

    /// Appends all of other's elements and empties other (nothing is deleted).
    void MoveAllFrom(List& other) {
        if (&other == this)
            return;
        EnsureCapacity(count + other.count);
        if (other.count > 0)
            std::memcpy(static_cast<void*>(data + count), other.data, sizeof(T) * other.count);
        count += other.count;
        other.count = 0;
    }

    /// Moves the elements fromIndex <= i < toIndex to the end of target and closes the gap.
    void MoveRangeTo(uint32_t fromIndex, uint32_t toIndex, List& target) {
        if (fromIndex >= count)
            throw new OutOfBoundException(wxS("'fromIndex' out of bounds"));
        if (toIndex > count)
            throw new OutOfBoundException(wxS("'toIndex' out of bounds"));
        if (fromIndex > toIndex)
            throw new OutOfBoundException(wxS("'fromIndex' is bigger or equals to 'toIndex'"));
        if (&target == this)
            return;
        uint32_t n = toIndex - fromIndex;
        if (n == 0)
            return;
        uint32_t staying = count - n;
        if (target.count == 0 && staying < n) {
            // Moving the long middle of a list into an empty one (the body of a statement
            // cut out of its list): the target takes the buffer and the few elements that
            // stay are copied back, so the cost follows the smaller side.
            std::swap(block, target.block);
            std::swap(data, target.data);
            std::swap(capacity, target.capacity);
            std::swap(count, target.count);
            T* all = target.data;
            uint32_t total = target.count;
            EnsureCapacity(staying);
            if (fromIndex > 0)
                std::memcpy(static_cast<void*>(data), all, sizeof(T) * fromIndex);
            if (toIndex < total)
                std::memcpy(static_cast<void*>(data + fromIndex), all + toIndex,
                            sizeof(T) * (total - toIndex));
            count = staying;
            target.data += fromIndex;
            target.capacity -= fromIndex;
            target.count = n;
            return;
        }
        target.EnsureCapacity(target.count + n);
        std::memcpy(static_cast<void*>(target.data + target.count), data + fromIndex, sizeof(T) * n);
        target.count += n;
        std::memmove(static_cast<void*>(data + fromIndex), data + toIndex, sizeof(T) * (count - toIndex));
        count -= n;
    }

    /// Index of the first element equal to value, or -1.
    int IndexOf(const T& value) const {
        for (uint32_t i = 0; i < count; ++i)
            if (data[i] == value)
                return static_cast<int>(i);
        return -1;
    }

    uint32_t GetCapacity() const { return capacity; }

    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

protected:
    void CheckIndex(uint32_t index) const {
        if (index >= count)
            throw new OutOfBoundException(wxS("Index out of bounds"));
    }

    // Room for n more elements, growing as Add does so that a run of appends stays linear.
    void GrowFor(uint32_t n) {
        if (uint64_t(count) + n <= capacity)
            return;
        if (uint64_t(count) + n > UINT32_MAX)
            throw new OutOfBoundException(wxS("Index out of bounds"));
        uint64_t next = uint64_t(capacity) * 3 / 2 + 10;
        while (next < uint64_t(count) + n)
            next = next * 3 / 2 + 10;
        EnsureCapacity(next > UINT32_MAX ? UINT32_MAX : uint32_t(next));
    }

    // Capacity grows by half plus ten until it exceeds count: 10, 25, 47, 80, ...
    void Grow() {
        if (count < capacity)
            return;
        if (count == UINT32_MAX)
            throw new OutOfBoundException(wxS("Index out of bounds"));
        uint64_t next = uint64_t(capacity) * 3 / 2 + 10;
        while (next <= count)
            next = next * 3 / 2 + 10;
        EnsureCapacity(next > UINT32_MAX ? UINT32_MAX : uint32_t(next));
    }

    void Reallocate(uint32_t n, bool zeroFill) {
        T* fresh = static_cast<T*>(zeroFill ? std::calloc(n, sizeof(T)) : std::malloc(sizeof(T) * size_t(n)));
        if (fresh == nullptr)
            throw std::bad_alloc();
        if (count > 0)
            std::memcpy(static_cast<void*>(fresh), data, sizeof(T) * count);
        std::free(block);
        block = data = fresh;
        capacity = n;
    }

    uint32_t capacity = 0; ///< Number of element slots from data on
    uint32_t count = 0;    ///< Number of elements in use
    T* data = nullptr;     ///< The first element's slot, null while nothing is allocated
    T* block = nullptr;    ///< The allocation data lies in; past its start once a move left its front
};

/// A list that owns the objects its elements point to and deletes them, last first.
template <typename T> class PtrList : public List<T*> {
    using Base = List<T*>;

public:
    explicit PtrList(uint32_t initialCapacity = 0) {
        if (initialCapacity > 0)
            this->Reallocate(initialCapacity, true);
    }
    ~PtrList() override { DeleteElements(); }

    void Clear() override {
        DeleteElements();
        this->count = 0;
    }

    void EnsureCapacity(uint32_t n) override {
        if (this->capacity < n)
            this->Reallocate(n, true);
    }

private:
    void DeleteElements() {
        for (uint32_t i = this->count; i > 0; --i) {
            T* element = this->data[i - 1];
            this->data[i - 1] = nullptr;
            delete element;
        }
    }
};
