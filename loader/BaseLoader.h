// The part every loader shares: its location text.
#pragma once

#include "loader/Loader.h"

/// A loader that keeps its location; the reading operations stay with the subclasses.
class BaseLoader : public Loader {
public:
    explicit BaseLoader(const wxString& location) : location(location) {}
    BaseLoader(const BaseLoader&) = delete;
    BaseLoader& operator=(const BaseLoader&) = delete;
    ~BaseLoader() override;

    wxString GetLocation() const override { return location; }

    /// True when entryPath is a file name that EntryName::IsSafe accepts: it cannot leave the
    /// loader's root. Entry paths come from class files and archives, which may be hostile.
    static bool IsSafeEntryPath(const wxString& entryPath);

    /// The outer class file of a named member class path (a/B$C$D.class gives a/B.class);
    /// empty for a top-level class, an anonymous or local class, or a name that only has a
    /// '$' at an end of a part (a/B$.class, a/$B.class).
    static wxString NestedClassOuter(const wxString& classPath);

protected:
    wxString location; ///< The key of this loader in the loader manager
};
