// The log page and its scanner of stack frame lines.
#include "gui/VkLogPage.h"

#include "gui/VkJarNotebook.h"
#include "gui/VkSimpleTextPage.h"
#include "gui/VkTheme.h"

#include <wx/weakref.h>

#include <cstring>

namespace {

// Finds Java stack frame lines in a text and turns the class and method of such a line into a link
// that carries a class entry and a source line. SetPageText fills the editor, runs ScanFrames over
// the UTF-8 form of the same text and styles the links this added as candidates. Link offsets
// count bytes of that form, which is also how the editor counts positions. LinkClicked leaves the
// opening to the base class and afterwards moves the line marker.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("$<>_.", c) != nullptr);
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

/// Where "at " starts when the line at start is indented as a frame line, else length.
size_t FrameTextStart(const char* bytes, size_t length, size_t start) {
    // Accepts one tab or a run of spaces, not a mixture: "\tat " and "    at " pass, "\t at " and
    // an unindented "at " do not.
    size_t i = start;
    if (i < length && bytes[i] == '\t') {
        ++i;
    } else {
        while (i < length && bytes[i] == ' ')
            ++i;
        if (i == start)
            return length;
    }
    if (length - i >= 3 && std::memcmp(bytes + i, "at ", 3) == 0)
        return i + 3;
    return length;
}

/// The line number of "File.java:42"; anything but a number of at most 65535 gives 0.
uint16_t ParseLineNumber(const char* bytes, size_t start, size_t end) {
    if (start >= end)
        return 0;
    uint32_t value = 0;
    for (size_t i = start; i < end; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return 0;
        value = value * 10 + static_cast<uint32_t>(bytes[i] - '0');
        // Checking after each digit keeps value at 655359 or less, so a long run of digits cannot
        // overflow it.
        if (value > 65535)
            return 0;
    }
    return static_cast<uint16_t>(value);
}

} // namespace

VkLogPage::VkLogPage(wxWindow* notebook, const wxString& location, VkFrame* frame,
                     LoaderManager* loaderManager, VkRootNotebook* rootNotebook)
    : VkTextWithLinksPage(notebook, location, frame, loaderManager, rootNotebook) {
    VkSetUpResourceEditor(*this);
    VkDefineResourceStyle(*this, kTextStyle, wxColour(136, 136, 136));
    VkDefineResourceStyle(*this, kCandidateStyle, wxNullColour);
    VkDefineResourceStyle(*this, kLinkStyle, wxNullColour, true);
    MarkerDefine(kClickedLineMarker, wxSTC_MARK_BACKGROUND, wxNullColour, VkTheme::Colour(232, 242, 254));
    SetMouseDownCaptures(false);
}

void VkLogPage::ScanFrames(const char* bytes, size_t length, PtrList<VkLinkInfo>& links) {
    size_t line = 0;
    while (line < length) {
        size_t i = FrameTextStart(bytes, length, line);
        if (i < length) {
            size_t nameStart = i;
            // length stands for "no dot seen". For "a.b.C.run(C.java:42)" the last dot is the one
            // before "run", so the target becomes "a/b/C.class", the link covers "a.b.C.run" and
            // the line is 42.
            size_t lastDot = length;
            while (i < length && IsNameChar(bytes[i])) {
                if (bytes[i] == '.')
                    lastDot = i;
                ++i;
            }
            // A name without a dot has no class part to open, and a byte outside the name set
            // before the parenthesis rules the line out too.
            if (i < length && bytes[i] == '(' && lastDot != length) {
                size_t nameEnd = i;
                size_t lastColon = length;
                ++i;
                while (i < length && bytes[i] != ')' && !IsLineEnd(bytes[i])) {
                    if (bytes[i] == ':')
                        lastColon = i;
                    ++i;
                }
                // A text cut off inside the parentheses still names its last frame.
                if (i == length || bytes[i] == ')') {
                    // Without a colon, as in "(Native Method)", the link stays but its line is 0.
                    uint16_t lineNumber = lastColon == length ? 0 : ParseLineNumber(bytes, lastColon + 1, i);
                    wxString target = wxString::FromUTF8(bytes + nameStart, lastDot - nameStart);
                    target.Replace(".", "/");
                    target += ".class";
                    links.Add(new VkLinkInfo(static_cast<uint32_t>(nameStart),
                                             static_cast<uint32_t>(nameEnd - nameStart), target, lineNumber));
                }
            }
        } else {
            // FrameTextStart answered length, so go back to the line's start; otherwise the scan
            // would end at the first line that is no frame.
            i = line;
        }
        // Each line ending byte starts a new line, so "\r\n" passes an empty line between.
        while (i < length && !IsLineEnd(bytes[i]))
            ++i;
        line = i + 1;
    }
}

void VkLogPage::SetPageText(const wxString& text) {
    SetText(text);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // Links already pending keep their style; the loop starts at the first one added here.
    uint32_t first = pendingLinks.GetCount();
    ScanFrames(utf8.data(), utf8.length(), pendingLinks);
    for (uint32_t i = first; i < pendingLinks.GetCount(); ++i) {
        VkLinkInfo* link = pendingLinks.Get(i);
        VkStyleRange(*this, link->start, link->length, kCandidateStyle);
    }
}

void VkLogPage::LinkClicked(int position) {
    // Taken before the base call, which may destroy this page.
    int line = LineFromPosition(position);
    // Opening the class may change pages; the weak reference tells whether this one survived.
    wxWeakRef<VkLogPage> self(this);
    VkTextWithLinksPage::LinkClicked(position);
    if (!self)
        return;
    MarkerDeleteAll(kClickedLineMarker);
    MarkerAdd(line, kClickedLineMarker);
}

bool VkLogPage::Load(Loader& loader, const wxString& entry) {
    if (!VkJarNotebook::LoadPageText(*this, loader, entry, wxGetTopLevelParent(this)))
        return false;
    // Follows the loading because a read-only editor refuses changes to its text.
    SetReadOnly(true);
    SetCurrentPos(0);
    SetAnchor(0);
    EnsureCaretVisible();
    return true;
}
