// The platform's class files read from a Java runtime image.
//
// The image starts with a header of seven 32-bit words in the image's byte order (magic
// 0xCAFEDADA, version, flags, resource count, table length, locations size, strings size),
// then the redirect table and the offsets table (table length words each), the location
// attributes and the strings table; the resources follow this index. A location is a run of
// attributes, each a byte (kind << 3 | length - 1) and a big-endian value of that length,
// ended by kind 0; its name is "/module/parent/base.extension".
#include "loader/JdkImageLoader.h"

#include "util/Exception.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <zlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kImageMagic = 0xCAFEDADAu;
constexpr uint32_t kCompressedMagic = 0xCAFEFAFAu;
constexpr uint32_t kHeaderSize = 7 * 4;
/// A compressed resource's header: magic, stored size, original size, two string offsets
/// (decompressor name and its configuration) and a terminal flag.
constexpr uint32_t kCompressedHeaderSize = 4 + 8 + 8 + 4 + 4 + 1;
/// Images of every JDK are far below this; a larger index is a broken or hostile file.
constexpr uint64_t kMaxIndexSize = 256u * 1024 * 1024;
/// Larger resources are refused rather than allocated.
constexpr uint64_t kMaxResourceSize = 256u * 1024 * 1024;
/// Compression headers a resource may stack.
constexpr int kMaxCompressionLayers = 8;

enum LocationKind { kEnd = 0, kModule = 1, kParent = 2, kBase = 3, kExtension = 4, kOffset = 5, kCompressed = 6, kUncompressed = 7 };

uint32_t Word(const uint8_t* bytes, bool bigEndian) {
    if (bigEndian)
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 | bytes[0];
}

uint64_t Long(const uint8_t* bytes, bool bigEndian) {
    uint64_t first = Word(bytes, bigEndian);
    uint64_t second = Word(bytes + 4, bigEndian);
    return bigEndian ? (first << 32 | second) : (second << 32 | first);
}

/// A memory stream that owns the bytes it reads.
class OwningMemoryInputStream : public wxMemoryInputStream {
public:
    OwningMemoryInputStream(uint8_t* bytes, size_t length) : wxMemoryInputStream(bytes, length), bytes(bytes) {}
    ~OwningMemoryInputStream() override { delete[] bytes; }

private:
    uint8_t* bytes; ///< Owned; read by the base class
};

/// FNV-1a over a location's name as it reads in a class path: "parent/base.extension".
class NameHash {
public:
    void Add(const char* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint8_t(bytes[i])) * 16777619u;
    }
    void Add(char c) { Add(&c, 1); }
    uint32_t Get() const { return hash; }

private:
    uint32_t hash = 2166136261u;
};

} // namespace

