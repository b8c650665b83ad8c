// Opening an archive's entries into pages, and loading the text of resource pages.
#include "gui/VkJarNotebook.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"
#include "gui/VkLocation.h"
#include "gui/VkManifestPage.h"
#include "gui/VkPropertiesPage.h"
#include "gui/VkSimpleTextPage.h"
#include "gui/VkTree.h"
#include "gui/VkXmlPage.h"
#include "loader/Loader.h"
#include "loader/LoaderManager.h"
#include "util/Array.h"
#include "util/Exception.h"

#include <wx/log.h>
#include <wx/strconv.h>

#include <algorithm>
#include <memory>

// Turns an entry's location into a page of the archive's notebook. OpenLocation leaves classes and
// already open locations to the base class and passes properties, text, XML and manifest entries
// to CreateTextPage, which builds the page, fills it through LoadPageText and adds it only when
// that succeeds. LoadPageText reads the bytes under a size bound and has DecodeText turn them into
// text. PageChanged carries the current page back to the tree.
VkJarNotebook::VkJarNotebook(wxWindow* parent, VkFrame* frame, LoaderManager* loaderManager,
                             VkRootNotebook* rootNotebook)
    : VkNotebook(parent, frame, loaderManager, rootNotebook) {}

void VkJarNotebook::OpenLocation(const wxString& location) {
    VkLocation::PageKind kind = VkLocation::GetPageKind(location);
    if (FindPage(location) != wxNOT_FOUND || kind == VkLocation::kClass) {
        VkNotebook::OpenLocation(location);
        return;
    }
    // Other kinds are dropped without a message, so the default case in CreateTextPage is not
    // reached from here.
    if (kind != VkLocation::kProperties && kind != VkLocation::kText && kind != VkLocation::kXml &&
        kind != VkLocation::kManifest)
        return;
    Loader* loader = loaderManager->GetLoader(VkLocation::LoaderPart(location));
    if (loader != nullptr)
        CreateTextPage(loader, location);
}

void VkJarNotebook::CreateTextPage(Loader* loader, const wxString& location) {
    VkTextPage* page = nullptr;
    switch (VkLocation::GetPageKind(location)) {
    case VkLocation::kProperties:
        page = new VkPropertiesPage(this, location, frame);
        break;
    case VkLocation::kText:
        page = new VkSimpleTextPage(this, location, frame);
        break;
    case VkLocation::kXml:
        page = new VkXmlPage(this, location, frame);
        break;
    case VkLocation::kManifest:
        page = new VkManifestPage(this, location, frame, loaderManager, rootNotebook);
        break;
    default:
        return;
    }
    wxString entry = VkLocation::EntryPart(location);
    // The page is already a child window but not yet a notebook page, so a failed load must
    // destroy it here.
    if (!LoadPageText(*page, *loader, entry, frame)) {
        page->Destroy();
        return;
    }
    page->SetReadOnly(true);
    page->SetCurrentPos(0);
    // The anchor moves with the caret; left elsewhere, the text between the two would be selected.
    page->SetAnchor(0);
    page->EnsureCaretVisible();
    AddLocationPage(page, VkLocation::SimpleName(entry),
                    wxString::Format("Location: %s\nPath: %s", loader->GetLocation(), entry));
}

void VkJarNotebook::PageChanged(int index) {
    VkNotebook::PageChanged(index);
    // wxNOT_FOUND is -1 and would become a huge index in the cast. The tree is null until
    // VkJarPage calls SetTree, after this notebook has been built.
    if (index != wxNOT_FOUND && tree != nullptr)
        tree->SelectEntry(VkLocation::EntryPart(GetPageLocation(static_cast<size_t>(index))));
}

wxString VkJarNotebook::DecodeText(const char* bytes, size_t length) {
    if (length == 0)
        return wxString();
    wxString text(bytes, *wxConvCurrent, length);
    // An empty result from a non-empty input means the bytes are not valid in the current
    // encoding. ISO 8859-1 maps each byte to one character, so the fallback cannot fail that way.
    if (text.empty())
        text = wxString(bytes, wxConvISO8859_1, length);
    return text;
}

bool VkJarNotebook::LoadPageText(VkTextPage& page, Loader& loader, const wxString& entry, wxWindow* parent) {
    std::unique_ptr<wxInputStream> stream;
    try {
        stream.reset(loader.Load(entry));
    } catch (Exception* raised) {
        // The exception arrives as a pointer, so the handler has to delete it. The stream stays
        // null and the load ends below without an error box.
        std::unique_ptr<Exception> failure(raised);
        wxLogDebug("VkJarNotebook::LoadPageText('%s'): %s", entry, DescribeFailure(*failure));
    }
    if (!stream)
        return false;
    wxLogNull quiet;
    // The size the entry claims is believed only up to the bound; reading never goes past
    // it, so a lying or enormous entry costs at most kMaxTextSize bytes.
    wxFileOffset claimed = stream->GetLength();
    bool known = claimed != wxInvalidOffset && claimed >= 0;
    bool ok = !known || static_cast<unsigned long long>(claimed) <= kMaxTextSize;
    size_t size = 0;
    Array<char> bytes(1);
    if (ok) {
        size_t capacity = known ? static_cast<size_t>(claimed) : 64 * 1024;
        bytes.SetSize(static_cast<uint32_t>(capacity + 1));
        for (;;) {
            if (size == capacity) {
                if (known)
                    break;
                if (capacity > kMaxTextSize) {
                    ok = false;
                    break;
                }
                // Without a claimed length the buffer doubles from 64 KB: eight doublings reach 16
                // MB, and the next step is cut to 16 MB plus one byte. Filling that extra byte
                // proves the entry too large, while one of exactly 16 MB still passes.
                capacity = std::min(capacity * 2, kMaxTextSize + 1);
                bytes.SetSize(static_cast<uint32_t>(capacity + 1));
            }
            stream->Read(bytes.GetData() + size, capacity - size);
            size_t got = stream->LastRead();
            if (got == 0)
                break;
            size += got;
        }
        // A claim of 100 bytes with only 60 delivered is refused rather than shown cut off.
        if (known && size < static_cast<size_t>(claimed))
            ok = false;
        if (size > kMaxTextSize)
            ok = false;
    }
    if (!ok) {
        VkShowError(wxString::Format("Can not load '%s' file.", VkLocation::SimpleName(entry)), parent);
        return false;
    }
    page.SetPageText(VkTextPage::MarkNulCharacters(DecodeText(bytes.GetData(), size)));
    return true;
}
