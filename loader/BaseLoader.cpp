// The part every loader shares.
#include "loader/BaseLoader.h"

BaseLoader::~BaseLoader() = default;

wxString BaseLoader::NestedClassOuter(const wxString& classPath) {
    if (!classPath.EndsWith(wxS(".class")))
        return wxString();
    size_t slash = classPath.find_last_of(wxS('/'));
    size_t nameStart = slash == wxString::npos ? 0 : slash + 1;
    size_t nameEnd = classPath.length() - 6;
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
