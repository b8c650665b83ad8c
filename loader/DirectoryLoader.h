// Class files and resources read from a directory tree.
#pragma once

#include "loader/BaseLoader.h"
#include "util/StringToValueMap.h"

/// A loader over a directory. Location: the directory's absolute path ending with the
/// platform separator. A class file whose path does not match its package is found by its
/// simple name in the location itself.
class DirectoryLoader : public BaseLoader {
public:
    /// directory is made absolute and given a trailing separator.
    explicit DirectoryLoader(const wxString& directory);

    /// A file stream on the entry, owned by the caller; throws LoaderException
    /// "'%s' not found." (the path tried last) when neither candidate file exists.
    wxInputStream* Load(const wxString& entryPath) override;
    bool CanLoad(const wxString& entryPath) override;
    int GetType() const override { return kDirectory; }

    /// Appends the top-level class files of the tree (found by a scan done once, plus those
    /// found since by CanLoad), sorted descending; inner classes of a listed class are left out.
    void CollectClassNames(wxArrayString& classNames) override;
    void CollectNestedClassNames(wxArrayString& classNames) override;

private:
    void Scan(const wxString& directory, const wxString& entryPrefix, int depth);

    /// Fills the candidate file paths of entryPath; the count is 0 for an unsafe path.
    int GetCandidates(const wxString& entryPath, wxString& first, wxString& second) const;

    StringToValueMap<bool> paths; ///< Entry paths asked about or scanned, with whether they exist
    bool scanned = false;         ///< The tree has been scanned for class files
};
