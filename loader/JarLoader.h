// Class files and resources read from a JAR or ZIP archive.
#pragma once

#include "loader/BaseLoader.h"
#include "util/StringToValueMap.h"

class wxZipEntry;

/// A loader over an archive. The central directory is read once, when the loader is
/// created; every Load reopens the archive file and hands out a stream on one entry.
/// Entries whose names could point outside the archive ("../x", "C:x", "a\\b") are left
/// out (the toolkit already turns "/x" and "./x" into "x"), and of entries with the same
/// name only the first counts.
class JarLoader : public BaseLoader {
public:
    /// Reads the archive's entries; throws LoaderException when the file cannot be opened
    /// or its entries cannot be read.
    explicit JarLoader(const wxString& archivePath);
    ~JarLoader() override;

    /// A ZIP input stream positioned at the entry (owned by the caller; deleting it closes
    /// the file), or null when the entry is absent or cannot be opened.
    wxInputStream* Load(const wxString& entryPath) override;
    bool CanLoad(const wxString& entryPath) override { return entries.Contains(entryPath); }
    int GetType() const override { return kArchive; }

    /// Appends every class file that is not an inner class of a class in the archive.
    void CollectClassNames(wxArrayString& classNames) override;
    void CollectNestedClassNames(wxArrayString& classNames) override;

    /// The top-level directories and files (names without '/'), sorted, inner classes left out.
    void ListTopLevel(wxArrayString& subdirectories, wxArrayString& files);

    /// The direct subdirectories and files of directory (a path without trailing '/'), sorted,
    /// inner classes left out.
    void ListDirectory(const wxString& directory, wxArrayString& subdirectories, wxArrayString& files);

    /// Number of file entries, for callers that want to size their work.
    size_t GetFileCount() const { return files.size(); }
    const wxArrayString& GetFiles() const { return files; }
    const wxArrayString& GetDirectories() const { return directories; }

private:
    /// Removes, walking from the end, every name whose outer class file is in the archive.
    void RemoveInnerClasses(wxArrayString& names) const;

    FastStringToPtrMap<wxZipEntry> entries; ///< File entry name to its record, kept for Load
    wxArrayString files;                    ///< Names of all file entries, sorted
    wxArrayString directories;              ///< Every directory path without trailing '/', sorted
    wxArrayString classNames;               ///< Top-level class file names, built on first use
    bool innerClassesRemoved = false;       ///< files no longer holds inner classes
    bool classNamesBuilt = false;           ///< classNames is filled
};
