// Texts pasted from the clipboard, kept in memory as entries of their own.
#pragma once

#include "loader/BaseLoader.h"
#include "util/StringToValueMap.h"

#include <cstddef>
#include <cstdint>

/// The loader of pasted texts. Location "memory"; it supplies no class files.
class MemoryLoader : public BaseLoader {
public:
    /// One stored entry: the bytes of a pasted text.
    class Data {
    public:
        Data(const char* bytes, size_t length);
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        ~Data() { delete[] bytes; }

        uint8_t* bytes; ///< Owned; never null
        size_t length;  ///< Number of bytes
    };

    MemoryLoader() : BaseLoader(wxS("memory")) {}

    /// A memory stream over the stored bytes (not copied; valid while the loader lives),
    /// or null for an unknown name.
    wxInputStream* Load(const wxString& entryPath) override;
    bool CanLoad(const wxString& entryPath) override { return entries.Contains(entryPath); }
    int GetType() const override { return kMemory; }
    void CollectClassNames(wxArrayString&) override {}

    /// Stores text under the next name "clipboard-N.log" (N from 1) and returns the name.
    /// The bytes are in the system's multi-byte encoding, or UTF-8 when that encoding
    /// cannot represent the text.
    wxString AddText(const wxString& text);

private:
    StringToPtrMap<Data> entries; ///< Entry name to its bytes
    uint32_t textCount = 0;       ///< Texts added so far
};
