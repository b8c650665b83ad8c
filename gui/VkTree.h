// The archive page's tree of packages, classes and resource files.
#pragma once

#include <wx/treectrl.h>

class JarLoader;
class VkJarNotebook;

/// Payload of every tree item but the placeholders of unexpanded directories.
class VkTreeItemData : public wxTreeItemData {
public:
    VkTreeItemData(const wxString& path, bool isDirectory) : path(path), isDirectory(isDirectory) {}

    wxString path;               ///< Full path inside the archive, '/' separators, no trailing '/'
    bool isDirectory;            ///< A directory (package) rather than a file
    bool childrenLoaded = false; ///< The directory's listing replaced its placeholder child
};

/// The tree of one archive, filled lazily: a directory shows a placeholder child until it is
/// expanded. Selecting or activating an entry that has a page kind opens it in the archive's
/// notebook.
class VkTree : public wxTreeCtrl {
public:
    enum Image { kDirectoryImage = 0, kFileImage, kClassImage, kTextImage, kManifestImage, kXmlImage };

    /// notebook and loader are not owned and outlive the tree (siblings in the archive page).
    VkTree(wxWindow* parent, VkJarNotebook* notebook, JarLoader* loader);

    /// Adds the hidden root and the archive's top-level directories and files.
    void FillTopLevel();

    /// Expands the tree down to path and selects its item, which opens its page. A path with
    /// no item (not listed, or an inner class) selects nothing.
    void SelectEntry(const wxString& path);

    /// Picture number image (an Image) drawn at scale times 16 pixels.
    static wxBitmap DrawPicture(int image, int scale);

    /// The picture of a file entry, by its name.
    static int GetFileImage(const wxString& path);
    /// Whether a file entry opens a page when selected.
    static bool IsOpenable(const wxString& path);

    /// The item of path among the loaded items, or an invalid id.
    wxTreeItemId FindEntry(const wxString& path) const;

    /// Lists the directory of item unless already done (also used before expanding it).
    void LoadChildren(const wxTreeItemId& item);

    /// Whether the current selection change comes from SelectEntry (a link, the history, a
    /// tab) rather than from the user in the tree.
    bool IsSelectingEntry() const { return selectingEntry; }

private:
    void AppendItems(const wxTreeItemId& parent, const wxArrayString& directories,
                     const wxArrayString& files);
    wxTreeItemId FindChild(const wxTreeItemId& parent, const wxString& path) const;
    void OnItemExpanding(wxTreeEvent& event);
    void OnItemChosen(wxTreeEvent& event);
    /// Opens the entry of item in the notebook when it has a page kind.
    void OpenItem(const wxTreeItemId& item);

    VkJarNotebook* notebook; ///< The archive page's notebook (not owned)
    JarLoader* loader;       ///< The archive (not owned; kept by the loader manager)
    bool selectingEntry = false; ///< Inside SelectEntry: the focus stays where it is
};
