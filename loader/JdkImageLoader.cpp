// The platform's class files read from a Java runtime image.
//
// The image starts with a header of seven 32-bit words in the image's byte order (magic
// 0xCAFEDADA, version, flags, resource count, table length, locations size, strings size),
// then the redirect table and the offsets table (table length words each), the location
// attributes and the strings table; the resources follow this index. A location is a run of
// attributes, each a byte (kind << 3 | length - 1) and a big-endian value of that length,
// ended by kind 0; its name is "/module/parent/base.extension".
#include "loader/JdkImageLoader.h"

#include "util/ByteBuffer.h"
#include "util/Exception.h"
#include "util/StringToValueMap.h"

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

/// The hash of the image's redirect table: FNV-1 over the UTF-8 bytes of a full name
/// ("/java.base/java/lang/String.class"), seeded with the prime itself or with a table value.
constexpr uint32_t kHashPrime = 0x01000193u;

uint32_t ImageHash(const char* bytes, size_t length, uint32_t seed) {
    uint32_t hash = seed;
    for (size_t i = 0; i < length; ++i)
        hash = (hash * kHashPrime) ^ uint8_t(bytes[i]);
    return hash & 0x7FFFFFFFu;
}

/// True when name, without its ".class", has a '$' after the last '/' and the part before
/// that '$' is itself a class file of the image.
bool IsInnerClassName(const wxString& name, const StringToValueMap<int>& classes) {
    int slash = name.Find('/', true);
    size_t start = slash == wxNOT_FOUND ? 0 : size_t(slash) + 1;
    for (size_t dollar = name.length() - 6; dollar > start; --dollar) {
        if (name[dollar - 1] != '$')
            continue;
        if (classes.Contains(name.Left(dollar - 1) + wxS(".class")))
            return true;
    }
    return false;
}

/// Appends text's bytes to out.
void Append(ByteBuffer& out, const char* text, size_t length) { out.Append(text, length); }
void Append(ByteBuffer& out, const char* text) { out.Append(text, std::strlen(text)); }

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

    // Lookups go through the image's own tables; only the locations' offsets are checked
    // here, the rest when an entry is read.
    for (uint32_t i = 0; i < tableLength; ++i)
        if (Word(index.get() + offsetsStart + 4 * i, bigEndian) >= locationsSize)
            throw new LoaderException(wxS("'") + imagePath + wxS("' has a broken location table."));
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

bool JdkImageLoader::LocationAt(uint32_t i, Location& location, uint32_t (&names)[4]) const {
    if (i >= tableLength || !DecodeLocation(Word(index.get() + offsetsStart + 4 * i, bigEndian), location, names))
        return false;
    location.module = names[0];
    return true;
}

int64_t JdkImageLoader::FindFullName(const char* name, size_t length) const {
    if (tableLength == 0)
        return -1;
    uint32_t slot = ImageHash(name, length, kHashPrime) % tableLength;
    int32_t redirect = int32_t(Word(index.get() + kHeaderSize + 4 * slot, bigEndian));
    if (redirect < 0)
        slot = uint32_t(-1 - int64_t(redirect));
    else if (redirect > 0)
        slot = ImageHash(name, length, uint32_t(redirect)) % tableLength;
    else
        return -1;
    // The table is a perfect hash of the names it holds: any other name lands somewhere too,
    // so the location found must name it.
    Location location;
    uint32_t names[4] = {0, 0, 0, 0};
    if (!LocationAt(slot, location, names))
        return -1;
    size_t at = 0;
    auto match = [&](const char* piece, size_t n) {
        if (at + n > length || std::memcmp(name + at, piece, n) != 0)
            return false;
        at += n;
        return true;
    };
    size_t n = 0;
    const char* module = BytesAt(names[0], n);
    if (module == nullptr || n == 0 || !match("/", 1) || !match(module, n) || !match("/", 1))
        return -1;
    const char* parent = BytesAt(names[1], n);
    if (parent == nullptr || (n > 0 && (!match(parent, n) || !match("/", 1))))
        return -1;
    const char* base = BytesAt(names[2], n);
    if (base == nullptr || !match(base, n))
        return -1;
    const char* extension = BytesAt(names[3], n);
    if (extension == nullptr || (n > 0 && (!match(".", 1) || !match(extension, n))))
        return -1;
    return at == length ? int64_t(slot) : -1;
}

