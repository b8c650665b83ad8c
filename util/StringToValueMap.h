// Chained hash maps keyed by strings: StringToValueMap holds values, StringToPtrMap owns
// them, FastStringToPtrMap pre-allocates its entries for large fills. Maps never rehash.
#pragma once

#include "util/Array.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

/// One entry of a string map's bucket chain.
template <typename V> class StringToValueMap_MapEntry {
public:
    StringToValueMap_MapEntry() = default;
    StringToValueMap_MapEntry(const wxString& key, uint32_t hash, V value, StringToValueMap_MapEntry* next)
        : key(key), hash(hash), value(value), next(next) {}
    virtual ~StringToValueMap_MapEntry() = default;

    const wxString& GetKey() const { return key; }
    V& GetValue() { return value; }
    const V& GetValue() const { return value; }
    StringToValueMap_MapEntry* GetNext() const { return next; }

    wxString key;                              ///< A counted copy of the caller's key
    uint32_t hash = 0;                         ///< The key's hash, compared before the strings
    V value{};                                 ///< The mapped value
    StringToValueMap_MapEntry* next = nullptr; ///< The next entry of the same bucket
};

/// An entry that also deletes its value.
template <typename V> class StringToPtrMap_MapEntry : public StringToValueMap_MapEntry<V*> {
public:
    using StringToValueMap_MapEntry<V*>::StringToValueMap_MapEntry;
    ~StringToPtrMap_MapEntry() override { delete this->value; }
};

/// A pre-constructed entry of FastStringToPtrMap.
template <typename V> class FastStringToPtrMap_MapEntry : public StringToPtrMap_MapEntry<V> {
public:
    using StringToPtrMap_MapEntry<V>::StringToPtrMap_MapEntry;
};

/// A chained hash map from strings to plain values; 128 buckets unless told otherwise.
template <typename V> class StringToValueMap {
public:
    using Entry = StringToValueMap_MapEntry<V>;

    StringToValueMap() { buckets = new Entry*[bucketCount](); }
    StringToValueMap(const StringToValueMap&) = delete;
    StringToValueMap& operator=(const StringToValueMap&) = delete;
    virtual ~StringToValueMap() {
        ClearEntries();
        delete[] buckets;
    }

    /// Deletes every entry (and, in the owning flavours, every value).
    virtual void Clear() { ClearEntries(); }

    /// Replaces the buckets by n empty ones (0 is taken as 1); meant for an empty map.
    virtual void SetBucketCount(uint32_t n) {
        if (n == 0)
            n = 1;
        if (n == bucketCount)
            return;
        Clear();
        delete[] buckets;
        buckets = new Entry*[n]();
        bucketCount = n;
    }

    /// Adds key or replaces its value (the old value is not deleted).
    void Put(const wxString& key, V value) {
        uint32_t hash = Hash(key);
        Entry*& head = buckets[hash % bucketCount];
        for (Entry* entry = head; entry != nullptr; entry = entry->next) {
            if (entry->hash == hash && entry->key == key) {
                entry->value = value;
                return;
            }
        }
        head = CreateEntry(key, hash, value, head);
        ++count;
    }

    Entry* GetEntry(const wxString& key) const {
        if (bucketCount == 0)
            return nullptr;
        uint32_t hash = Hash(key);
        for (Entry* entry = buckets[hash % bucketCount]; entry != nullptr; entry = entry->next)
            if (entry->hash == hash && entry->key == key)
                return entry;
        return nullptr;
    }

    /// The value for key, or a default value when the key is absent.
    V Get(const wxString& key) const {
        Entry* entry = GetEntry(key);
        return entry != nullptr ? entry->value : V{};
    }

    bool Contains(const wxString& key) const { return GetEntry(key) != nullptr; }

    uint32_t GetCount() const { return count; }
    uint32_t GetBucketCount() const { return bucketCount; }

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

    void CopyKeysTo(wxArrayString& keys) const {
        ForEach([&](Entry& entry) { keys.Add(entry.key); });
    }

    /// Hash = hash * 33 + character, in wrapping 32-bit arithmetic.
    static uint32_t Hash(const wxString& key) {
        uint32_t hash = 0;
        for (wxString::const_iterator it = key.begin(); it != key.end(); ++it)
            hash = hash * 33 + static_cast<uint32_t>((*it).GetValue());
        return hash;
    }

protected:
    virtual Entry* CreateEntry(const wxString& key, uint32_t hash, V value, Entry* next) {
        return new Entry(key, hash, value, next);
    }

    // Buckets from the last to the first, each chain from head to tail.
    void ClearEntries() {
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

    Entry** buckets = nullptr;  ///< Chain heads, bucketCount of them
    uint32_t bucketCount = 128; ///< Only SetBucketCount changes it
    uint32_t count = 0;         ///< Number of entries added
};

/// A string map that owns its values.
template <typename V> class StringToPtrMap : public StringToValueMap<V*> {
protected:
    using Entry = StringToValueMap_MapEntry<V*>;
    Entry* CreateEntry(const wxString& key, uint32_t hash, V* value, Entry* next) override {
        return new StringToPtrMap_MapEntry<V>(key, hash, value, next);
    }
};

/// An owning string map whose entries come from one pre-allocated block, so that tens of
/// thousands of names are added without an allocation per entry. Starts with one bucket.
template <typename V> class FastStringToPtrMap : public StringToPtrMap<V> {
    using Entry = StringToValueMap_MapEntry<V*>;
    using FastEntry = FastStringToPtrMap_MapEntry<V>;

public:
    FastStringToPtrMap() { this->SetBucketCount(1); }
    ~FastStringToPtrMap() override {
        Clear();
        delete[] entries;
    }

    /// Pre-constructs n entries (clearing the map) when n differs from the reserved number.
    void ReserveEntries(uint32_t n) {
        if (n == entryCapacity)
            return;
        Clear();
        delete[] entries;
        entries = n > 0 ? new FastEntry[n] : nullptr;
        entryCapacity = n;
        entriesUsed = 0;
    }

    /// Empties the buckets and deletes the values of the used entries, last first.
    void Clear() override {
        for (uint32_t i = 0; i < this->bucketCount; ++i)
            this->buckets[i] = nullptr;
        for (uint32_t i = entriesUsed; i > 0; --i) {
            FastEntry& entry = entries[i - 1];
            delete entry.value;
            entry.value = nullptr;
            entry.next = nullptr;
        }
        entriesUsed = 0;
        this->count = 0;
    }

    uint32_t GetEntryCapacity() const { return entryCapacity; }

protected:
    // The caller reserves enough entries before adding; running out is a broken contract.
    Entry* CreateEntry(const wxString& key, uint32_t hash, V* value, Entry* next) override {
        wxASSERT(entriesUsed < entryCapacity);
        if (entriesUsed >= entryCapacity)
            throw new OutOfBoundException(wxS("Index out of bounds"));
        FastEntry& entry = entries[entriesUsed++];
        entry.key = key;
        entry.hash = hash;
        entry.value = value;
        entry.next = next;
        return &entry;
    }

private:
    FastEntry* entries = nullptr; ///< Pre-constructed entries, entryCapacity of them
    uint32_t entryCapacity = 0;   ///< Number of entries reserved
    uint32_t entriesUsed = 0;     ///< Number of entries handed out
};
