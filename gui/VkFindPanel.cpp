// The find panel: highlighting, searching with wrap-around, and the search history.
#include "gui/VkFindPanel.h"

#include "gui/VkLocation.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTextPage.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "resources/find_close16.xpm"
#include "resources/find_next16.xpm"
#include "resources/find_previous16.xpm"

namespace {

// Searches the current text page and marks matches by setting this bit in the style of each
// matched position. Typing or toggling the case box re-marks the page, while the buttons and the
// Enter key move the selection to the next or previous match and then update the history. Each
// page remembers its own last search text and case setting, which lets the static search functions
// remove old marks and skip marking again when nothing changed.
const int kHighlightBit = 16;

/// Sets or clears the highlight bit over [start, end), keeping each position's own style.
void MarkRange(wxStyledTextCtrl& editor, int start, int end, bool highlight) {
    int run = start;
    while (run < end) {
        int style = editor.GetStyleAt(run);
        // Positions of equal style are gathered into one run, so that a match inside a single
        // token costs one styling call instead of one per byte.
        int next = run + 1;
        while (next < end && editor.GetStyleAt(next) == style)
            ++next;
        // Style 3 becomes 19 when marked and 3 again when cleared. This works only while the
        // page's own styles leave the bit free.
        int marked = highlight ? (style | kHighlightBit) : (style & ~kHighlightBit);
        if (marked != style) {
            editor.StartStyling(run);
            editor.SetStyling(next - run, marked);
        }
        run = next;
    }
}

/// Calls mark for every occurrence of text, from the start of the document on.
template <typename Mark>
void ForEachMatch(wxStyledTextCtrl& editor, const wxString& text, bool caseSensitive, Mark mark) {
    // Without the match-case flag the editor's search ignores case.
    int flags = caseSensitive ? wxSTC_FIND_MATCHCASE : 0;
    int length = editor.GetLength();
    int position = 0;
    while (position < length) {
        int end = 0;
        int found = editor.FindText(position, length, text, flags, &end);
        // An empty match would leave position where it is and loop forever, so it ends the walk
        // like a failed search.
        if (found < 0 || end <= found)
            break;
        mark(found, end);
        // Continuing at the end of the match means matches do not overlap: "aa" in "aaaa" gives 0
        // to 2 and 2 to 4.
        position = end;
    }
}

// A bitmap button shows no label on this toolkit, so the labelled ones are plain flat
// buttons carrying the picture; both send the ordinary button event.
/// The 16-pixel picture and, for screens of twice the density, the same pixels doubled: the
/// toolkit's own enlargement would blur them.
wxBitmapBundle Picture(const char* const* xpm) {
    wxBitmap small(xpm);
    wxImage doubled = small.ConvertToImage().Scale(32, 32, wxIMAGE_QUALITY_NEAREST);
    return wxBitmapBundle::FromBitmaps(small, wxBitmap(doubled));
}

wxButton* FlatButton(wxWindow* parent, int id, const char* const* picture, const wxString& label) {
    // An empty label selects the picture-only button, as used for closing the panel.
    if (label.empty())
        return new wxBitmapButton(parent, id, Picture(picture), wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_NONE | wxBU_EXACTFIT);
    wxButton* button = new wxButton(parent, id, label, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    button->SetBitmap(Picture(picture), wxLEFT);
    return button;
}

} // namespace

VkFindPanelComboBox::VkFindPanelComboBox(wxWindow* parent, VkFindPanel* findPanel)
    : wxComboBox(parent, kId, wxString(), wxDefaultPosition, wxSize(150, -1), 0, nullptr, 0,
                 wxDefaultValidator, "comboBox"),
      findPanel(findPanel) {
    Bind(wxEVT_CHAR, &VkFindPanelComboBox::OnChar, this);
    Bind(wxEVT_KEY_UP, &VkFindPanelComboBox::OnKeyUp, this);
}

// Keeps the newest search first and one entry per text, ignoring case: searching "foo" when the
// list holds "Foo" removes the old entry and inserts the new spelling at the top.
void VkFindPanelComboBox::AddToHistory(const wxString& text) {
    int index = wxNOT_FOUND;
    for (unsigned int i = 0; i < GetCount(); ++i) {
        if (GetString(i).IsSameAs(text, false)) {
            index = static_cast<int>(i);
            break;
        }
    }
    // Only an exact match at the top can stay; one that differs in case is still replaced.
    if (index == 0 && GetString(0) == text)
        return;
    if (index != wxNOT_FOUND)
        Delete(static_cast<unsigned int>(index));
    Insert(text, 0);
    // Changing the list may change the text shown on some toolkits; the box must keep the
    // text just searched for.
    if (GetValue() != text)
        SetValue(text);
}

void VkFindPanelComboBox::OnChar(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    // Returning without Skip keeps the toolkit from giving these keys its default handling.
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        return; // handled when the key is released
    event.Skip();
}

// Enter and Escape act on release, so holding Enter down does not repeat the search.
void VkFindPanelComboBox::OnKeyUp(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        findPanel->FindNext();
    else if (key == WXK_ESCAPE)
        findPanel->Close();
    else
        event.Skip();
}

VkFindPanel::VkFindPanel(wxWindow* parent, VkRootNotebook* rootNotebook)
    : wxPanel(parent, kId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel"),
      rootNotebook(rootNotebook) {
    Hide();
    wxPanel* inner = new wxPanel(this);
    wxBoxSizer* innerSizer = new wxBoxSizer(wxHORIZONTAL);
    innerSizer->Add(new wxStaticText(inner, wxID_ANY, "Find:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT,
                    4);
    comboBox = new VkFindPanelComboBox(inner, this);
    innerSizer->Add(comboBox, 0, wxALIGN_CENTER_VERTICAL);
    innerSizer->Add(FlatButton(inner, kNextId, find_next16_xpm, "Next"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
                    4);
    innerSizer->Add(FlatButton(inner, kPreviousId, find_previous16_xpm, "Previous"), 0,
                    wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    caseCheckBox = new wxCheckBox(inner, kCaseId, "Case senstive", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "check");
    innerSizer->Add(caseCheckBox, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    inner->SetSizer(innerSizer);

    wxBoxSizer* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(inner, 1, wxEXPAND);
    sizer->Add(FlatButton(this, kCloseId, find_close16_xpm, wxString()), 0, wxALIGN_CENTER_VERTICAL | wxALL,
               2);
    SetSizer(sizer);

    // Command events travel up from the child controls, so binding here by id also catches those
    // of controls inside the inner panel.
    Bind(wxEVT_TEXT, &VkFindPanel::OnCommand, this, VkFindPanelComboBox::kId);
    Bind(wxEVT_BUTTON, &VkFindPanel::OnCommand, this, kNextId);
    Bind(wxEVT_BUTTON, &VkFindPanel::OnCommand, this, kPreviousId);
    Bind(wxEVT_CHECKBOX, &VkFindPanel::OnCommand, this, kCaseId);
    Bind(wxEVT_BUTTON, &VkFindPanel::OnCommand, this, kCloseId);
}

void VkFindPanel::Open() {
    Show();
    // A hidden window takes no room in a sizer, so the parent must be laid out again whenever the
    // panel appears or goes.
    GetParent()->Layout();
    comboBox->SetFocus();
}

void VkFindPanel::Close() {
    Hide();
    GetParent()->Layout();
}

VkTextPage* VkFindPanel::GetCurrentTextPage() const {
    wxWindow* page = rootNotebook->GetCurrentInnermostPage();
    // The page's window name is checked for a text kind first; the cast then still gives null if
    // the window is of another class.
    if (page == nullptr || !VkLocation::IsTextKind(VkLocation::GetPageKind(page->GetName())))
        return nullptr;
    return dynamic_cast<VkTextPage*>(page);
}

void VkFindPanel::HighlightAll() {
    VkTextPage* page = GetCurrentTextPage();
    if (page != nullptr)
        HighlightAll(*page, comboBox->GetValue(), caseCheckBox->GetValue());
}

void VkFindPanel::FindNext() {
    Find(true);
}

void VkFindPanel::FindPrevious() {
    Find(false);
}

void VkFindPanel::Find(bool forward) {
    wxString text = comboBox->GetValue();
    if (text.empty())
        return;
    VkTextPage* page = GetCurrentTextPage();
    if (page == nullptr)
        return; // nothing was searched, so there is nothing to remember
    if (forward)
        FindNext(*page, text, caseCheckBox->GetValue());
    else
        FindPrevious(*page, text, caseCheckBox->GetValue());
    // Remembered even when the text was not found, as long as there was a page to search.
    comboBox->AddToHistory(text);
}

void VkFindPanel::OnCommand(wxCommandEvent& event) {
    switch (event.GetId()) {
    case VkFindPanelComboBox::kId:
    // A changed text or case setting only renews the marks; the selection stays put until a search
    // is asked for.
    case kCaseId:
        HighlightAll();
        break;
    case kNextId:
        FindNext();
        break;
    case kPreviousId:
        FindPrevious();
        break;
    case kCloseId:
        Close();
        break;
    }
}

// Clears the marks of the page's previous search and then marks the new text. The old text must be
// searched with its old case setting, or the ranges cleared would differ from the ranges marked.
void VkFindPanel::HighlightAll(VkTextPage& page, const wxString& text, bool caseSensitive) {
    // Only the page's last search put highlights there, so clearing its matches clears them
    // all without restyling the whole document on every keystroke.
    if (page.lastSearchText.length() > 1)
        ForEachMatch(page, page.lastSearchText, page.lastSearchCase,
                     [&page](int start, int end) { MarkRange(page, start, end, false); });
    // A single character is not marked, since it could match all over the page, though FindNext
    // and FindPrevious still find it. The clearing step above uses the same limit.
    if (text.length() > 1) {
        page.SetSearchAnchor(0);
        ForEachMatch(page, text, caseSensitive,
                     [&page](int start, int end) { MarkRange(page, start, end, true); });
    }
    // Stored for short and empty texts too, so that the next call knows which marks exist and the
    // find functions see that this text has been handled.
    page.lastSearchText = text;
    page.lastSearchCase = caseSensitive;
}

// Selects the first match after the selection, wrapping once to the start of the document. The
// marks are renewed first if this page was last searched for something else, as happens after
// switching tabs.
void VkFindPanel::FindNext(VkTextPage& page, const wxString& text, bool caseSensitive) {
    if (text != page.lastSearchText || caseSensitive != page.lastSearchCase)
        HighlightAll(page, text, caseSensitive);
    int flags = caseSensitive ? wxSTC_FIND_MATCHCASE : 0;
    // With 10 to 13 selected the search starts at 13; starting at 10 would find the same match
    // again.
    page.SetSearchAnchor(page.GetSelectionEnd());
    // A negative result means nothing was found up to the end, so the search is repeated from the
    // top. If that fails too, the text is not in the page.
    if (page.SearchNext(flags, text) < 0) {
        page.SetSearchAnchor(0);
        page.SearchNext(flags, text);
    }
    // The search calls select the match without scrolling to it.
    page.EnsureCaretVisible();
}

void VkFindPanel::FindPrevious(VkTextPage& page, const wxString& text, bool caseSensitive) {
    if (text != page.lastSearchText || caseSensitive != page.lastSearchCase)
        HighlightAll(page, text, caseSensitive);
    int flags = caseSensitive ? wxSTC_FIND_MATCHCASE : 0;
    // Mirrors FindNext: the search runs backwards from the start of the selection, so the selected
    // match is passed over.
    page.SetSearchAnchor(page.GetSelectionStart());
    if (page.SearchPrev(flags, text) < 0) {
        // Nothing lies before the selection, so the search goes on backwards from the end of the
        // document.
        page.SetSearchAnchor(page.GetLength());
        page.SearchPrev(flags, text);
    }
    page.EnsureCaretVisible();
}