bool JdkImageLoader::Find(const char* entryPath, size_t length, Location& location) const {
    const void* lastSlash = nullptr;
    for (size_t i = length; i > 0 && lastSlash == nullptr; --i)
        if (entryPath[i - 1] == '/')
            lastSlash = entryPath + i - 1;
    if (lastSlash == nullptr)
        return false;
    // "/packages/java.lang" lists (empty flag, module name) pairs of 32-bit words.
    size_t folder = size_t(static_cast<const char*>(lastSlash) - entryPath);
    ByteBuffer name;
    name.Reserve(length + 256);
    Append(name, "/packages/");
    Append(name, entryPath, folder);
    for (size_t i = 10; i < name.GetLength(); ++i)
        if (name.GetData()[i] == '/')
            name.GetData()[i] = '.';
    Location packageLocation;
    uint32_t names[4] = {0, 0, 0, 0};
    int64_t package = FindFullName(reinterpret_cast<const char*>(name.GetData()), name.GetLength());
    if (package < 0 || !LocationAt(uint32_t(package), packageLocation, names))
        return false;
    std::unique_ptr<uint8_t[]> modules(ReadResource(packageLocation));
    if (!modules)
        return false;
    for (uint64_t at = 0; at + 8 <= packageLocation.uncompressed; at += 8) {
        if (Word(modules.get() + at, bigEndian) != 0)
            continue; // the module has the folder but no entries in it
        size_t n = 0;
        const char* module = BytesAt(Word(modules.get() + at + 4, bigEndian), n);
        if (module == nullptr)
            continue;
        name.Clear();
        Append(name, "/");
        Append(name, module, n);
        Append(name, "/");
        Append(name, entryPath, length);
        int64_t found = FindFullName(reinterpret_cast<const char*>(name.GetData()), name.GetLength());
        if (found >= 0 && LocationAt(uint32_t(found), location, names))
            return true;
    }
    return false;
}

bool JdkImageLoader::Find(const wxString& entryPath, Location& location) const {
    if (!IsSafeEntryPath(entryPath))
        return false;
    wxScopedCharBuffer bytes = entryPath.utf8_str();
    return Find(bytes.data(), bytes.length(), location);
}

bool JdkImageLoader::CanLoad(const wxString& entryPath) {
    Location location;
    return Find(entryPath, location);
}

const char* JdkImageLoader::BytesAt(uint32_t offset, size_t& length) const {
    if (offset >= stringsSize)
        return nullptr;
    const char* start = reinterpret_cast<const char*>(index.get() + stringsStart + offset);
    const void* end = std::memchr(start, 0, stringsSize - offset);
    if (end == nullptr)
        return nullptr;
    length = size_t(static_cast<const char*>(end) - start);
    return start;
}

wxString JdkImageLoader::StringAt(uint32_t offset) const {
    size_t length = 0;
    const char* bytes = BytesAt(offset, length);
    return bytes == nullptr ? wxString() : wxString::FromUTF8(bytes, length);
}

wxString JdkImageLoader::GetModule(const wxString& entryPath) const {
    Location location;
    return Find(entryPath, location) ? StringAt(location.module) : wxString();
}

uint8_t* JdkImageLoader::ReadAt(uint64_t offset, uint64_t size) const {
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

uint8_t* JdkImageLoader::Decompress(uint8_t* stored, uint64_t storedSize, uint64_t expected) const {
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

uint8_t* JdkImageLoader::ReadResource(const Location& location) const {
    if (location.offset > UINT64_MAX - indexSize)
        return nullptr;
    bool compressed = location.compressed != 0;
    uint8_t* bytes = ReadAt(indexSize + location.offset, compressed ? location.compressed : location.uncompressed);
    if (bytes != nullptr && compressed)
        bytes = Decompress(bytes, location.compressed, location.uncompressed);
    return bytes;
}

wxInputStream* JdkImageLoader::Load(const wxString& entryPath) {
    Location location;
    if (!Find(entryPath, location))
        return nullptr;
    uint8_t* bytes = ReadResource(location);
    if (bytes == nullptr) {
        wxLogDebug(wxS("JdkImageLoader::Load: can not read '%s' from '%s'"), entryPath, GetLocation());
        return nullptr;
    }
    return new OwningMemoryInputStream(bytes, size_t(location.uncompressed));
}

void JdkImageLoader::CollectClassNames(wxArrayString& classNames) {
    // Made on demand from the whole table: only a window that lists the image needs them.
    StringToValueMap<int> classes;
    classes.SetBucketCount(tableLength * 2 + 1);
    wxArrayString classFiles;
    for (uint32_t i = 0; i < tableLength; ++i) {
        Location location;
        uint32_t names[4] = {0, 0, 0, 0};
        if (!LocationAt(i, location, names) || names[0] == 0 || StringAt(names[3]) != wxS("class"))
            continue;
        wxString parent = StringAt(names[1]);
        wxString name = (parent.empty() ? wxString() : parent + wxS("/")) + StringAt(names[2]) + wxS(".class");
        if (!IsSafeEntryPath(name) || classes.Contains(name))
            continue;
        classes.Put(name, 1);
        classFiles.Add(name);
    }
    classFiles.Sort();
    for (const wxString& name : classFiles)
        if (name != wxS("module-info.class") && !name.EndsWith(wxS("/module-info.class")) && !IsInnerClassName(name, classes))
            classNames.Add(name);
}

std::unique_ptr<JdkImageLoader> JdkImageLoader::OpenPlatformImage() {
    wxString path = FindPlatformImage();
    if (path.IsEmpty())
        return nullptr;
    try {
        return std::make_unique<JdkImageLoader>(path);
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        wxLogDebug(wxS("OpenPlatformImage: '%s': %s"), path, e->GetMessage());
        return nullptr;
    }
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
