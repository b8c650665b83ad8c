// The base text page.
#include "gui/VkTextPage.h"

#include "gui/VkDnDFile.h"
#include "gui/VkPageMenu.h"

// Prepares the editor that the notebook's pages build on: file dropping, a caret line that follows
// the focus, and the page menu.
VkTextPage::VkTextPage(wxWindow* notebook, const wxString& location, VkFrame* frame)
    : wxStyledTextCtrl(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, location) {
    if (frame != nullptr)
        SetDropTarget(new VkDnDFile(frame));
    // The focus shows as the caret's line, highlighted only while the page has the focus.
    SetCaretLineBackground(wxColour(128, 128, 128));
    SetCaretLineBackAlpha(40);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Skipping lets the control's own focus handling run as well.
        event.Skip();
        SetCaretLineVisible(true);
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        SetCaretLineVisible(false);
    });
    VkPageMenu::AttachToPage(this);
}

void VkTextPage::SetPageText(const wxString& text) {
    SetText(text);
}

wxString VkTextPage::MarkNulCharacters(const wxString& text) {
    if (text.find(wxUniChar(0)) == wxString::npos)
        return text;
    wxString marked(text);
    // The number of characters stays the same, but each mark takes three UTF-8 bytes instead of
    // one, so byte positions must come from the marked text.
    marked.Replace(wxString(wxUniChar(0)), wxString(kNulMark));
    return marked;
}

void VkTextPage::SetSearchAnchor(int position) {
    // Collapses the selection, since the anchor is taken from it.
    SetSelection(position, position);
    SearchAnchor();
}
