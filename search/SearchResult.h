// One row of a search or usage result list.
#pragma once

#include <wx/string.h>

#include <cstdint>

/// Where a match is: the class file it was found in, the member, the source line and the
/// matching line's text. The page to open is entry of the loader at location.
struct SearchResult {
    wxString location;        ///< Loader location (archive path or directory path)
    wxString entry;           ///< Class-file path of the top-level class to open ("a/B.class")
    wxString className;       ///< Java name of the class the match is in ("a.B.Inner")
    wxString member;          ///< The member as shown ("run(int)"), empty for the class itself
    wxString memberName;      ///< Its name in the class file ("<init>" for constructors)
    wxString descriptor;      ///< Its descriptor; empty for a class
    wxString declaringClass;  ///< Internal name of the class declaring memberName
    bool declaration = false; ///< The match is the name of the declared class or member
    uint16_t line = 0;        ///< Source line of the match, 0 when unknown
    int32_t editorLine = -1;  ///< For matches in decompiled text: the page's line (0-based)
    uint32_t column = 0;      ///< For matches in decompiled text: first character of the match
    uint32_t length = 0;      ///< For matches in decompiled text: its length in characters
    wxString text;            ///< The matching line's text, or what matched
};
