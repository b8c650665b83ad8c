// Editor positions: the editor counts text in bytes of its UTF-8 form.
#pragma once

#include "util/List.h"

#include <wx/string.h>

#include <cstdint>

/// Conversion of printed text to the editor's UTF-8 form. Characters that have no UTF-8
/// form (unpaired surrogates, values beyond U+10FFFF) become U+FFFD, so a hostile constant
/// can neither break the conversion of a whole block nor disagree with the counted length.
class EditorText {
public:
    /// Length of text in editor positions.
    static uint32_t Length(const wxString& text);
    /// Appends the UTF-8 form of text to out.
    static void AppendUtf8(const wxString& text, List<char>& out);
    /// Appends length bytes to out (the list grows by its usual steps, never to fit).
    static void AppendBytes(const char* bytes, uint32_t length, List<char>& out);
};
