// The part every loader shares.
#include "loader/BaseLoader.h"

#include "loader/EntryName.h"
#include "util/Exception.h"

#include <memory>

// Works out which entry paths a loader accepts and which outer class a nested one belongs to, and
// reads a whole entry into memory through the subclass's Load.
BaseLoader::~BaseLoader() = default;

wxString BaseLoader::NestedClassOuter(const wxString& classPath) {
    if (!classPath.EndsWith(wxS(".class")))
        return wxString();
    size_t slash = classPath.find_last_of(wxS('/'));
    size_t nameStart = slash == wxString::npos ? 0 : slash + 1;
    size_t nameEnd = classPath.length() - 6;
    // Searching from nameStart ignores a '$' in a folder name. For a/B$C$D.class the first '$' is
    // at 3 and nameEnd is 7, so the result is a/B plus .class.
    size_t dollar = classPath.find(wxS('$'), nameStart);
    if (dollar == wxString::npos || dollar == nameStart || dollar >= nameEnd)
        return wxString();
    // Every part after a '$' must be a name: javac numbers anonymous and local classes.
    for (size_t i = dollar; i < nameEnd; ++i) {
        if (classPath[i] != wxS('$'))
            continue;
        if (i + 1 >= nameEnd || classPath[i + 1] == wxS('$') || (classPath[i + 1] >= wxS('0') && classPath[i + 1] <= wxS('9')))
            return wxString();
    }
    return classPath.substr(0, dollar) + wxS(".class");
}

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
    // A read of zero bytes ends the loop on failure as well as at the end, so the last error tells
    // them apart; by then bytes may hold part of the entry.
    if (stream->GetLastError() != wxSTREAM_NO_ERROR && stream->GetLastError() != wxSTREAM_EOF)
        throw new LoaderException(wxString::Format(wxS("'%s' can not be read."), entryPath));
    return true;
}
