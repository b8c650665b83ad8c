// The find bar below the root notebook and its history combo box.
#pragma once

#include <wx/combobox.h>
#include <wx/panel.h>

class wxCheckBox;
class VkFindPanel;
class VkRootNotebook;
class VkTextPage;

/// The search text box; its list is the search history, most recent first. Enter searches
/// forward and Escape closes the panel.
class VkFindPanelComboBox : public wxComboBox {
public:
    static const int kId = 6015;

    VkFindPanelComboBox(wxWindow* parent, VkFindPanel* findPanel);

    /// Puts text at the top of the history, dropping an entry that differs only in case.
    void AddToHistory(const wxString& text);

private:
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);

    VkFindPanel* findPanel; ///< The panel holding the box (not owned)
};

/// Highlights every occurrence of the search text in the current text page while it is
/// typed, and selects the next or previous one, wrapping around the ends of the text.
class VkFindPanel : public wxPanel {
public:
    enum {
        kId = 6007,
        kNextId = 6016,
        kPreviousId = 6017,
        kCaseId = 6018,
        kCloseId = 6019,
    };

    /// Created hidden; rootNotebook supplies the page searched (not owned).
    VkFindPanel(wxWindow* parent, VkRootNotebook* rootNotebook);

    /// Shows the panel, lays its parent out and puts the focus into the search box.
    void Open();
    /// Hides the panel and lays its parent out.
    void Close();

    /// Searches the current page with the box's text and updates the history; nothing
    /// happens for an empty text.
    void FindNext();
    void FindPrevious();
    /// Highlights the box's text in the current page.
    void HighlightAll();

    VkFindPanelComboBox* GetComboBox() const { return comboBox; }
    wxCheckBox* GetCaseCheckBox() const { return caseCheckBox; }

    /// The page operations. A text of one character or none removes all highlighting.
    static void HighlightAll(VkTextPage& page, const wxString& text, bool caseSensitive);
    static void FindNext(VkTextPage& page, const wxString& text, bool caseSensitive);
    static void FindPrevious(VkTextPage& page, const wxString& text, bool caseSensitive);

private:
    VkTextPage* GetCurrentTextPage() const;
    void Find(bool forward);
    void OnCommand(wxCommandEvent& event);

    VkRootNotebook* rootNotebook; ///< Supplies the current page (not owned)
    VkFindPanelComboBox* comboBox;
    wxCheckBox* caseCheckBox;
};
