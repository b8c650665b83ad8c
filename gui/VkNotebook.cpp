// Finding and creating pages by location, and telling the frame about page changes.
#include "gui/VkNotebook.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLocation.h"
#include "gui/VkRootNotebook.h"
#include "loader/Loader.h"
#include "loader/LoaderManager.h"
#include "util/Exception.h"

#include <wx/log.h>

#include <memory>

namespace {
const int kNotebookId = 6008;
const long kNotebookStyle = wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                            wxAUI_NB_WINDOWLIST_BUTTON | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                            wxAUI_NB_MIDDLE_CLICK_CLOSE;
} // namespace

VkNotebook::VkNotebook(wxWindow* parent, VkFrame* frame, LoaderManager* loaderManager,
                       VkRootNotebook* rootNotebook)
    : wxAuiNotebook(parent, kNotebookId, wxDefaultPosition, wxDefaultSize, kNotebookStyle), frame(frame),
      loaderManager(loaderManager), rootNotebook(rootNotebook) {
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &VkNotebook::OnPageChanged, this);
    Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSED, &VkNotebook::OnPageClosed, this);
}

int VkNotebook::FindPage(const wxString& location) const {
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (GetPageLocation(i) == location)
            return static_cast<int>(i);
    return wxNOT_FOUND;
}

wxString VkNotebook::GetPageLocation(size_t index) const {
    // The window name serves as the key: a page added without its location as its name cannot be
    // found by FindPage.
    return GetPage(index)->GetName();
}

wxWindow* VkNotebook::GetCurrentPage() const {
    int selection = GetSelection();
    return selection == wxNOT_FOUND ? nullptr : GetPage(static_cast<size_t>(selection));
}

wxString VkNotebook::GetCurrentLocation() const {
    wxWindow* page = GetCurrentPage();
    return page == nullptr ? wxString() : page->GetName();
}

void VkNotebook::OpenLocation(const wxString& location) {
    int existing = FindPage(location);
    if (existing != wxNOT_FOUND) {
        // Selecting the current tab again is skipped.
        if (GetSelection() != existing)
            SetSelection(static_cast<size_t>(existing));
        return;
    }
    Loader* loader = loaderManager->GetLoader(VkLocation::LoaderPart(location));
    // A location without a bar has an empty loader part; whenever the manager returns no loader,
    // the request ends without a message.
    if (loader == nullptr)
        return;
    // Resource, manifest and XML pages of an archive's entries are added with the archive
    // browser; a class entry is decompiled here.
    if (VkLocation::GetPageKind(location) == VkLocation::kClass)
        CreateClassPage(loader, location);
}

namespace {

wxString ClassPageToolTip(const wxString& loaderLocation, const wxString& entry, unsigned major,
                          unsigned minor) {
    wxString version = VkLocation::ClassVersionText(major, minor);
    // A major version below 45 has no version text, so the tooltip leaves that line out.
    if (version.empty())
        return wxString::Format("Location: %s\nQualified Name: %s", loaderLocation,
                                VkLocation::QualifiedName(entry));
    return wxString::Format("Location: %s\nQualified Name: %s\nJava Class Version: %s", loaderLocation,
                            VkLocation::QualifiedName(entry), version);
}

} // namespace

void VkNotebook::ReportInvalidClass(const wxString& loaderLocation, const wxString& location,
                                    const wxString& error) {
    // Used for failures at once and later alike; the log names the full location, the message box
    // the loader and entry separately.
    wxLogError("VkNotebook::CreateClassPage('%s'): %s", location, error);
    VkShowError(wxString::Format("Invalid class file '%s' '%s': %s", loaderLocation,
                                 VkLocation::EntryPart(location), error),
                frame);
}

bool VkNotebook::CreateClassPage(Loader* loader, const wxString& location) {
    wxString entry = VkLocation::EntryPart(location);
    VkJavaSourcePage* page = new VkJavaSourcePage(this, loaderManager, rootNotebook, location, frame);
    // Copied, like the other strings the callback captures, because the callback may run when the
    // arguments of this call no longer exist.
    const wxString loaderLocation = loader->GetLocation();
    // A class that takes long ends after this returns: its page is then updated or, when the
    // class cannot be shown, closed with the same message.
    VkJavaSourcePage::Outcome outcome = page->StartDecompile(
        loader, entry,
        [this, loaderLocation, location, entry](VkJavaSourcePage* done,
                                                const VkJavaSourcePage::Outcome& ended) {
            // Looked up when the work ends rather than remembered, since tabs can be moved or
            // closed meanwhile.
            const int index = GetPageIndex(done);
            if (ended.state == VkJavaSourcePage::Outcome::kFailed) {
                // DeletePage takes the tab away together with its window. A page that is in no tab
                // of this notebook has to be destroyed by itself.
                if (index != wxNOT_FOUND)
                    DeletePage(static_cast<size_t>(index));
                else
                    done->Destroy();
                // Refreshes the frame's commands directly instead of relying on a closed event.
                // The message follows once the page has been given up, so done must not be used
                // from here on.
                PageClosed();
                ReportInvalidClass(loaderLocation, location, ended.error);
            } else if (index != wxNOT_FOUND) {
                SetPageToolTip(static_cast<size_t>(index),
                               ClassPageToolTip(loaderLocation, entry, ended.major, ended.minor));
            }
        });
    // The page has not been added to the notebook yet, so it is destroyed directly and no tab ever
    // appears.
    if (outcome.state == VkJavaSourcePage::Outcome::kFailed) {
        page->Destroy();
        ReportInvalidClass(loaderLocation, location, outcome.error);
        return false;
    }
    AddLocationPage(page, VkLocation::SimpleName(entry),
                    ClassPageToolTip(loaderLocation, entry, outcome.major, outcome.minor));
    // True says that a page was added, not that the class is finished; a late failure can still
    // remove it.
    return true;
}

void VkNotebook::AddLocationPage(wxWindow* page, const wxString& title, const wxString& tooltip) {
    // A new page opens at the zoom every other page has.
    if (wxStyledTextCtrl* text = dynamic_cast<wxStyledTextCtrl*>(page))
        text->SetZoom(frame->GetZoom());
    AddPage(page, title, false);
    // AddPage appends, so the new page is the last one. It is added unselected and gets its
    // tooltip before SetSelection makes it current.
    size_t index = GetPageCount() - 1;
    SetPageToolTip(index, tooltip);
    SetSelection(index);
}

void VkNotebook::PageChanged(int index) {
    if (index == wxNOT_FOUND)
        return;
    // The root is asked rather than this notebook, because the selected tab may be an archive page
    // whose own notebook holds the visible text. The frame below is still given the location of
    // this notebook's tab.
    VkTextWithLinksPage* links = dynamic_cast<VkTextWithLinksPage*>(rootNotebook->GetCurrentInnermostPage());
    if (links != nullptr)
        links->RefreshLinks();
    frame->CurrentLocationChanged(GetPageLocation(static_cast<size_t>(index)));
}

void VkNotebook::PageClosed() {
    frame->RefreshCommandStates();
}

void VkNotebook::OnPageChanged(wxAuiNotebookEvent& event) {
    // Skipping comes before the check so that other handlers receive the event even when this one
    // ignores it.
    event.Skip();
    // The events of an archive page's notebook travel up to the root notebook as well.
    if (event.GetEventObject() != this)
        return;
    PageChanged(event.GetSelection());
}

void VkNotebook::OnPageClosed(wxAuiNotebookEvent& event) {
    event.Skip();
    // A tab closed in an inner notebook is reported by that notebook itself.
    if (event.GetEventObject() != this)
        return;
    PageClosed();
}
