// The classes a compilation unit mentions, counted by internal name.
#pragma once

#include "util/StringToValueMap.h"

#include <wx/string.h>

#include <cstdint>

/// One referenced class.
struct Reference {
    wxString name;      ///< Internal class name ("/" between packages, "$" for nesting)
    uint32_t count = 1; ///< How many times the name was added
};

/// The classes one decompiled class refers to; it decides the imports and whether a name
/// is written short or fully qualified.
class ReferenceMap {
public:
    ReferenceMap() = default;
    ReferenceMap(const ReferenceMap&) = delete;
    ReferenceMap& operator=(const ReferenceMap&) = delete;
    virtual ~ReferenceMap() = default;

    /// Counts internalName once more, adding it on first sight.
    void Add(const wxString& internalName);
    bool Contains(const wxString& internalName) const { return references.Contains(internalName); }
    uint32_t GetCount() const { return references.GetCount(); }

    /// The references, in no particular order (not owned by the array).
    void CopyTo(Array<Reference*>& array) const { references.CopyValuesTo(array); }

    /// Calls f(const Reference&) for every reference, in no particular order.
    template <typename F> void ForEach(F f) const {
        references.ForEach([&f](const StringToValueMap<Reference*>::Entry& entry) { f(*entry.value); });
    }

private:
    StringToPtrMap<Reference> references; ///< Owns the references, keyed by name
};