JdkImageLoader::JdkImageLoader(const wxString& imagePath) : BaseLoader(imagePath) {
    if (!wxFileName::FileExists(imagePath) || !file.Open(imagePath, wxFile::read))
        throw new LoaderException(wxS("Can not open '") + imagePath + wxS("'."));
    wxFileOffset length = file.Length();
    uint8_t header[kHeaderSize];
    if (length < wxFileOffset(kHeaderSize) || file.Read(header, kHeaderSize) != ssize_t(kHeaderSize))
        throw new LoaderException(wxS("'") + imagePath + wxS("' is not a runtime image."));
    fileLength = uint64_t(length);
    if (Word(header, false) == kImageMagic)
        bigEndian = false;
    else if (Word(header, true) == kImageMagic)
        bigEndian = true;
    else
        throw new LoaderException(wxS("'") + imagePath + wxS("' is not a runtime image."));
    uint32_t version = Word(header + 4, bigEndian);
    uint64_t tableWords = Word(header + 16, bigEndian);
    locationsSize = Word(header + 20, bigEndian);
    stringsSize = Word(header + 24, bigEndian);
    if (version >> 16 != 1)
        throw new LoaderException(wxString::Format(wxS("'%s' has image version %u, not 1."), imagePath, unsigned(version >> 16)));
    // Every term fits in 34 bits, so the sum cannot overflow 64 bits.
    indexSize = kHeaderSize + 8 * tableWords + uint64_t(locationsSize) + stringsSize;
    if (indexSize > fileLength || indexSize > kMaxIndexSize)
        throw new LoaderException(wxS("'") + imagePath + wxS("' has an index larger than the file."));
    index.reset(new uint8_t[indexSize]);
    std::memcpy(index.get(), header, kHeaderSize);
    uint64_t rest = indexSize - kHeaderSize;
    if (uint64_t(file.Read(index.get() + kHeaderSize, rest)) != rest)
        throw new LoaderException(wxS("Can not read the index of '") + imagePath + wxS("'."));
    tableLength = uint32_t(tableWords);
    offsetsStart = kHeaderSize + 4 * tableLength;
    locationsStart = offsetsStart + 4 * tableLength;
    stringsStart = locationsStart + locationsSize;

    // Every location of the offsets table that names a resource, hashed by its name without
    // its module; of equal names the first one listed is kept. The image also lists
    // "/packages/..." and "/modules/..." directories, which have no extension.
    uint32_t slotCount = 16;
    while (slotCount < 2 * uint64_t(tableLength))
        slotCount *= 2;
    slotMask = slotCount - 1;
    slots.reset(new uint32_t[slotCount]());
    slotHashes.reset(new uint32_t[slotCount]());
    for (uint32_t i = 0; i < tableLength; ++i) {
        Location location;
        uint32_t names[4] = {0, 0, 0, 0};
        if (!DecodeLocation(Word(index.get() + offsetsStart + 4 * i, bigEndian), location, names))
            throw new LoaderException(wxS("'") + imagePath + wxS("' has a broken location table."));
        Name name;
        if (!NameAt(i, location, name))
            continue;
        NameHash hash;
        hash.Add(name.piece[0], name.length[0]);
        if (name.length[0] != 0)
            hash.Add('/');
        hash.Add(name.piece[1], name.length[1]);
        hash.Add('.');
        hash.Add(name.piece[2], name.length[2]);
        uint32_t slot = hash.Get() & slotMask;
        bool seen = false;
        for (; slots[slot] != 0 && !seen; slot = (slot + 1) & slotMask) {
            if (slotHashes[slot] != hash.Get())
                continue;
            Location other;
            Name otherName;
            NameAt(slots[slot] - 1, other, otherName);
            seen = true;
            for (int k = 0; k < 3 && seen; ++k)
                seen = otherName.length[k] == name.length[k] &&
                       std::memcmp(otherName.piece[k], name.piece[k], name.length[k]) == 0;
        }
        if (!seen) {
            slots[slot] = i + 1;
            slotHashes[slot] = hash.Get();
        }
    }
}

JdkImageLoader::~JdkImageLoader() = default;

bool JdkImageLoader::DecodeLocation(uint32_t offset, Location& location, uint32_t (&names)[4]) const {
    uint64_t position = uint64_t(offset);
    while (true) {
        if (position >= locationsSize)
            return false;
        uint8_t head = index[locationsStart + position];
        int kind = head >> 3;
        if (kind == kEnd)
            return true;
        unsigned length = (head & 7u) + 1;
        if (position + 1 + length > locationsSize)
            return false;
        uint64_t value = 0;
        for (unsigned i = 0; i < length; ++i)
            value = value << 8 | index[locationsStart + position + 1 + i];
        switch (kind) {
        case kModule:
        case kParent:
        case kBase:
        case kExtension:
            if (value >= stringsSize)
                return false;
            names[kind - kModule] = uint32_t(value);
            break;
        case kOffset: location.offset = value; break;
        case kCompressed: location.compressed = value; break;
        case kUncompressed: location.uncompressed = value; break;
        default: return false;
        }
        position += 1 + length;
    }
}

