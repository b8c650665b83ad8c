// The platform's class files read from an installed JDK's runtime image (lib/modules).
#pragma once

#include "loader/BaseLoader.h"

#include <wx/file.h>

#include <cstdint>
#include <memory>

/// A loader over a Java runtime image, the "jimage" file lib/modules of a JDK or JRE. The
/// image's index is read once, when the loader is created, and looked up in place through the
/// image's own hash table (nothing is built per entry, so opening the platform's image costs
/// about a millisecond); entries are named as in a class
/// path ("java/lang/String.class", "java/lang/String$1.class"), without their module, and
/// of two modules holding the same name the one listed first in the image counts. Only
/// uncompressed resources and resources compressed with zlib ("zip") can be loaded: an image
/// made with another compressor gives null for them. No JVM is started.
class JdkImageLoader : public BaseLoader {
public:
    /// Reads the image's header and index; throws LoaderException when the file cannot be
    /// opened or is not a well-formed image.
    explicit JdkImageLoader(const wxString& imagePath);
    ~JdkImageLoader() override;

    /// A memory stream over the entry's bytes (owned by the caller), or null when the entry
    /// is absent or its bytes cannot be read or decompressed.
    wxInputStream* Load(const wxString& entryPath) override;
    bool CanLoad(const wxString& entryPath) override;
    int GetType() const override { return kArchive; }

    /// Appends the class files that are not inner classes ("$" after the last '/' whose outer
    /// name is in the image), skipping module-info.class.
    void CollectClassNames(wxArrayString& classNames) override;

    /// The module that holds the entry ("java.base"), empty when the entry is absent.
    wxString GetModule(const wxString& entryPath) const;

    /// The runtime image of the JDK this machine has, or empty when none is found: the one of
    /// $JAVA_HOME, then the one the `javac` (or `java`) on the PATH belongs to, then the
    /// system's default JVM folder.
    static wxString FindPlatformImage();

    /// The image FindPlatformImage names, opened (owned by the caller); null when there is
    /// none or it cannot be read (the reason goes to the debug log). Reading the index takes
    /// about a millisecond, so whoever decompiles may open one per export, page or search.
    static std::unique_ptr<JdkImageLoader> OpenPlatformImage();

private:
    /// Where one resource lies in the image.
    struct Location {
        uint64_t offset = 0;       ///< From the end of the index
        uint64_t compressed = 0;   ///< Stored size when compressed, else 0
        uint64_t uncompressed = 0; ///< Size of the resource's bytes
        uint32_t module = 0;       ///< Offset of the module's name in the strings table
    };

    /// Decodes the location attributes at offset; false when they run past the table.
    bool DecodeLocation(uint32_t offset, Location& location, uint32_t (&names)[4]) const;
    /// The location of the offsets table's entry i, with the string offsets of its module,
    /// parent, base and extension; false when it cannot be decoded.
    bool LocationAt(uint32_t i, Location& location, uint32_t (&names)[4]) const;
    /// The offsets table's entry of the full name "/module/parent/base.extension" (UTF-8),
    /// found through the image's redirect table, or -1 when there is none.
    int64_t FindFullName(const char* name, size_t length) const;
    /// The location of a class-path entry (UTF-8 bytes) in the first module of its package
    /// that holds it; false when no module does.
    bool Find(const char* entryPath, size_t length, Location& location) const;
    /// Find for a loader's entry path; false also for a name that could leave the loader's root.
    bool Find(const wxString& entryPath, Location& location) const;
    /// The zero-terminated string at offset of the strings table; null when out of range, else
    /// its bytes with their count in length.
    const char* BytesAt(uint32_t offset, size_t& length) const;
    /// The zero-terminated string at offset of the strings table; empty when out of range.
    wxString StringAt(uint32_t offset) const;
    /// Reads size bytes at the image offset into a new buffer; null on a short read.
    uint8_t* ReadAt(uint64_t offset, uint64_t size) const;
    /// Undoes the image's compression headers (zlib only); null when it cannot.
    uint8_t* Decompress(uint8_t* stored, uint64_t storedSize, uint64_t expected) const;
    /// The bytes of the resource at location (owned by the caller), null when unreadable.
    uint8_t* ReadResource(const Location& location) const;

    wxFile file;                               ///< The image, open while the loader lives; read
                                               ///< by position only, so threads may load at once
    uint64_t fileLength = 0;                   ///< Bytes in the image
    bool bigEndian = false;                    ///< Byte order of the image's tables
    std::unique_ptr<uint8_t[]> index;          ///< Copy of header, tables and strings
    uint64_t indexSize = 0;                    ///< Bytes in index; resources start here
    uint32_t locationsStart = 0;               ///< Offset of the location attributes in index
    uint32_t locationsSize = 0;                ///< Bytes of location attributes
    uint32_t stringsStart = 0;                 ///< Offset of the strings table in index
    uint32_t stringsSize = 0;                  ///< Bytes of the strings table
    uint32_t tableLength = 0;                  ///< Entries of the redirect and offsets tables
    uint32_t offsetsStart = 0;                 ///< Offset of the offsets table in index
};
