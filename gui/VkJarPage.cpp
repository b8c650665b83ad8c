// The archive page.
#include "gui/VkJarPage.h"

#include "app/VkFrame.h"
#include "gui/VkJarNotebook.h"
#include "gui/VkLocation.h"
#include "gui/VkTree.h"

// Builds the two panes of an archive page and forwards entry requests to the tree. The notebook
// comes first because the tree's constructor takes it, and SetTree then closes the circle before
// the top level is filled. The sash position is read from the frame and written back to it.
VkJarPage::VkJarPage(wxWindow* rootNotebook, const wxString& location, VkFrame* frame,
                     LoaderManager* loaderManager, VkRootNotebook* root, JarLoader* loader)
    : wxSplitterWindow(rootNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE,
                       location),
      loader(loader) {
    notebook = new VkJarNotebook(this, frame, loaderManager, root);
    tree = new VkTree(this, notebook, loader);
    notebook->SetTree(tree);
    tree->FillTopLevel();
    SetMinimumPaneSize(20);
    SplitVertically(tree, notebook, frame != nullptr ? frame->GetSashPosition() : int(kSashPosition));
    // The sash the user sets is the one later archive pages (and the next start) open with.
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this, frame](wxSplitterEvent& event) {
        event.Skip();
        // Splitter events travel up through parent windows, so one from a splitter nested inside
        // this page must not overwrite the saved position.
        if (frame != nullptr && event.GetEventObject() == this)
            frame->SetSashPosition(event.GetSashPosition());
    });
}

void VkJarPage::OpenEntry(const wxString& location) {
    SelectEntry(VkLocation::EntryPart(location));
}

void VkJarPage::SelectEntry(const wxString& path) {
    tree->SelectEntry(path);
}
