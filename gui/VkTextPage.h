// The read-only text editor that every page of a notebook is built on.
#pragma once

#include <wx/stc/stc.h>

class VkFrame;

/// A notebook page showing text in the styled text control; its window name is its location.
class VkTextPage : public wxStyledTextCtrl {
public:
    /// frame receives the files dropped on the page.
    VkTextPage(wxWindow* notebook, const wxString& location, VkFrame* frame);

    wxString GetLocation() const { return GetName(); }

    /// Replaces the whole text; pages that parse their text override it.
    virtual void SetPageText(const wxString& text);

    /// Shown in place of each NUL character of a text, which the editor would otherwise
    /// take as the end of the text.
    static const wxChar kNulMark = 0x2400;
    /// The text with every NUL character replaced by kNulMark.
    static wxString MarkNulCharacters(const wxString& text);

    /// Where the next SearchNext/SearchPrev starts (the control's own anchor message only
    /// takes the current selection).
    void SetSearchAnchor(int position);

    wxString lastSearchText;     ///< What the find panel searched for last on this page
    bool lastSearchCase = false; ///< Whether that search was case-sensitive
};
