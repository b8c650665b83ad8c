// Helpers of the loader tests: archives written byte by byte (so that names and headers
// can be anything, hostile ones included) and a log target that keeps warnings.
#pragma once

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

namespace loader_test {

/// A temporary directory removed with everything in it when the object goes.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::string path; ///< Absolute, without trailing separator
};

/// One entry of a hand-written archive.
struct ZipItem {
    std::string name;              ///< Stored as is, in UTF-8 with the language flag set
    std::string data;              ///< Stored uncompressed unless deflated is given
    std::vector<uint8_t> deflated; ///< Raw deflate data to store instead (method 8)
    uint64_t uncompressedSize = 0; ///< For deflated entries: the size the data inflates to
    uint32_t crc = 0;              ///< For deflated entries: the CRC claimed in the headers
    int method = -1;               ///< Claimed in the headers instead of 0 or 8 when set
    bool wrongCrc = false;         ///< Claim a CRC that differs from the data's
};

/// The bytes of a ZIP archive: local headers and data, central directory, end record.
/// centralDirectoryOffset receives where the central directory starts.
std::vector<uint8_t> BuildZip(const std::vector<ZipItem>& items, size_t* centralDirectoryOffset = nullptr);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);

/// Everything read from the stream until its end; the stream is deleted.
std::string ReadAll(wxInputStream* stream);

/// Keeps the warnings logged while it lives and restores the previous target afterwards.
class WarningCapture : public wxLog {
public:
    WarningCapture() : previous(wxLog::SetActiveTarget(this)) {}
    ~WarningCapture() override { wxLog::SetActiveTarget(previous); }

    std::vector<std::string> warnings; ///< In logging order, UTF-8

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override {
        if (level == wxLOG_Warning)
            warnings.push_back(std::string(message.utf8_str()));
    }

private:
    wxLog* previous;
};

} // namespace loader_test
