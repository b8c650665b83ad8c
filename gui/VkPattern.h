// The pattern box of the open type dialog and its wildcard and camel-case language.
#pragma once

#include <wx/textctrl.h>

class wxListBox;

/// The single-line box the type pattern is typed into; the Down arrow moves on to the list.
class VkPattern : public wxTextCtrl {
public:
    static const int kId = 6012;
    /// Stands before every capital of a prepared pattern but the first: the name may have
    /// lower-case letters there ("TZ" and "TiZo" find TimeZone).
    static const wxChar kCamelMarker = wxChar(1);

    VkPattern(wxWindow* parent, wxListBox* listBox);

    /// Inserts a camel marker before each capital after the pattern's first character.
    static wxString Prepare(const wxString& pattern);
    /// Whether the simple name begins with what the prepared pattern describes: ? is any one
    /// character, * any run of at least one character, a capital matches itself only, any
    /// other character matches regardless of case.
    static bool Matches(const wxString& name, const wxString& prepared);

private:
    void OnKeyDown(wxKeyEvent& event);

    wxListBox* listBox; ///< The dialog's list of matching types (not owned)
};
