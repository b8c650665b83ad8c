// The root notebook: opening locations, links to classes, and commands on the current page.
#include "gui/VkRootNotebook.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"
#include "gui/VkJarPage.h"
#include "gui/VkLocation.h"
#include "gui/VkLogPage.h"
#include "gui/VkTextWithLinksPage.h"
#include "loader/JarLoader.h"
#include "loader/Loader.h"
#include "loader/LoaderManager.h"

#include <wx/utils.h>

VkRootNotebook::VkRootNotebook(wxWindow* parent, VkFrame* frame, LoaderManager* loaderManager)
    : VkNotebook(parent, frame, loaderManager, nullptr) {
    rootNotebook = this; // only now is this object a root notebook
}

// The open pages are tried before any loader is asked for, so opening a location a second time
// selects its page, or passes the entry to the archive page that holds it, instead of adding
// another page. When no loader is found the call returns with nothing opened.
void VkRootNotebook::OpenLocation(const wxString& location) {
    for (size_t i = 0; i < GetPageCount(); ++i) {
        wxString pageLocation = GetPageLocation(i);
        // Only an archive page ("path|") holds other locations; any other page is the page
        // of its own location alone ("memory|clipboard-1.log" is not "memory|clipboard-10.log").
        if (location != pageLocation && !(pageLocation.EndsWith("|") && location.StartsWith(pageLocation)))
            continue;
        if (GetSelection() != static_cast<int>(i))
            SetSelection(i);
        // An archive page opens the rest of the location among its own entries.
        VkJarPage* archive = dynamic_cast<VkJarPage*>(GetPage(i));
        // With "a.jar|" open, "a.jar|p/B.class" goes on to OpenEntry, while "a.jar|" itself has no
        // entry and only selects the page.
        if (archive != nullptr && location != pageLocation)
            archive->OpenEntry(location);
        return;
    }
    // The busy cursor lasts until the method returns, on whichever path, because the object's
    // destructor ends it.
    wxBusyCursor busy;
    wxString loaderLocation = VkLocation::LoaderPart(location);
    Loader* loader = loaderManager->GetLoader(loaderLocation);
    if (loader == nullptr)
        return;
    switch (loader->GetType()) {
    case Loader::kDirectory:
        // A directory location of another kind than these two opens nothing.
        if (VkLocation::GetPageKind(location) == VkLocation::kClass)
            CreateClassPage(loader, location);
        else if (VkLocation::GetPageKind(location) == VkLocation::kOther)
            CreateLogPage(
                loader, location,
                wxString::Format("Location: %s%s", loaderLocation, VkLocation::EntryPart(location)));
        break;
    case Loader::kArchive: {
        // Both the type tag and the cast have to agree; otherwise no page is made, and archive is
        // not used as a null pointer.
        JarLoader* archive = dynamic_cast<JarLoader*>(loader);
        if (archive == nullptr)
            break;
        VkJarPage* page = new VkJarPage(this, VkLocation::ArchiveLocation(loaderLocation), frame,
                                        loaderManager, this, archive);
        AddLocationPage(page, VkLocation::FileName(loaderLocation),
                        wxString::Format("Location: %s", loaderLocation));
        // A location that ends at the bar names the archive alone, so there is no entry to open in
        // the new page.
        if (!location.EndsWith("|"))
            page->OpenEntry(location);
        break;
    }
    case Loader::kMemory:
        CreateLogPage(loader, location, "Location: Memory");
        break;
    default:
        break;
    }
}

// Load fills the page, so the page has to exist before it is known whether the entry can be read.
// It joins the notebook only after Load succeeds; on failure Destroy is enough, and no empty tab
// appears.
void VkRootNotebook::CreateLogPage(Loader* loader, const wxString& location, const wxString& tooltip) {
    VkLogPage* page = new VkLogPage(this, location, frame, loaderManager, this);
    wxString entry = VkLocation::EntryPart(location);
    if (!page->Load(*loader, entry)) {
        page->Destroy();
        return;
    }
    AddLocationPage(page, VkLocation::SimpleName(entry), tooltip);
}