bool JdkImageLoader::NameAt(uint32_t i, Location& location, Name& name) const {
    uint32_t names[4] = {0, 0, 0, 0};
    if (!DecodeLocation(Word(index.get() + offsetsStart + 4 * i, bigEndian), location, names) || names[0] == 0 ||
        names[3] == 0)
        return false;
    location.module = names[0];
    for (int k = 0; k < 3; ++k) {
        const char* start = reinterpret_cast<const char*>(index.get() + stringsStart + names[k + 1]);
        const void* end = std::memchr(start, 0, stringsSize - names[k + 1]);
        if (end == nullptr)
            return false;
        name.piece[k] = start;
        name.length[k] = size_t(static_cast<const char*>(end) - start);
    }
    return true;
}

int64_t JdkImageLoader::Find(const char* entryPath, size_t length) const {
    NameHash hash;
    hash.Add(entryPath, length);
    for (uint32_t slot = hash.Get() & slotMask; slots[slot] != 0; slot = (slot + 1) & slotMask) {
        Location location;
        Name name;
        if (slotHashes[slot] != hash.Get() || !NameAt(slots[slot] - 1, location, name))
            continue;
        // parent + '/' (when there is a parent) + base + '.' + extension
        size_t parent = name.length[0] == 0 ? 0 : name.length[0] + 1;
        if (parent + name.length[1] + 1 + name.length[2] != length)
            continue;
        const char* at = entryPath;
        if (parent != 0 && (std::memcmp(at, name.piece[0], name.length[0]) != 0 || at[name.length[0]] != '/'))
            continue;
        at += parent;
        if (std::memcmp(at, name.piece[1], name.length[1]) != 0 || at[name.length[1]] != '.' ||
            std::memcmp(at + name.length[1] + 1, name.piece[2], name.length[2]) != 0)
            continue;
        return int64_t(slots[slot] - 1);
    }
    return -1;
}

int64_t JdkImageLoader::Find(const wxString& entryPath) const {
    if (!IsSafeEntryPath(entryPath))
        return -1;
    wxScopedCharBuffer bytes = entryPath.utf8_str();
    return Find(bytes.data(), bytes.length());
}

bool JdkImageLoader::CanLoad(const wxString& entryPath) { return Find(entryPath) >= 0; }

wxString JdkImageLoader::StringAt(uint32_t offset) const {
    if (offset >= stringsSize)
        return wxString();
    const char* start = reinterpret_cast<const char*>(index.get() + stringsStart + offset);
    const void* end = std::memchr(start, 0, stringsSize - offset);
    if (end == nullptr)
        return wxString();
    return wxString::FromUTF8(start, static_cast<const char*>(end) - start);
}

wxString JdkImageLoader::GetModule(const wxString& entryPath) const {
    int64_t i = Find(entryPath);
    Location location;
    Name name;
    return i < 0 || !NameAt(uint32_t(i), location, name) ? wxString() : StringAt(location.module);
}

uint8_t* JdkImageLoader::ReadAt(uint64_t offset, uint64_t size) {
    if (offset > fileLength || size > fileLength - offset || size > kMaxResourceSize)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size > 0 ? size : 1]);
    // A positioned read leaves the file's offset alone: threads may load at the same time.
    uint64_t done = 0;
    while (done < size) {
        ssize_t got = pread(file.fd(), bytes.get() + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return nullptr;
        done += uint64_t(got);
    }
    return bytes.release();
}

uint8_t* JdkImageLoader::Decompress(uint8_t* stored, uint64_t storedSize, uint64_t expected) {
    std::unique_ptr<uint8_t[]> current(stored);
    uint64_t currentSize = storedSize;
    for (int layer = 0; layer < kMaxCompressionLayers; ++layer) {
        if (currentSize < kCompressedHeaderSize || Word(current.get(), bigEndian) != kCompressedMagic)
            return currentSize == expected ? current.release() : nullptr;
        uint64_t compressedSize = Long(current.get() + 4, bigEndian);
        uint64_t originalSize = Long(current.get() + 12, bigEndian);
        wxString decompressor = StringAt(Word(current.get() + 20, bigEndian));
        if (decompressor != wxS("zip") || compressedSize > currentSize - kCompressedHeaderSize || originalSize > kMaxResourceSize)
            return nullptr;
        std::unique_ptr<uint8_t[]> inflated(new uint8_t[originalSize > 0 ? originalSize : 1]);
        uLongf inflatedSize = uLongf(originalSize);
        if (uncompress(inflated.get(), &inflatedSize, current.get() + kCompressedHeaderSize, uLong(compressedSize)) != Z_OK ||
            inflatedSize != originalSize)
            return nullptr;
        current = std::move(inflated);
        currentSize = originalSize;
    }
    return nullptr;
}

