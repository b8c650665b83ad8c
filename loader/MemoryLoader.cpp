// Texts pasted from the clipboard, kept in memory.
#include "loader/MemoryLoader.h"

#include <wx/mstream.h>

#include <cstring>

MemoryLoader::Data::Data(const char* source, size_t length) : bytes(new uint8_t[length + 1]), length(length) {
    if (length > 0)
        std::memcpy(bytes, source, length);
    bytes[length] = 0;
}

wxInputStream* MemoryLoader::Load(const wxString& entryPath) {
    Data* data = entries.Get(entryPath);
    if (data == nullptr)
        return nullptr;
    return new wxMemoryInputStream(data->bytes, data->length);
}

wxString MemoryLoader::AddText(const wxString& text) {
    ++textCount;
    wxString name = wxString::Format(wxS("clipboard-%u.log"), static_cast<unsigned>(textCount));
    // A text the locale's encoding cannot hold would otherwise be stored empty.
    wxCharBuffer bytes = text.mb_str(*wxConvCurrent);
    if (bytes.length() == 0 && !text.empty())
        bytes = text.utf8_str();
    Data* old = entries.Get(name);
    entries.Put(name, new Data(bytes.data(), bytes.length()));
    delete old;
    return name;
}
