// Class files and resources read from a JAR or ZIP archive.
#include "loader/JarLoader.h"

#include "loader/EntryName.h"
#include "util/Exception.h"
#include "util/List.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Entries up to this size are inflated in one piece and checked before the stream is made.
constexpr uint64_t kWholeEntryLimit = uint64_t(16) << 20;

// Index of the first name not less than key, or the array's size when there is none. The array
// must already be sorted in the same order as this comparison, which is why the constructor sorts
// files and directories before anything searches them.
size_t LowerBound(const wxArrayString& sorted, const wxString& key) {
    return std::lower_bound(sorted.begin(), sorted.end(), key,
                            [](const wxString& a, const wxString& b) { return a.compare(b) < 0; }) -
           sorted.begin();
}

/// A stream over bytes it owns: an archive entry inflated in one piece.
class EntryBytesStream : public wxInputStream {
public:
    // Swap moves the inflated bytes into the stream, so the caller's buffer no longer holds the
    // entry afterwards.
    explicit EntryBytesStream(ByteBuffer& source) { bytes.Swap(source); }
    bool IsSeekable() const override { return false; }
    wxFileOffset GetLength() const override { return wxFileOffset(bytes.GetLength()); }

protected:
    size_t OnSysRead(void* target, size_t size) override {
        size_t left = bytes.GetLength() - position;
        // The end is reported only by a read that finds nothing left; a read that takes the last
        // bytes still returns them without an error.
        if (left == 0) {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        size_t n = std::min(size, left);
        memcpy(target, bytes.GetData() + position, n);
        position += n;
        return n;
    }
    wxFileOffset OnSysTell() const override { return wxFileOffset(position); }

private:
    ByteBuffer bytes;
    size_t position = 0;
};

/// The stream of an entry whose data is corrupt (bad CRC, broken deflate stream, wrong
/// size): it claims the entry's size and fails on the first read, as reading it would.
class FailedEntryStream : public wxInputStream {
public:
    explicit FailedEntryStream(uint64_t size) : size(size) {}
    wxFileOffset GetLength() const override { return wxFileOffset(size); }

protected:
    size_t OnSysRead(void*, size_t) override {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }

private:
    uint64_t size;
};

/// A stream that inflates a large entry as it is read, so memory stays bounded whatever the
/// entry's size; the CRC is checked when the last byte has been read, and a mismatch ends
/// the stream with a read error.
class EntryInflateStream : public wxInputStream {
public:
    // Method 8 is deflate and method 0 is stored data, which needs no inflater. The negative
    // window size tells zlib to expect a raw deflate stream, as ZIP holds it, without zlib's
    // header and checksum. ready is set only after a successful inflateInit2, so the destructor
    // never ends a stream that was not begun.
    EntryInflateStream(const ZipArchive& archive, const ZipArchiveEntry& entry, uint64_t dataOffset)
        : archive(archive), entry(entry), offset(dataOffset) {
        if (entry.method == 8 && inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            m_lasterror = wxSTREAM_READ_ERROR;
        else
            ready = entry.method == 8;
    }
    ~EntryInflateStream() override {
        if (ready)
            inflateEnd(&stream);
    }
    bool IsSeekable() const override { return false; }
    wxFileOffset GetLength() const override { return wxFileOffset(entry.size); }

protected:
    // Returns at most size bytes and often fewer; the base class asks again for the rest. The
    // request is first cut to what the entry's declared size leaves, so data that would inflate to
    // more than that is never handed out.
    size_t OnSysRead(void* target, size_t size) override {
        if (produced == entry.size) {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        uint64_t left = entry.size - produced;
        if (size > left)
            size = size_t(left);
        size_t made = 0;
        if (entry.method == 0) {
            if (!archive.ReadAt(offset + produced, target, size))
                return Fail();
            made = size;
        } else {
            if (!ready)
                return Fail();
            stream.next_out = static_cast<Bytef*>(target);
            // avail_out is a 32-bit count, so a huge request is served in pieces of at most 1 GiB.
            stream.avail_out = uInt(std::min<size_t>(size, 1u << 30));
            // Inflate can use up input without giving output, for example while it reads a block's
            // code tables. The loop goes on until at least one byte is made, because returning 0
            // without an error set would look like a stalled stream.
            while (stream.avail_out > 0 && made == 0) {
                if (stream.avail_in == 0) {
                    // All stored bytes have been fetched and the inflater still wants more: the
                    // data is cut short.
                    if (consumed >= entry.compressedSize)
                        return Fail();
                    size_t n = size_t(std::min<uint64_t>(sizeof input, entry.compressedSize - consumed));
                    if (!archive.ReadAt(offset + consumed, input, n))
                        return Fail();
                    // This counts bytes fetched into input, not bytes inflated, so offset +
                    // consumed is the place of the next read.
                    consumed += n;
                    stream.next_in = input;
                    stream.avail_in = uInt(n);
                }
                int status = inflate(&stream, Z_NO_FLUSH);
                made = size_t(stream.next_out - static_cast<Bytef*>(target));
                if (status == Z_STREAM_END)
                    break;
                if (status != Z_OK)
                    return Fail();
            }
            // The deflate stream ended before the declared size was reached, so the entry is
            // corrupt.
            if (made == 0)
                return Fail();
        }
        // The checksum runs over the inflated bytes in the order they are handed out. It can be
        // compared only once produced reaches the entry's size, by which time the earlier pieces
        // are already with the reader.
        crc = crc32(crc, static_cast<const Bytef*>(target), uInt(made));
        produced += made;
        if (produced == entry.size && uint32_t(crc) != entry.crc)
            return Fail();
        return made;
    }
    wxFileOffset OnSysTell() const override { return wxFileOffset(produced); }

private:
    size_t Fail() {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }

    // Both are references into the loader's archive, so the loader must outlive this stream.
    const ZipArchive& archive;
    const ZipArchiveEntry& entry;
    uint64_t offset;        ///< Where the stored data starts
    uint64_t consumed = 0;  ///< Stored bytes read so far
    uint64_t produced = 0;  ///< Bytes handed out so far
    uLong crc = crc32(0, Z_NULL, 0);
    z_stream stream{};
    bool ready = false;
    Bytef input[16384];
};

} // namespace

JarLoader::JarLoader(const wxString& archivePath) : BaseLoader(archivePath) {
    wxFileName fileName(archivePath);
    fileName.MakeAbsolute();
    location = fileName.GetFullPath();
    archive.reset(new ZipArchive(location));

    uint32_t count = archive->GetCount();
    entries.SetBucketCount(count / 4);
    files.Alloc(count);
    StringToValueMap<bool> recordedDirectories;
    wxString previousDirectory;
    bool hasPrevious = false;
    // The archive's order decides between entries of the same name, since the first is kept. Every
    // name is made safe before it is used as a key, so lookups must use the cleaned form.
    for (uint32_t i = 0; i < count; ++i) {
        const ZipArchiveEntry& entry = archive->GetEntry(i);
        wxString name;
        if (!EntryName::MakeSafe(entry.name, name)) {
            wxLogDebug(wxS("JarLoader::JarLoader('%s'): Entry '%s' skipped."), location,
                       EntryName::Escape(entry.name));
            continue;
        }
        bool isDirectory = entry.IsDirectory();
        if (isDirectory)
            name.RemoveLast();
        size_t slash = name.find_last_of(wxS('/'));
        if (slash != wxString::npos) {
            wxString directory = name.substr(0, slash);
            // Neighbouring entries often share a folder; comparing with the previous one saves a
            // map lookup. The copy is taken before the loop below, which shortens directory.
            if (!hasPrevious || directory != previousDirectory) {
                previousDirectory = directory;
                hasPrevious = true;
                // Archives need not list their folders, so they are derived from the file names:
                // a/b/c.txt records a/b and then a. A recorded folder has all its parents recorded
                // too, so the climb can stop at the first known one.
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
        // The parents were recorded above, which keeps that rule for a folder entry as well.
        if (isDirectory) {
            if (!recordedDirectories.Contains(name)) {
                recordedDirectories.Put(name, true);
                directories.Add(name);
            }
            continue;
        }
        if (entries.Contains(name)) {
            wxLogDebug(wxS("JarLoader::JarLoader('%s'): Duplicate entry '%s' skipped."), location,
                       EntryName::Escape(name));
            continue;
        }
        // The map holds a pointer into the archive's own records, valid as long as archive is.
        entries.Put(name, &entry);
        files.Add(name);
    }
    files.Sort();
    directories.Sort();
}

JarLoader::~JarLoader() = default;

// An absent entry gives false and a damaged one throws, so callers can tell them apart. The whole
// entry is read into memory whatever its size; only Load streams large ones.
bool JarLoader::LoadBytes(const wxString& entryPath, ByteBuffer& bytes) {
    const ZipArchiveEntry* entry = entries.Get(entryPath);
    if (entry == nullptr)
        return false;
    wxString reason;
    if (!archive->Read(*entry, bytes, reason))
        throw new LoaderException(wxString::Format(wxS("'%s' can not be read: %s."), EntryName::Escape(entryPath),
                                                   reason));
    return true;
}

wxInputStream* JarLoader::Load(const wxString& entryPath) {
    const ZipArchiveEntry* entry = entries.Get(entryPath);
    if (entry == nullptr)
        return nullptr;
    wxString reason;
    // Either size being over the limit is enough, as both the stored and the inflated bytes cost
    // memory. Only stored and deflated data can be streamed, so other methods and encrypted
    // entries give null.
    if (entry->size > kWholeEntryLimit || entry->compressedSize > kWholeEntryLimit) {
        uint64_t dataOffset = 0;
        if (entry->IsEncrypted() || (entry->method != 0 && entry->method != 8) ||
            !archive->FindDataOffset(*entry, dataOffset, reason))
            return nullptr;
        return new EntryInflateStream(*archive, *entry, dataOffset);
    }
    uint64_t dataOffset = 0;
    // The offset itself is not used here. The call separates an entry that cannot be located,
    // which gives null, from one whose data fails to read, which gives a stream that fails.
    if (!archive->FindDataOffset(*entry, dataOffset, reason))
        return nullptr;
    ByteBuffer bytes;
    if (!archive->Read(*entry, bytes, reason)) {
        wxLogDebug(wxS("JarLoader::Load('%s'): %s."), EntryName::Escape(entryPath), reason);
        return new FailedEntryStream(entry->size);
    }
    return new EntryBytesStream(bytes);
}

void JarLoader::RemoveInnerClasses(wxArrayString& names) const {
    // Walking backwards keeps the indexes still to be visited valid after a removal.
    for (size_t i = names.size(); i > 0; --i) {
        const wxString& name = names[i - 1];
        if (!name.EndsWith(wxS(".class")))
            continue;
        size_t slash = name.find_last_of(wxS('/'));
        // The search starts after the last '/', so a '$' in a folder name does not count. Only the
        // first '$' is used: a/A$B$C.class is dropped when a/A.class exists, and kept when it does
        // not.
        size_t dollar = name.find(wxS('$'), slash == wxString::npos ? 0 : slash + 1);
        if (dollar == wxString::npos)
            continue;
        // The outer class is looked up in entries, not in names, so the result does not depend on
        // what the list has already lost.
        if (entries.Contains(name.substr(0, dollar) + wxS(".class")))
            names.RemoveAt(i - 1);
    }
}

// The first call strips files for good, and GetFiles and GetFileCount reflect that from then on.
// The entries map is untouched, so inner classes can still be loaded. The stripping must come
// before classNames is filled from files; the names are added from last to first.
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
    // This goes through entries because files may already have lost its inner classes.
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
    // Once files has been stripped, the copy holds no inner classes and the pass can be skipped.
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
    // In sorted order all names with the prefix stand together, so the scan ends at the first one
    // without it. For the folder a, the path a/b is taken, while a/b/c is passed over because of
    // the '/' after the prefix. The full paths are returned, not just their last parts.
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
