// Location texts and page kinds.
#include "gui/VkLocation.h"

#include <wx/filename.h>

// Takes apart, builds and classifies the texts that identify pages. Splitting happens at the first
// '|', so a text made by Join comes apart into the same two pieces as long as the loader location
// holds no bar itself. GetPageKind judges by suffix and name alone and opens nothing.
wxString VkLocation::LoaderPart(const wxString& location) {
    int bar = location.Find('|');
    return bar == wxNOT_FOUND ? wxString() : location.Left(bar);
}

wxString VkLocation::EntryPart(const wxString& location) {
    int bar = location.Find('|');
    return bar == wxNOT_FOUND ? wxString() : location.Mid(bar + 1);
}

wxString VkLocation::Join(const wxString& loaderLocation, const wxString& entryPath) {
    return loaderLocation + "|" + entryPath;
}

wxString VkLocation::ArchiveLocation(const wxString& archivePath) {
    return archivePath + "|";
}

wxString VkLocation::SimpleName(const wxString& text) {
    return text.AfterLast('/');
}

wxString VkLocation::FileName(const wxString& path) {
    return path.AfterLast(wxFileName::GetPathSeparator());
}

VkLocation::PageKind VkLocation::GetPageKind(const wxString& location) {
    // A trailing bar is what ArchiveLocation appends: an archive's path with an empty entry part.
    if (!location.empty() && location.EndsWith("|"))
        return kArchive;
    if (location.EndsWith(".class"))
        return kClass;
    if (location.EndsWith(".properties"))
        return kProperties;
    if (location.EndsWith(".txt"))
        return kText;
    if (location.EndsWith(".xml") || location.EndsWith(".xsd") || location.EndsWith(".tld"))
        return kXml;
    if (location.AfterLast('|') == "META-INF/MANIFEST.MF")
        return kManifest;
    return kOther;
}

wxString VkLocation::ClassVersionText(unsigned major, unsigned minor) {
    // Also keeps the unsigned subtraction below from wrapping.
    if (major < 45)
        return wxString();
    // Major 48 gives "1.4 (48.0)", while 52 gives "8 (52.0)".
    if (major <= 48)
        return wxString::Format("1.%u (%u.%u)", major - 44, major, minor);
    return wxString::Format("%u (%u.%u)", major - 44, major, minor);
}

wxString VkLocation::QualifiedName(const wxString& entry) {
    wxString name = entry;
    if (name.EndsWith(".class"))
        name.RemoveLast(6);
    name.Replace("/", ".");
    name.Replace("$", ".");
    return name;
}
