// Class files and resources read from a JAR or ZIP archive.
#include "loader/JarLoader.h"

#include "util/List.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Jar entry names are UTF-8 by the format's rules; the locale's encoding is the fallback
// for old archives.
wxMBConv& EntryNameConversion() {
    return wxConvWhateverWorks;
}

bool IsSafeArchiveName(const wxZipEntry& entry, wxString& name) {
    name = entry.GetInternalName();
    if (entry.IsDir())
        while (name.EndsWith(wxS("/")))
            name.RemoveLast();
    return BaseLoader::IsSafeEntryPath(name);
}

size_t LowerBound(const wxArrayString& sorted, const wxString& key) {
    return std::lower_bound(sorted.begin(), sorted.end(), key,
                            [](const wxString& a, const wxString& b) { return a.compare(b) < 0; }) -
           sorted.begin();
}

// A read-only, seekable file stream that asks the file system for the length once and reads
// in large blocks. The toolkit's file streams stat and seek the file several times for each
// archive entry, which makes the central directory of a big archive slow to walk.
class ArchiveFileStream : public wxInputStream {
public:
    explicit ArchiveFileStream(const wxString& path) {
        if (!file.Open(path, wxFile::read)) {
            m_lasterror = wxSTREAM_READ_ERROR;
            return;
        }
        length = file.Length();
        if (length == wxInvalidOffset)
            m_lasterror = wxSTREAM_READ_ERROR;
    }

    bool IsOk() const override {
        return file.IsOpened() && length != wxInvalidOffset && wxInputStream::IsOk();
    }
    bool IsSeekable() const override { return true; }
    wxFileOffset GetLength() const override { return length; }

protected:
    size_t OnSysRead(void* target, size_t size) override {
        if (position >= length) {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        if (position < blockStart || position >= blockStart + wxFileOffset(blockSize)) {
            blockStart = position;
            blockSize = 0;
            if (file.Seek(position) == wxInvalidOffset) {
                m_lasterror = wxSTREAM_READ_ERROR;
                return 0;
            }
            ssize_t got = file.Read(block, sizeof block);
            if (got <= 0) {
                m_lasterror = got == 0 ? wxSTREAM_EOF : wxSTREAM_READ_ERROR;
                return 0;
            }
            blockSize = size_t(got);
        }
        size_t offset = size_t(position - blockStart);
        size_t n = std::min(size, blockSize - offset);
        memcpy(target, block + offset, n);
        position += wxFileOffset(n);
        return n;
    }

    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override {
        wxFileOffset base = mode == wxFromStart ? 0 : mode == wxFromCurrent ? position : length;
        if ((offset < 0 && base + offset < 0) ||
            (offset > 0 && base > std::numeric_limits<wxFileOffset>::max() - offset))
            return wxInvalidOffset;
        position = base + offset;
        return position;
    }

    wxFileOffset OnSysTell() const override { return position; }

private:
    wxFile file;
    wxFileOffset length = wxInvalidOffset; ///< Taken once, at opening
    wxFileOffset position = 0;             ///< Where the next read starts
    wxFileOffset blockStart = 0;           ///< File offset of block[0]
    size_t blockSize = 0;                  ///< Valid bytes in block
    char block[65536];                     ///< The last block read
};

} // namespace

JarLoader::JarLoader(const wxString& archivePath) : BaseLoader(archivePath) {
    wxFileName fileName(archivePath);
    fileName.MakeAbsolute();
    location = fileName.GetFullPath();

    wxLogNull quiet;
    ArchiveFileStream file(location);
    if (!file.IsOk())
        throw new LoaderException(wxString::Format(wxS("'%s' can not be read."), location));
    wxZipInputStream zip(file, EntryNameConversion());
    if (!zip.IsOk())
        throw new LoaderException(wxString::Format(wxS("'%s' is not a valid archive."), location));

    // The entry count is known only after the walk; the map is sized from it exactly.
    PtrList<wxZipEntry> fileEntries;
    StringToValueMap<bool> recordedDirectories;
    wxString previousDirectory;
    bool hasPrevious = false;
    for (;;) {
        wxZipEntry* entry = zip.GetNextEntry();
        if (entry == nullptr)
            break;
        std::unique_ptr<wxZipEntry> owned(entry);
        wxString name;
        if (!IsSafeArchiveName(*entry, name)) {
            wxLogDebug(wxS("JarLoader::JarLoader('%s'): Entry '%s' skipped."), location,
                       entry->GetName(wxPATH_UNIX));
            continue;
        }
        size_t slash = name.find_last_of(wxS('/'));
        if (slash != wxString::npos) {
            wxString directory = name.substr(0, slash);
            if (!hasPrevious || directory != previousDirectory) {
                previousDirectory = directory;
                hasPrevious = true;
                while (!recordedDirectories.Contains(directory)) {
                    recordedDirectories.Put(directory, true);
                    directories.Add(directory);
                    size_t cut = directory.find_last_of(wxS('/'));
                    if (cut == wxString::npos)
                        break;
                    directory.Truncate(cut);
                }
            }
        }
        if (entry->IsDir()) {
            if (!recordedDirectories.Contains(name)) {
                recordedDirectories.Put(name, true);
                directories.Add(name);
            }
            continue;
        }
        fileEntries.Add(owned.release());
    }
    wxStreamError error = zip.GetLastError();
    if (error != wxSTREAM_NO_ERROR && error != wxSTREAM_EOF)
        throw new LoaderException(wxString::Format(wxS("'%s' is not a valid archive."), location));

    uint32_t count = fileEntries.GetCount();
    entries.SetBucketCount(count / 4);
    entries.ReserveEntries(count);
    files.Alloc(count);
    for (uint32_t i = 0; i < count; ++i) {
        wxZipEntry* entry = fileEntries.Set(i, nullptr);
        wxString name = entry->GetInternalName();
        if (entries.Contains(name)) {
            wxLogDebug(wxS("JarLoader::JarLoader('%s'): Duplicate entry '%s' skipped."), location, name);
            delete entry;
            continue;
        }
        entries.Put(name, entry);
        files.Add(name);
    }
    files.Sort();
    directories.Sort();
}

