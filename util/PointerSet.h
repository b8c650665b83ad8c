// A hashed set of addresses, for passes that must visit each object of a graph once.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

/// A set of non-null pointers with open addressing; it never dereferences them.
class PointerSet {
public:
    PointerSet() = default;
    PointerSet(const PointerSet&) = delete;
    PointerSet& operator=(const PointerSet&) = delete;
    ~PointerSet() { std::free(slots); }

    /// Adds pointer; false when it was there already.
    bool Add(const void* pointer) {
        if ((count + 1) * 2 > capacity)
            Rehash(capacity == 0 ? 16 : capacity * 2);
        return Place(slots, capacity, pointer);
    }

    bool Contains(const void* pointer) const {
        if (capacity == 0)
            return false;
        for (uint32_t i = Slot(pointer, capacity);; i = (i + 1) & (capacity - 1)) {
            if (slots[i] == pointer)
                return true;
            if (slots[i] == nullptr)
                return false;
        }
    }

    uint32_t GetCount() const { return count; }

private:
    static uint32_t Slot(const void* pointer, uint32_t capacity) {
        uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(pointer));
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return uint32_t(key) & (capacity - 1);
    }

    bool Place(const void** table, uint32_t size, const void* pointer) {
        for (uint32_t i = Slot(pointer, size);; i = (i + 1) & (size - 1)) {
            if (table[i] == pointer)
                return false;
            if (table[i] == nullptr) {
                table[i] = pointer;
                if (table == slots)
                    ++count;
                return true;
            }
        }
    }

    void Rehash(uint32_t size) {
        auto* fresh = static_cast<const void**>(std::calloc(size, sizeof(const void*)));
        if (fresh == nullptr)
            throw std::bad_alloc();
        for (uint32_t i = 0; i < capacity; ++i)
            if (slots[i] != nullptr)
                Place(fresh, size, slots[i]);
        std::free(slots);
        slots = fresh;
        capacity = size;
    }

    const void** slots = nullptr; ///< capacity slots (a power of two), null where free
    uint32_t capacity = 0;        ///< Number of slots
    uint32_t count = 0;           ///< Pointers held
};
