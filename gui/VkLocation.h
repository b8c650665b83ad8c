// Location texts "<loader location>|<entry path>" that identify every page.
#pragma once

#include <wx/string.h>

/// Operations on location texts and the page kind a location asks for.
class VkLocation {
public:
    enum PageKind {
        kClass = 0,
        kArchive = 1,
        kOther = 2,
        kProperties = 3,
        kText = 4,
        kManifest = 5,
        kXml = 6,
    };

    /// Text before the first '|', empty when there is none.
    static wxString LoaderPart(const wxString& location);
    /// Text after the first '|', empty when there is none.
    static wxString EntryPart(const wxString& location);
    static wxString Join(const wxString& loaderLocation, const wxString& entryPath);
    static wxString ArchiveLocation(const wxString& archivePath);
    /// Text after the last '/'.
    static wxString SimpleName(const wxString& text);
    /// Text after the last file-system separator.
    static wxString FileName(const wxString& path);
    static PageKind GetPageKind(const wxString& location);
    /// Kinds shown in a text page (everything but an archive page).
    static bool IsTextKind(int kind) { return kind == kClass || (kind >= kOther && kind <= kXml); }

    /// "1.2 (46.0)" style text of a class file version; empty below major 45.
    static wxString ClassVersionText(unsigned major, unsigned minor);
    /// The dotted class name of a class entry ("a/b/C$D.class" gives "a.b.C.D").
    static wxString QualifiedName(const wxString& entry);
};
