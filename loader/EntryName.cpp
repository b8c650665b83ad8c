// The names under which entries of an input are written out.
#include "loader/EntryName.h"

namespace {

// Decides which entry names may be written out, and derives usable, printable or distinct names
// from others. MakeSafe strips harmless prefixes and leaves the verdict to IsSafe, so both apply
// the same rules. IsControl serves IsSafe and Escape alike: a control character refused in a name
// is shown as an escape in a message.
bool IsControl(wxUniChar c) {
    return c.GetValue() < 0x20 || c.GetValue() == 0x7F || (c.GetValue() >= 0x80 && c.GetValue() < 0xA0);
}

bool HasDrivePrefix(const wxString& name) {
    return name.length() >= 2 && name[1] == wxS(':') &&
           ((name[0] >= wxS('a') && name[0] <= wxS('z')) || (name[0] >= wxS('A') && name[0] <= wxS('Z')));
}

} // namespace

bool EntryName::IsSafe(const wxString& name) {
    if (name.empty() || name[0] == wxS('/') || HasDrivePrefix(name))
        return false;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find(wxS('/'), start);
        size_t end = slash == wxString::npos ? name.length() : slash;
        // Also catches a trailing '/': for "a/" start reaches 2, the length, so a directory's name
        // fails unless its '/' is removed first.
        if (end == start)
            return false; // an empty component: "a//b" or a leading '/'
        wxString component = name.substr(start, end - start);
        if (component == wxS(".") || component == wxS(".."))
            return false;
        for (wxUniChar c : component)
            if (c == wxS('\\') || IsControl(c))
                return false;
        if (slash == wxString::npos)
            return true;
        start = slash + 1;
    }
}

bool EntryName::MakeSafe(const wxString& name, wxString& safe) {
    size_t start = 0;
    // Prefixes can be stacked, so stripping repeats: "/.//a" leaves "a". A ".." is not stripped
    // and makes IsSafe fail.
    for (;;) {
        if (start < name.length() && name[start] == wxS('/'))
            ++start;
        else if (name.compare(start, 2, wxS("./")) == 0)
            start += 2;
        else
            break;
    }
    safe = name.substr(start);
    // Only the copy loses its '/', so safe keeps the mark of a directory.
    wxString checked = safe;
    if (checked.EndsWith(wxS("/")))
        checked.RemoveLast();
    if (IsSafe(checked))
        return true;
    safe.clear();
    return false;
}

wxString EntryName::Escape(const wxString& name, size_t maxLength) {
    wxString escaped;
    size_t count = 0;
    for (wxUniChar c : name) {
        // The limit counts characters of name, so escapes can make the result longer; a name of
        // exactly maxLength gets no dots.
        if (count == maxLength) {
            escaped += wxS("...");
            break;
        }
        ++count;
        if (c == wxS('\\'))
            escaped += wxS("\\\\");
        else if (c.GetValue() == 0xFFFD)
            escaped += wxS("\\uFFFD");
        else if (IsControl(c))
            escaped += wxString::Format(wxS("\\x%02X"), unsigned(c.GetValue()));
        else
            escaped += c;
    }
    return escaped;
}

wxString EntryName::Numbered(const wxString& name, unsigned n) {
    size_t slash = name.find_last_of(wxS('/'));
    size_t base = slash == wxString::npos ? 0 : slash + 1;
    size_t dot = name.find_last_of(wxS('.'));
    // A dot in a folder name or at the start of the file name begins no extension: "a.b/C" becomes
    // "a.b/C.2" and ".x" becomes ".x.2".
    if (dot == wxString::npos || dot <= base)
        return name + wxString::Format(wxS(".%u"), n);
    return name.substr(0, dot) + wxString::Format(wxS(".%u"), n) + name.substr(dot);
}
