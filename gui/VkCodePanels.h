// The root notebook with the byte code view and the outline that follow its class pages.
#pragma once

#include <wx/splitter.h>
#include <wx/timer.h>

class LoaderManager;
class VkByteCodeView;
class VkOutlinePanel;
class VkRootNotebook;
class VkTextWithLinksPage;
class wxStyledTextEvent;

/// Holds the root notebook, the byte code view to its right and the outline at the far
/// right, both hidden until asked for. While shown, they show the class of the notebook's
/// current class page and follow its caret.
class VkCodePanels : public wxSplitterWindow {
public:
    VkCodePanels(wxWindow* parent, LoaderManager* loaderManager);
    ~VkCodePanels() override;

    /// The window the root notebook is to be created in; then SetNotebook.
    wxWindow* GetNotebookParent() const { return inner; }
    void SetNotebook(VkRootNotebook* notebook);

    void ShowByteCode(bool show);
    void ShowOutline(bool show);
    bool IsByteCodeShown() const;
    bool IsOutlineShown() const;

    VkByteCodeView* GetByteCodeView() const { return byteCode; }
    VkOutlinePanel* GetOutline() const { return outline; }

    /// Puts the current class page into the shown panels, if it changed.
    void Synchronise();

private:
    /// Shows the current page in the panels now shown and polls while any is.
    void Restart();
    void OnTimer(wxTimerEvent& event);
    void OnPageCaret(wxStyledTextEvent& event);

    wxSplitterWindow* inner; ///< The notebook and the byte code view
    VkRootNotebook* notebook = nullptr;
    VkByteCodeView* byteCode;
    VkOutlinePanel* outline;
    wxTimer timer;
    VkTextWithLinksPage* shownPage = nullptr; ///< Compared only, never used once it may be gone
    wxString shownLocation;
    int shownLength = -1;
};
