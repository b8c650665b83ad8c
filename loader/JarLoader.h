// Class files and resources read from a JAR or ZIP archive.
#pragma once

#include "loader/BaseLoader.h"
#include "loader/ZipArchive.h"
#include "util/StringToValueMap.h"

#include <memory>

/// A loader over an archive. The central directory is read once, when the loader is
/// created; the archive file stays open and entries are read from it by position, so any
/// number of threads may load at once. Entries whose names could point outside the archive
/// ("../x", "C:x", "a\\b") or hold control characters are left out ("/x" and "./x" are read
/// as "x", see EntryName::MakeSafe), and of entries with the same name only the first counts.
class JarLoader : public BaseLoader {
public:
    /// Reads the archive's entries; throws LoaderException when the file cannot be opened
    /// or its entries cannot be read.
    explicit JarLoader(const wxString& archivePath);
    ~JarLoader() override;

    /// A stream over the entry's inflated bytes (owned by the caller), or null when the
    /// entry is absent or cannot be read.
    wxInputStream* Load(const wxString& entryPath) override;
    /// Throws LoaderException naming the fault (bad local header, CRC mismatch, ...) when
    /// the entry exists but cannot be read.
    bool LoadBytes(const wxString& entryPath, ByteBuffer& bytes) override;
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

    /// The archive read by this loader, shared with whoever reads it raw (the export).
    const ZipArchive& GetArchive() const { return *archive; }
    /// The entry that Load reads under entryPath, or null.
    const ZipArchiveEntry* FindEntry(const wxString& entryPath) const { return entries.Get(entryPath); }

private:
    /// Removes, walking from the end, every name whose outer class file is in the archive.
    void RemoveInnerClasses(wxArrayString& names) const;

    std::unique_ptr<ZipArchive> archive;                  ///< Open for the loader's lifetime
    StringToValueMap<const ZipArchiveEntry*> entries; ///< File entry name to its record (owned by archive)
    wxArrayString files;                    ///< Names of all file entries, sorted
    wxArrayString directories;              ///< Every directory path without trailing '/', sorted
    wxArrayString classNames;               ///< Top-level class file names, built on first use
    bool innerClassesRemoved = false;       ///< files no longer holds inner classes
    bool classNamesBuilt = false;           ///< classNames is filled
};
