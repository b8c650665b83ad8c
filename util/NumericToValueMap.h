// Chained hash maps keyed by integers of at most 32 bits; NumericToPtrMap owns its values.
#pragma once

#include "util/Array.h"

#include <cstdint>

/// One entry of a numeric map's bucket chain.
template <typename K, typename V> class NumericToValueMap_MapEntry {
public:
    NumericToValueMap_MapEntry(K key, V value, NumericToValueMap_MapEntry* next)
        : key(key), value(value), next(next) {}
    virtual ~NumericToValueMap_MapEntry() = default;

    K GetKey() const { return key; }
    V& GetValue() { return value; }
    NumericToValueMap_MapEntry* GetNext() const { return next; }

    K key;                                      ///< The integer key
    V value;                                    ///< The mapped value
    NumericToValueMap_MapEntry* next = nullptr; ///< The next entry of the same bucket
};

/// An entry that also deletes its value.
template <typename K, typename V> class NumericToPtrMap_MapEntry : public NumericToValueMap_MapEntry<K, V*> {
public:
    using NumericToValueMap_MapEntry<K, V*>::NumericToValueMap_MapEntry;
    ~NumericToPtrMap_MapEntry() override { delete this->value; }
};

/// A chained hash map from integers to plain values; bucket = key mod bucket count.
template <typename K, typename V> class NumericToValueMap {
    static_assert(sizeof(K) <= 4, "keys are integers of at most 32 bits");

public:
    using Entry = NumericToValueMap_MapEntry<K, V>;

    explicit NumericToValueMap(uint32_t bucketCount = 128) : bucketCount(bucketCount == 0 ? 1 : bucketCount) {
        buckets = new Entry*[this->bucketCount]();
    }
    NumericToValueMap(const NumericToValueMap&) = delete;
    NumericToValueMap& operator=(const NumericToValueMap&) = delete;
    virtual ~NumericToValueMap() {
        Clear();
        delete[] buckets;
    }

    /// Adds key or replaces its value (the old value is not deleted).
    void Put(K key, V value) {
        Entry*& head = buckets[Bucket(key)];
        for (Entry* entry = head; entry != nullptr; entry = entry->next) {
            if (entry->key == key) {
                entry->value = value;
                return;
            }
        }
        head = CreateEntry(key, value, head);
        ++count;
    }

    Entry* GetEntry(K key) const {
        for (Entry* entry = buckets[Bucket(key)]; entry != nullptr; entry = entry->next)
            if (entry->key == key)
                return entry;
        return nullptr;
    }

    /// The value for key, or a default value when the key is absent.
    V Get(K key) const {
        Entry* entry = GetEntry(key);
        return entry != nullptr ? entry->value : V{};
    }

    bool Contains(K key) const { return GetEntry(key) != nullptr; }
    uint32_t GetCount() const { return count; }

    /// Deletes every entry, buckets from the last to the first, each chain head to tail.
    void Clear() {
        for (uint32_t i = bucketCount; i > 0; --i) {
            Entry* entry = buckets[i - 1];
            buckets[i - 1] = nullptr;
            while (entry != nullptr) {
                Entry* next = entry->next;
                delete entry;
                entry = next;
            }
        }
        count = 0;
    }

    /// Calls f(entry) in iteration order: buckets ascending, each chain head to tail.
    template <typename F> void ForEach(F f) const {
        for (uint32_t i = 0; i < bucketCount; ++i)
            for (Entry* entry = buckets[i]; entry != nullptr; entry = entry->next)
                f(*entry);
    }

    void CopyValuesTo(Array<V>& array) const {
        array.SetSize(count);
        uint32_t i = 0;
        ForEach([&](Entry& entry) { array[i++] = entry.value; });
    }

protected:
    virtual Entry* CreateEntry(K key, V value, Entry* next) { return new Entry(key, value, next); }

    uint32_t Bucket(K key) const { return static_cast<uint32_t>(key) % bucketCount; }

    Entry** buckets = nullptr;  ///< Chain heads, bucketCount of them
    uint32_t bucketCount = 128; ///< Fixed at construction
    uint32_t count = 0;         ///< Number of entries added
};

/// A numeric map that owns its values.
template <typename K, typename V> class NumericToPtrMap : public NumericToValueMap<K, V*> {
public:
    using NumericToValueMap<K, V*>::NumericToValueMap;

protected:
    using Entry = NumericToValueMap_MapEntry<K, V*>;
    Entry* CreateEntry(K key, V* value, Entry* next) override {
        return new NumericToPtrMap_MapEntry<K, V>(key, value, next);
    }
};
