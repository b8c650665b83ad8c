// One hyperlink of a page's text.
#pragma once

#include <wx/string.h>

#include <cstdint>

/// A hyperlink in editor positions (bytes of the UTF-8 text). While a printer records it,
/// start is relative to its text block; once rendered it is absolute in the page.
///
/// Besides type links, the source printer records where members are named: a use of a
/// field or method (the target is the class the reference names, which may inherit the
/// member) and the declarations of classes, fields and methods (their own class).
class VkLinkInfo {
public:
    enum Kind : uint8_t {
        kType = 0,            ///< A type name linking to its class
        kMemberReference = 1, ///< A field access or method call
        kDeclaration = 2,     ///< The name of a declared class (memberName empty), field or method
    };

    VkLinkInfo(uint32_t start, uint32_t length, const wxString& target, uint16_t lineNumber = 0)
        : start(start), length(length), target(target), lineNumber(lineNumber) {}
    virtual ~VkLinkInfo() = default;

    uint32_t start;      ///< Editor position of the first character of the link text
    uint32_t length;     ///< Length of the link text in editor positions
    wxString target;     ///< Class-file path of the linked class ("a/b/C.class")
    uint16_t lineNumber; ///< Source line to show after opening; 0 for none
    Kind kind = kType;
    wxString memberName;       ///< Of member links: the field or method name ("<init>" for constructors)
    wxString memberDescriptor; ///< Of member links: its descriptor
};
