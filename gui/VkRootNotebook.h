// The notebook of everything the user opened.
#pragma once

#include "gui/VkNotebook.h"

class VkJavaSourcePage;

/// The frame's notebook. Locations that lie inside an open page's location are opened by
/// that page (an archive's entries inside the archive page).
class VkRootNotebook : public VkNotebook {
public:
    VkRootNotebook(wxWindow* parent, VkFrame* frame, LoaderManager* loaderManager);

    void OpenLocation(const wxString& location) override;

    /// Opens the class file path (internal name + ".class") from the loader that has it,
    /// asking the user when several do. Returns the location opened, or empty.
    wxString OpenClass(const wxString& classPath);

    /// The current page, followed into an archive page's own notebook.
    wxWindow* GetCurrentInnermostPage() const;
    bool IsCurrentTextPage() const;
    bool IsCurrentClassPage() const;
    /// Not followed into the archive page.
    bool IsCurrentArchivePage() const;
    VkTextWithLinksPage* GetCurrentInnermostClassPage() const;

    void Copy();
    void SelectAll();
    /// Closes the current page (an archive page's current entry first).
    void CloseCurrent();

private:
    /// Loads a log file or pasted text into a new log page and adds it.
    void CreateLogPage(Loader* loader, const wxString& location, const wxString& tooltip);
};
