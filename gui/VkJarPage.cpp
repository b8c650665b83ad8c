// The archive page.
#include "gui/VkJarPage.h"

#include "gui/VkJarNotebook.h"
#include "gui/VkLocation.h"
#include "gui/VkTree.h"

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
    SplitVertically(tree, notebook, kSashPosition);
}

void VkJarPage::OpenEntry(const wxString& location) {
    SelectEntry(VkLocation::EntryPart(location));
}

void VkJarPage::SelectEntry(const wxString& path) {
    tree->SelectEntry(path);
}
