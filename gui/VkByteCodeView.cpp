// The byte code view and its line links with the source page.
#include "gui/VkByteCodeView.h"

#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "gui/VkLocation.h"
#include "gui/VkTextWithLinksPage.h"
#include "gui/VkTheme.h"
#include "loader/LoaderManager.h"
#include "util/Exception.h"

#include <algorithm>
#include <memory>

namespace {

// Shows the byte code of a page's class and keeps the carets of both controls linked through
// source line numbers. ShowPage loads the class and builds the listing; after that a caret move in
// the page marks instructions here, and a caret move here marks a line in the page. Both
// directions use the same marker number, which has to be defined in each control. The page is not
// owned, so its destroy event is watched to drop the pointer in time.
void DefineMarker(wxStyledTextCtrl* control) {
    control->MarkerDefine(VkByteCodeView::kMarker, wxSTC_MARK_BACKGROUND, wxNullColour,
                          VkTheme::Colour(255, 236, 170));
}

// Shows line near the top third of control unless it is already in view.
void ScrollIntoView(wxStyledTextCtrl* control, int line) {
    int first = control->GetFirstVisibleLine();
    int visible = control->LinesOnScreen();
    if (line >= first && line < first + visible)
        return;
    control->SetFirstVisibleLine(std::max(0, line - visible / 3));
}

} // namespace

VkByteCodeView::VkByteCodeView(wxWindow* parent, LoaderManager* loaderManager)
    : wxStyledTextCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "byteCode"),
      loaderManager(loaderManager), markedLines(16) {
    wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_MODERN));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, VkTheme::Text());
    StyleSetBackground(wxSTC_STYLE_DEFAULT, VkTheme::Background());
    // Copies the default style to all the others, so the font and colours have to be set before
    // it.
    StyleClearAll();
    SetCaretForeground(VkTheme::Text());
    SetMarginWidth(1, 0);
    SetTabWidth(8);
    DefineMarker(this);
    UsePopUp(wxSTC_POPUP_TEXT);
    SetReadOnly(true);
    Bind(wxEVT_STC_UPDATEUI, &VkByteCodeView::OnUpdateUi, this);
}

void VkByteCodeView::ShowPage(VkTextWithLinksPage* shown) {
    // A page under destruction must not be called to clear its markers; this is the case when
    // OnPageDestroyed leads here.
    if (page != nullptr && page != shown && !page->IsBeingDeleted())
        page->MarkerDeleteAll(kMarker);
    // Has to precede the assignment: Watch compares the old page with the new one to move the
    // destroy handler.
    Watch(shown);
    page = shown;
    markedLines.Clear();
    markedPageLine = -1;
    lastListingLine = -1;
    // Empties the listing, so a class that fails to load does not leave the previous class's lines
    // to be matched.
    listing.Build(ClassFile());
    wxString text;
    if (page != nullptr) {
        DefineMarker(page);
        wxString location = page->GetLocation();
        Loader* loader = loaderManager->GetLoader(VkLocation::LoaderPart(location));
        try {
            if (loader == nullptr)
                throw new LoaderException(
                    wxString::Format("'%s' not found.", VkLocation::LoaderPart(location)));
            ClassFile classFile;
            ClassFileUtil::LoadClassFile(*loader, VkLocation::EntryPart(location), classFile);
            listing.Build(classFile);
            text = listing.GetText();
        } catch (Exception* raised) {
            std::unique_ptr<Exception> failure(raised);
            text = "// " + DescribeFailure(*failure);
        }
    }
    // A read-only control ignores SetText, so the lock is lifted just for the change.
    SetReadOnly(false);
    SetText(text);
    SetReadOnly(true);
    SetSelection(0, 0);
    if (page != nullptr)
        SourceCaretMoved();
}

void VkByteCodeView::SourceCaretMoved() {
    MarkerDeleteAll(kMarker);
    markedLines.Clear();
    if (page == nullptr)
        return;
    uint16_t source = page->GetLineLabel(page->GetCurrentLine());
    listing.FindLines(source, markedLines);
    for (uint32_t line : markedLines)
        MarkerAdd(int(line), kMarker);
    if (!markedLines.IsEmpty())
        ScrollIntoView(this, int(markedLines[0]));
}

void VkByteCodeView::MarkPageLine(int line) {
    // Callers make sure that page is not null. Clearing first keeps at most one page line marked,
    // and -1 only clears.
    page->MarkerDeleteAll(kMarker);
    markedPageLine = line;
    if (line < 0)
        return;
    page->MarkerAdd(line, kMarker);
    ScrollIntoView(page, line);
}

void VkByteCodeView::OnUpdateUi(wxStyledTextEvent& event) {
    event.Skip();
    int line = GetCurrentLine();
    // This event also comes for scrolling and other updates. Without the line test, a scroll
    // caused by SourceCaretMoved would replace its marks with those of the listing's old caret
    // line.
    if (page == nullptr || line == lastListingLine)
        return;
    lastListingLine = line;
    uint16_t source = listing.GetSourceLine(uint32_t(line));
    MarkPageLine(source != 0 ? page->FindSourceLine(source) : -1);
    // The listing's own lines of that source line are marked too.
    MarkerDeleteAll(kMarker);
    markedLines.Clear();
    listing.FindLines(source, markedLines);
    for (uint32_t marked : markedLines)
        MarkerAdd(int(marked), kMarker);
}

void VkByteCodeView::Watch(VkTextWithLinksPage* shown) {
    if (page != nullptr && page != shown)
        page->Unbind(wxEVT_DESTROY, &VkByteCodeView::OnPageDestroyed, this);
    if (shown != nullptr && shown != page)
        shown->Bind(wxEVT_DESTROY, &VkByteCodeView::OnPageDestroyed, this);
}

void VkByteCodeView::OnPageDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events travel up from child windows, so one that reaches the page's handler may
    // concern a child and not the page.
    if (event.GetEventObject() == page)
        ShowPage(nullptr);
}