// A single loader is used without asking. With several, the choices are listed in the loaders'
// order, which is what lets the chosen index pick the loader.
wxString VkRootNotebook::OpenClass(const wxString& classPath) {
    List<Loader*> loaders(10);
    loaderManager->FindLoaders(classPath, loaders);
    if (loaders.GetCount() == 0)
        return wxString();
    Loader* chosen = loaders.Get(0);
    if (loaders.GetCount() > 1) {
        wxArrayString choices;
        for (uint32_t i = 0; i < loaders.GetCount(); ++i)
            choices.Add(loaders.Get(i)->GetLocation());
        wxString dotted = classPath;
        // Only the copy for the message is dotted ("p/B.class" is shown as "p.B.class"); classPath
        // keeps its slashes for Join.
        dotted.Replace("/", ".");
        int index = VkSingleChoice(
            wxString::Format("Class '%s' has been found in multiple locations.\nTo show this classe, "
                             "select one of the following locations:",
                             dotted),
            "Select a location", choices, frame);
        // An index outside the list chooses nothing: no page is opened and the caller gets the
        // empty text.
        if (index < 0 || index >= static_cast<int>(loaders.GetCount()))
            return wxString();
        chosen = loaders.Get(static_cast<uint32_t>(index));
    }
    wxString location = VkLocation::Join(chosen->GetLocation(), classPath);
    OpenLocation(location);
    return location;
}

// Looks for an inner notebook in the page itself and then among its direct children, no deeper. An
// inner notebook without a current page gives null, not the outer page, so callers must expect
// null even while a page is open.
wxWindow* VkRootNotebook::GetCurrentInnermostPage() const {
    wxWindow* page = GetCurrentPage();
    if (page == nullptr)
        return nullptr;
    VkNotebook* inner = dynamic_cast<VkNotebook*>(page);
    if (inner != nullptr)
        return inner->GetCurrentPage();
    for (wxWindow* child : page->GetChildren()) {
        VkNotebook* nested = dynamic_cast<VkNotebook*>(child);
        if (nested != nullptr)
            return nested->GetCurrentPage();
    }
    return page;
}

// A page's window name is read as its location here and in the two tests below, so renaming a page
// window would change what they answer.
bool VkRootNotebook::IsCurrentTextPage() const {
    wxWindow* page = GetCurrentInnermostPage();
    return page != nullptr && VkLocation::IsTextKind(VkLocation::GetPageKind(page->GetName()));
}

bool VkRootNotebook::IsCurrentClassPage() const {
    wxWindow* page = GetCurrentInnermostPage();
    return page != nullptr && VkLocation::GetPageKind(page->GetName()) == VkLocation::kClass;
}

bool VkRootNotebook::IsCurrentArchivePage() const {
    wxWindow* page = GetCurrentPage();
    return page != nullptr && VkLocation::GetPageKind(page->GetName()) == VkLocation::kArchive;
}

VkTextWithLinksPage* VkRootNotebook::GetCurrentInnermostClassPage() const {
    if (!IsCurrentClassPage())
        return nullptr;
    // The kind is judged by the name and the type by the cast, so a page named like a class but of
    // another type gives null.
    return dynamic_cast<VkTextWithLinksPage*>(GetCurrentInnermostPage());
}

void VkRootNotebook::Copy() {
    // A cast of null is null, so one test covers both no page and a page that is not a text
    // control.
    wxStyledTextCtrl* text = dynamic_cast<wxStyledTextCtrl*>(GetCurrentInnermostPage());
    if (text != nullptr)
        text->Copy();
}

void VkRootNotebook::SelectAll() {
    wxStyledTextCtrl* text = dynamic_cast<wxStyledTextCtrl*>(GetCurrentInnermostPage());
    if (text != nullptr)
        text->SelectAll();
}

void VkRootNotebook::CloseCurrent() {
    int selection = GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    wxWindow* page = GetPage(static_cast<size_t>(selection));
    // In an archive page each call removes one entry. Once the inner notebook has no selection the
    // loop finds nothing to delete, and the archive page itself is closed below.
    if (IsCurrentArchivePage()) {
        for (wxWindow* child : page->GetChildren()) {
            VkNotebook* inner = dynamic_cast<VkNotebook*>(child);
            if (inner != nullptr && inner->GetSelection() != wxNOT_FOUND) {
                inner->DeletePage(static_cast<size_t>(inner->GetSelection()));
                return;
            }
        }
    }
    DeletePage(static_cast<size_t>(selection));
}
