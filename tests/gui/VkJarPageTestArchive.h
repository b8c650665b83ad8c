// Archives the archive browser and export tests build from compiled fixtures and literal bytes.
#pragma once

#include "support/TestSupport.h"

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace archive_testing {

struct Entry {
    std::string name;  ///< Path inside the archive; a trailing '/' makes a directory entry
    std::string bytes; ///< Content of a file entry
    bool stored = false;
};

/// The bytes of a compiled fixture class (javac -g).
inline std::string ClassBytes(const std::string& entry) {
    std::vector<uint8_t> bytes = testing_support::ReadFileBytes(testing_support::FixturePath("g", entry));
    return std::string(bytes.begin(), bytes.end());
}

/// Writes entries, in order, to a new archive at path.
inline void WriteArchive(const std::string& path, const std::vector<Entry>& entries,
                         const std::string& comment = std::string()) {
    wxFFileOutputStream file(path);
    if (!file.IsOk())
        throw std::runtime_error("cannot create " + path);
    wxZipOutputStream zip(file);
    for (const Entry& entry : entries) {
        if (!entry.name.empty() && entry.name.back() == '/') {
            zip.PutNextDirEntry(entry.name);
            continue;
        }
        wxZipEntry* record = new wxZipEntry(wxString::FromUTF8(entry.name));
        if (entry.stored)
            record->SetMethod(wxZIP_METHOD_STORE);
        zip.PutNextEntry(record);
        zip.Write(entry.bytes.data(), entry.bytes.size());
        zip.CloseEntry();
    }
    if (!comment.empty())
        zip.SetComment(comment);
    if (!zip.Close() || !file.Close())
        throw std::runtime_error("cannot write " + path);
}

/// Every file entry of an archive by name, with its inflated bytes; directories map to "/".
inline std::map<std::string, std::string> ReadArchive(const std::string& path) {
    std::map<std::string, std::string> result;
    wxFFileInputStream file(path);
    if (!file.IsOk())
        throw std::runtime_error("cannot open " + path);
    wxZipInputStream zip(file);
    for (;;) {
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry)
            break;
        std::string name(entry->GetName(wxPATH_UNIX).utf8_str());
        if (entry->IsDir()) {
            result[name + "/"] = "/";
            continue;
        }
        std::string bytes;
        char buffer[4096];
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        result[name] = bytes;
    }
    return result;
}

/// A small PNG-like binary blob with every byte value in it.
inline std::string BinaryBytes() {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

} // namespace archive_testing