wxInputStream* JdkImageLoader::Load(const wxString& entryPath) {
    int64_t i = Find(entryPath);
    Location location;
    Name name;
    if (i < 0 || !NameAt(uint32_t(i), location, name))
        return nullptr;
    if (location.offset > UINT64_MAX - indexSize)
        return nullptr;
    bool compressed = location.compressed != 0;
    uint8_t* bytes = ReadAt(indexSize + location.offset, compressed ? location.compressed : location.uncompressed);
    if (bytes != nullptr && compressed)
        bytes = Decompress(bytes, location.compressed, location.uncompressed);
    if (bytes == nullptr) {
        wxLogDebug(wxS("JdkImageLoader::Load: can not read '%s' from '%s'"), entryPath, GetLocation());
        return nullptr;
    }
    return new OwningMemoryInputStream(bytes, size_t(location.uncompressed));
}

void JdkImageLoader::CollectClassNames(wxArrayString& classNames) {
    // Made on demand: only a window that lists the image needs them.
    wxArrayString classFiles;
    for (uint32_t slot = 0; slot <= slotMask; ++slot) {
        Location location;
        Name name;
        if (slots[slot] == 0 || !NameAt(slots[slot] - 1, location, name) || name.length[2] != 5 ||
            std::memcmp(name.piece[2], "class", 5) != 0)
            continue;
        wxString path = wxString::FromUTF8(name.piece[0], name.length[0]);
        if (!path.empty())
            path += wxS("/");
        path += wxString::FromUTF8(name.piece[1], name.length[1]) + wxS(".class");
        if (IsSafeEntryPath(path) && path != wxS("module-info.class") && !path.EndsWith(wxS("/module-info.class")) &&
            !IsInnerClassName(path))
            classFiles.Add(path);
    }
    classFiles.Sort();
    for (const wxString& name : classFiles)
        classNames.Add(name);
}

bool JdkImageLoader::IsInnerClassName(const wxString& name) const {
    int slash = name.Find('/', true);
    size_t start = slash == wxNOT_FOUND ? 0 : size_t(slash) + 1;
    for (size_t dollar = name.length() - 6; dollar > start; --dollar)
        if (name[dollar - 1] == '$' && Find(name.Left(dollar - 1) + wxS(".class")) >= 0)
            return true;
    return false;
}

wxString JdkImageLoader::FindPlatformImage() {
    auto imageOf = [](const wxString& home) {
        wxFileName image(home, wxS("modules"));
        image.AppendDir(wxS("lib"));
        return image.FileExists() ? image.GetFullPath() : wxString();
    };
    wxString javaHome;
    if (wxGetEnv(wxS("JAVA_HOME"), &javaHome) && !javaHome.empty()) {
        wxString image = imageOf(javaHome);
        if (!image.empty())
            return image;
    }
    wxString path;
    wxGetEnv(wxS("PATH"), &path);
    for (const wxString& tool : {wxString(wxS("javac")), wxString(wxS("java"))}) {
        wxStringTokenizer folders(path, wxS(":"));
        while (folders.HasMoreTokens()) {
            wxFileName program(folders.GetNextToken(), tool);
            if (!program.FileExists())
                continue;
#ifdef __UNIX__
            // The PATH entry is usually a chain of links into the JDK's bin folder.
            char* real = realpath(program.GetFullPath().fn_str(), nullptr);
            if (real == nullptr)
                continue;
            wxFileName resolved(wxString(real, wxConvFile));
            std::free(real);
#else
            wxFileName resolved(program);
#endif
            resolved.RemoveLastDir();
            wxString image = imageOf(resolved.GetPath());
            if (!image.empty())
                return image;
        }
    }
    return imageOf(wxS("/usr/lib/jvm/default-java"));
}
