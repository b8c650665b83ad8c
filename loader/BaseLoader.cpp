// The part every loader shares.
#include "loader/BaseLoader.h"

BaseLoader::~BaseLoader() = default;

bool BaseLoader::IsSafeEntryPath(const wxString& entryPath) {
    if (entryPath.empty() || entryPath[0] == wxS('/'))
        return false;
    if (entryPath.find(wxS('\\')) != wxString::npos || entryPath.find(wxS(':')) != wxString::npos)
        return false;
    size_t start = 0;
    for (;;) {
        size_t slash = entryPath.find(wxS('/'), start);
        wxString component =
            entryPath.substr(start, slash == wxString::npos ? wxString::npos : slash - start);
        if (component.empty() || component == wxS(".") || component == wxS(".."))
            return false;
        if (slash == wxString::npos)
            return true;
        start = slash + 1;
    }
}
