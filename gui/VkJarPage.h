// The page of an opened archive: its tree beside a notebook of its entries.
#pragma once

#include <wx/splitter.h>

class JarLoader;
class LoaderManager;
class VkFrame;
class VkJarNotebook;
class VkRootNotebook;
class VkTree;

/// A root notebook page for one archive. Its window name is the archive's location (the path
/// followed by '|'); entries are always opened through the tree, so the tree shows the entry
/// of the current page.
class VkJarPage : public wxSplitterWindow {
public:
    /// loader is the archive's loader (not owned; kept by the loader manager).
    VkJarPage(wxWindow* rootNotebook, const wxString& location, VkFrame* frame, LoaderManager* loaderManager,
              VkRootNotebook* root, JarLoader* loader);

    /// Opens the entry part of location inside this page; an entry that has no tree item
    /// opens nothing.
    void OpenEntry(const wxString& location);
    /// Expands the tree down to path and selects it.
    void SelectEntry(const wxString& path);

    JarLoader* GetLoader() const { return loader; }
    VkJarNotebook* GetNotebook() const { return notebook; }
    VkTree* GetTree() const { return tree; }

    static const int kSashPosition = 300;

private:
    JarLoader* loader;       ///< The archive (not owned)
    VkJarNotebook* notebook; ///< Right pane (child window)
    VkTree* tree;            ///< Left pane (child window)
};
