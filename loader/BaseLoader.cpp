// The part every loader shares.
#include "loader/BaseLoader.h"

#include "loader/EntryName.h"
#include "util/Exception.h"

#include <memory>

BaseLoader::~BaseLoader() = default;

bool BaseLoader::IsSafeEntryPath(const wxString& entryPath) {
    return !entryPath.EndsWith(wxS("/")) && EntryName::IsSafe(entryPath);
}

bool Loader::LoadBytes(const wxString& entryPath, ByteBuffer& bytes) {
    std::unique_ptr<wxInputStream> stream(Load(entryPath));
    if (!stream)
        return false;
    bytes.Clear();
    uint8_t block[16384];
    for (;;) {
        stream->Read(block, sizeof block);
        size_t got = stream->LastRead();
        if (got == 0)
            break;
        bytes.Append(block, got);
    }
    if (stream->GetLastError() != wxSTREAM_NO_ERROR && stream->GetLastError() != wxSTREAM_EOF)
        throw new LoaderException(wxString::Format(wxS("'%s' can not be read."), entryPath));
    return true;
}
