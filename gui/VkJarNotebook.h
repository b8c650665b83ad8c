// The notebook of an archive page: the archive's open entries.
#pragma once

#include "gui/VkNotebook.h"

class VkTextPage;
class VkTree;

/// Opens an archive's classes and text entries; its pages' entries are kept selected in the
/// archive's tree.
class VkJarNotebook : public VkNotebook {
public:
    VkJarNotebook(wxWindow* parent, VkFrame* frame, LoaderManager* loaderManager,
                  VkRootNotebook* rootNotebook);

    /// The archive page's tree (not owned); set once the tree exists.
    void SetTree(VkTree* tree) { this->tree = tree; }
    VkTree* GetTree() const { return tree; }

    void OpenLocation(const wxString& location) override;
    void PageChanged(int index) override;

    /// Larger text entries are refused: an archive entry may claim or inflate to any size.
    static constexpr size_t kMaxTextSize = 16 * 1024 * 1024;

    /// Reads entry of loader, decodes it (the system's multi-byte encoding, else a byte per
    /// character) and hands it to page. Returns false without a message when the loader has
    /// no such entry, and after the error box "Can not load '%s' file." when the entry is
    /// shorter than it claims or larger than kMaxTextSize.
    static bool LoadPageText(VkTextPage& page, Loader& loader, const wxString& entry, wxWindow* parent);

    /// The decoding of LoadPageText.
    static wxString DecodeText(const char* bytes, size_t length);

private:
    /// Creates, loads and adds the text page of a properties, text, XML or manifest entry.
    void CreateTextPage(Loader* loader, const wxString& location);

    VkTree* tree = nullptr; ///< The archive page's tree (not owned)
};