JarLoader::~JarLoader() = default;

wxInputStream* JarLoader::Load(const wxString& entryPath) {
    wxZipEntry* entry = entries.Get(entryPath);
    if (entry == nullptr)
        return nullptr;
    wxLogNull quiet;
    ArchiveFileStream* file = new ArchiveFileStream(location);
    if (!file->IsOk()) {
        delete file;
        return nullptr;
    }
    wxZipInputStream* zip = new wxZipInputStream(file, EntryNameConversion());
    if (!zip->OpenEntry(*entry) || !zip->IsOk()) {
        delete zip;
        return nullptr;
    }
    return zip;
}

void JarLoader::RemoveInnerClasses(wxArrayString& names) const {
    for (size_t i = names.size(); i > 0; --i) {
        const wxString& name = names[i - 1];
        if (!name.EndsWith(wxS(".class")))
            continue;
        size_t slash = name.find_last_of(wxS('/'));
        size_t dollar = name.find(wxS('$'), slash == wxString::npos ? 0 : slash + 1);
        if (dollar == wxString::npos)
            continue;
        if (entries.Contains(name.substr(0, dollar) + wxS(".class")))
            names.RemoveAt(i - 1);
    }
}

void JarLoader::CollectClassNames(wxArrayString& out) {
    if (!innerClassesRemoved) {
        RemoveInnerClasses(files);
        innerClassesRemoved = true;
    }
    if (!classNamesBuilt) {
        for (size_t i = files.size(); i > 0; --i)
            if (files[i - 1].EndsWith(wxS(".class")))
                classNames.Add(files[i - 1]);
        classNamesBuilt = true;
    }
    for (const wxString& name : classNames)
        out.Add(name);
}

void JarLoader::CollectNestedClassNames(wxArrayString& out) {
    entries.ForEach([&](auto& entry) {
        wxString outer = NestedClassOuter(entry.key);
        if (!outer.empty() && entries.Contains(outer))
            out.Add(entry.key);
    });
}

void JarLoader::ListTopLevel(wxArrayString& subdirectories, wxArrayString& outFiles) {
    subdirectories.Clear();
    outFiles.Clear();
    for (const wxString& directory : directories)
        if (directory.find(wxS('/')) == wxString::npos)
            subdirectories.Add(directory);
    for (const wxString& name : files)
        if (name.find(wxS('/')) == wxString::npos)
            outFiles.Add(name);
    if (!innerClassesRemoved)
        RemoveInnerClasses(outFiles);
}

void JarLoader::ListDirectory(const wxString& directory, wxArrayString& subdirectories,
                              wxArrayString& outFiles) {
    subdirectories.Clear();
    outFiles.Clear();
    // Names such as "a.txt" or "a-b" sort between "a" and "a/..."; the run of the
    // directory's own names starts at the prefix itself.
    wxString prefix = directory + wxS("/");
    for (size_t i = LowerBound(directories, prefix); i < directories.size(); ++i) {
        const wxString& path = directories[i];
        if (!path.StartsWith(prefix))
            break;
        if (path.find(wxS('/'), prefix.length()) == wxString::npos)
            subdirectories.Add(path);
    }
    for (size_t i = LowerBound(files, prefix); i < files.size(); ++i) {
        const wxString& name = files[i];
        if (!name.StartsWith(prefix))
            break;
        if (name.find(wxS('/'), prefix.length()) == wxString::npos)
            outFiles.Add(name);
    }
    if (!innerClassesRemoved)
        RemoveInnerClasses(outFiles);
}
