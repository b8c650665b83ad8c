// The plain text page and the resource pages' common editor set-up.
#include "gui/VkSimpleTextPage.h"

#include "gui/VkTheme.h"

namespace {
// Gives the resource pages their common editor look and their ways of defining and applying
// styles, and builds the plain text page from them. The editor must be set up before a page
// defines its styles, because StyleClearAll copies the default style over all the others.
const int kHighlightBit = 16;
} // namespace

void VkSetUpResourceEditor(wxStyledTextCtrl& editor) {
    // The container lexer never restyles on its own; the pages' scanners do all styling.
    editor.SetLexer(wxSTC_LEX_CONTAINER);
    editor.SetMarginWidth(1, 0);
    wxFont font(9, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    editor.StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    editor.StyleSetBackground(wxSTC_STYLE_DEFAULT, VkTheme::Background());
    editor.StyleSetForeground(wxSTC_STYLE_DEFAULT, VkTheme::Text());
    editor.StyleClearAll();
    editor.SetCaretForeground(VkTheme::Text());
}

void VkDefineResourceStyle(wxStyledTextCtrl& editor, int style, const wxColour& foreground, bool link) {
    // The editor's default colour has already been through the theme, so it is used as it is; only
    // a colour passed in is translated.
    wxColour colour = foreground.IsOk() ? VkTheme::Colour(foreground) : editor.StyleGetForeground(wxSTC_STYLE_DEFAULT);
    wxFont font(9, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    // The twin differs only in its background, so found text keeps its colour and link behaviour.
    // For example, style 3 has twin 19.
    for (int twin : {style, style + kHighlightBit}) {
        editor.StyleSetFont(twin, font);
        editor.StyleSetForeground(twin, colour);
        editor.StyleSetBackground(twin, twin == style ? VkTheme::Background() : VkTheme::FoundBackground());
        editor.StyleSetUnderline(twin, link);
        editor.StyleSetHotSpot(twin, link);
    }
}

void VkStyleRange(wxStyledTextCtrl& editor, size_t start, size_t length, int style) {
    size_t total = static_cast<size_t>(editor.GetLength());
    if (start >= total || length == 0)
        return;
    // Subtracting avoids the overflow that start + length could cause: with 100 bytes, start 90
    // and length 20 leave 10.
    if (length > total - start)
        length = total - start;
    editor.StartStyling(static_cast<int>(start));
    editor.SetStyling(static_cast<int>(length), style);
}

VkSimpleTextPage::VkSimpleTextPage(wxWindow* notebook, const wxString& location, VkFrame* frame)
    : VkTextPage(notebook, location, frame) {
    VkSetUpResourceEditor(*this);
    VkDefineResourceStyle(*this, 0, wxColour(0, 0, 0));
}
