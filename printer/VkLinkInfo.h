// One hyperlink of a page's text.
#pragma once

#include <wx/string.h>

#include <cstdint>

/// A hyperlink in editor positions (bytes of the UTF-8 text). While a printer records it,
/// start is relative to its text block; once rendered it is absolute in the page.
class VkLinkInfo {
public:
    VkLinkInfo(uint32_t start, uint32_t length, const wxString& target, uint16_t lineNumber = 0)
        : start(start), length(length), target(target), lineNumber(lineNumber) {}
    virtual ~VkLinkInfo() = default;

    uint32_t start;      ///< Editor position of the first character of the link text
    uint32_t length;     ///< Length of the link text in editor positions
    wxString target;     ///< Class-file path of the linked class ("a/b/C.class")
    uint16_t lineNumber; ///< Source line to show after opening; 0 for none
};
