// The manifest page and its scanner of class names.
#include "gui/VkManifestPage.h"

#include "gui/VkSimpleTextPage.h"
#include "gui/VkTheme.h"

#include <wx/weakref.h>

#include <cstring>

namespace {
// Turns class names in an archive's manifest into links. SetPageText puts the text into the
// editor, then walks its UTF-8 bytes line by line, styling a recognised name as a candidate and
// adding it to pendingLinks with the class entry it leads to. The byte offsets double as editor
// positions, so the scan must see the same text the editor holds. LinkClicked lets the base class
// open the target and then marks the clicked line.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsMainClassChar(char c) {
    return IsAsciiLetterOrDigit(c) || std::strchr("$.<>_", c) != nullptr;
}

bool IsEntryNameChar(char c) {
    return IsAsciiLetterOrDigit(c) || std::strchr("$/<>_", c) != nullptr;
}

bool At(const char* bytes, size_t length, size_t i, const char* text) {
    // Needs i to be at most length, as the subtraction is unsigned; a text running past the end
    // does not match.
    size_t n = std::strlen(text);
    return length - i >= n && std::memcmp(bytes + i, text, n) == 0;
}
} // namespace

VkManifestPage::VkManifestPage(wxWindow* notebook, const wxString& location, VkFrame* frame,
                               LoaderManager* loaderManager, VkRootNotebook* rootNotebook)
    : VkTextWithLinksPage(notebook, location, frame, loaderManager, rootNotebook) {
    VkSetUpResourceEditor(*this);
    VkDefineResourceStyle(*this, kTextStyle, wxColour(85, 85, 85));
    VkDefineResourceStyle(*this, kCandidateStyle, wxNullColour);
    VkDefineResourceStyle(*this, kLinkStyle, wxNullColour, true);
    MarkerDefine(kClickedLineMarker, wxSTC_MARK_BACKGROUND, wxNullColour, VkTheme::Colour(232, 242, 254));
    SetMouseDownCaptures(false);
}

void VkManifestPage::SetPageText(const wxString& text) {
    SetText(text);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* bytes = utf8.data();
    size_t length = utf8.length();
    size_t line = 0;
    while (line < length) {
        size_t end = line;
        while (end < length && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (At(bytes, length, line, "Main-Class: ")) {
            size_t start = line + 12;
            size_t stop = start;
            while (stop < end && IsMainClassChar(bytes[stop]))
                ++stop;
            // The name must fill the rest of the line, so a trailing space means no link.
            // "Main-Class: a.b.Main" links the 8 bytes from 12 to "a/b/Main.class".
            if (stop == end && stop > start) {
                wxString target = wxString::FromUTF8(bytes + start, stop - start);
                target.Replace(".", "/");
                target += ".class";
                VkStyleRange(*this, start, stop - start, kCandidateStyle);
                pendingLinks.Add(new VkLinkInfo(static_cast<uint32_t>(start),
                                                static_cast<uint32_t>(stop - start), target));
            }
        } else if (At(bytes, length, line, "Name: ")) {
            size_t start = line + 6;
            size_t stop = start;
            while (stop < length && IsEntryNameChar(bytes[stop]))
                ++stop;
            // The entry name set has no '.', so the run halts at the first dot and ".class" must
            // follow there. On a first line "Name: a/B.class", start is 6, stop is 9 and
            // linkLength is 9.
            if (stop > start && At(bytes, length, stop, ".class")) {
                size_t linkLength = stop + 6 - start;
                VkStyleRange(*this, start, linkLength, kCandidateStyle);
                // The linked text is already an entry path and serves as the target unchanged.
                pendingLinks.Add(new VkLinkInfo(static_cast<uint32_t>(start),
                                                static_cast<uint32_t>(linkLength),
                                                wxString::FromUTF8(bytes + start, linkLength)));
            }
        }
        // Each line ending byte starts a new line, so "\r\n" passes an empty line between.
        line = end + 1;
    }
}

void VkManifestPage::LinkClicked(int position) {
    // Read the line first: the position means nothing once the page is gone.
    int line = LineFromPosition(position);
    // Opening the class may change pages; the weak reference tells whether this one survived.
    wxWeakRef<VkManifestPage> self(this);
    VkTextWithLinksPage::LinkClicked(position);
    if (!self)
        return;
    MarkerDeleteAll(kClickedLineMarker);
    MarkerAdd(line, kClickedLineMarker);
}
