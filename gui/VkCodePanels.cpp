// Splitting the notebook from the byte code view and the outline, and keeping them current.
#include "gui/VkCodePanels.h"

#include "gui/VkByteCodeView.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkOutlinePanel.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTextWithLinksPage.h"

// Nests two splitters: the inner one holds the notebook and the byte code view, the outer one
// holds that pair and the outline. Showing or hiding a panel splits or unsplits and then restarts
// a 200 ms poll, which runs while a panel is visible. Timer ticks and caret events both pass
// through Synchronise, which compares page, location and length with those last shown and hands
// the page on when one differs. SetNotebook must come before a panel is shown, since the splits
// use its window.
VkCodePanels::VkCodePanels(wxWindow* parent, LoaderManager* loaderManager)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH,
                       "codePanels"),
      timer(this) {
    inner = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxSP_LIVE_UPDATE | wxSP_3DSASH, "sourceAndByteCode");
    byteCode = new VkByteCodeView(inner, loaderManager);
    outline = new VkOutlinePanel(this, loaderManager);
    byteCode->Hide();
    outline->Hide();
    SetMinimumPaneSize(60);
    inner->SetMinimumPaneSize(60);
    // With gravity 1.0 the left side takes all the change when the window is resized, so the
    // outline keeps its width; the inner 0.5 shares it evenly.
    SetSashGravity(1.0);
    inner->SetSashGravity(0.5);
    Bind(wxEVT_TIMER, &VkCodePanels::OnTimer, this);
    Bind(wxEVT_STC_UPDATEUI, &VkCodePanels::OnPageCaret, this);
}

VkCodePanels::~VkCodePanels() {
    timer.Stop();
}

void VkCodePanels::SetNotebook(VkRootNotebook* root) {
    notebook = root;
    inner->Initialize(notebook);
    Initialize(inner);
}

bool VkCodePanels::IsByteCodeShown() const {
    return inner->IsSplit();
}

bool VkCodePanels::IsOutlineShown() const {
    return IsSplit();
}

void VkCodePanels::ShowByteCode(bool show) {
    if (show == IsByteCodeShown())
        return;
    if (show) {
        // The notebook gets three fifths: in a width of 1000 the sash goes to 600.
        inner->SplitVertically(notebook, byteCode, inner->GetSize().GetWidth() * 3 / 5);
    } else {
        inner->Unsplit(byteCode);
        // The hidden view lets go of its page, which may be closed while nobody looks at it.
        byteCode->ShowPage(nullptr);
    }
    Restart();
}

void VkCodePanels::ShowOutline(bool show) {
    if (show == IsOutlineShown())
        return;
    if (show) {
        SplitVertically(inner, outline, GetSize().GetWidth() - 220);
    } else {
        Unsplit(outline);
        outline->ShowPage(nullptr);
    }
    Restart();
}

void VkCodePanels::Restart() {
    // Forgetting the page makes the comparison in Synchronise fail, so a panel just opened is
    // filled although the current page is the same as before.
    shownPage = nullptr;
    Synchronise();
    // The page's text may still change (a page decompiled in the background): look again.
    if (IsByteCodeShown() || IsOutlineShown())
        timer.Start(200);
    else
        timer.Stop();
}

void VkCodePanels::Synchronise() {
    if (notebook == nullptr)
        return;
    VkTextWithLinksPage* page = notebook->GetCurrentInnermostClassPage();
    // A page whose text is still coming is shown again once its length settles, and a source
    // page once it is all in (its links come last).
    VkJavaSourcePage* source = dynamic_cast<VkJavaSourcePage*>(page);
    int length = page == nullptr ? -1 : source != nullptr && source->IsDecompiling() ? -2 : page->GetLength();
    wxString location = page != nullptr ? page->GetLocation() : wxString();
    // The pointer alone is not enough: a new page can be allocated at the address of a deleted
    // one.
    if (page == shownPage && location == shownLocation && length == shownLength)
        return;
    shownPage = page;
    shownLocation = location;
    shownLength = length;
    if (IsByteCodeShown())
        byteCode->ShowPage(page);
    else if (byteCode->GetPage() != nullptr)
        byteCode->ShowPage(nullptr);
    if (IsOutlineShown())
        outline->ShowPage(page);
    else if (outline->GetPage() != nullptr)
        outline->ShowPage(nullptr);
}

void VkCodePanels::OnTimer(wxTimerEvent&) {
    Synchronise();
}

void VkCodePanels::OnPageCaret(wxStyledTextEvent& event) {
    event.Skip();
    // The byte code view lies inside this window, so its own updates arrive here too; they are not
    // caret moves in the source.
    if (event.GetEventObject() == byteCode || notebook == nullptr)
        return;
    Synchronise();
    if (event.GetEventObject() != shownPage || shownPage == nullptr)
        return;
    if (IsByteCodeShown())
        byteCode->SourceCaretMoved();
    if (IsOutlineShown())
        outline->FollowCaret();
}
