// The docking notebook that finds or creates the page for a location.
#pragma once

#include <wx/aui/auibook.h>

class LoaderManager;
class Loader;
class VkFrame;
class VkRootNotebook;
class VkTextWithLinksPage;

/// A notebook of pages named by their locations. The root notebook shows the opened files;
/// an archive page holds a notebook of its own for the archive's entries.
class VkNotebook : public wxAuiNotebook {
public:
    /// rootNotebook is null for the root notebook itself, which sets it to itself.
    VkNotebook(wxWindow* parent, VkFrame* frame, LoaderManager* loaderManager, VkRootNotebook* rootNotebook);

    /// Selects the page of location, creating it when there is none.
    virtual void OpenLocation(const wxString& location);
    /// The selected page changed to the page at index (wxNOT_FOUND for none).
    virtual void PageChanged(int index);
    /// A page was closed by its tab.
    virtual void PageClosed();

    /// Index of the page whose location is exactly location, or wxNOT_FOUND.
    int FindPage(const wxString& location) const;
    /// Location of the page at index.
    wxString GetPageLocation(size_t index) const;
    /// The selected page, or null.
    wxWindow* GetCurrentPage() const;
    wxString GetCurrentLocation() const;

    VkFrame* GetFrame() const { return frame; }
    LoaderManager* GetLoaderManager() const { return loaderManager; }

protected:
    /// Decompiles entry of loader into a new class page and adds it; reports a class that
    /// fails with an error box and adds nothing. Returns whether a page was added.
    bool CreateClassPage(Loader* loader, const wxString& location);
    /// Logs and shows why the class at location cannot be shown.
    void ReportInvalidClass(const wxString& loaderLocation, const wxString& location, const wxString& error);
    /// Appends page as the last tab, selects it and gives it its tooltip.
    void AddLocationPage(wxWindow* page, const wxString& title, const wxString& tooltip);

    VkFrame* frame;               ///< The owning frame (not owned)
    LoaderManager* loaderManager; ///< The frame's loader manager (not owned)
    VkRootNotebook* rootNotebook; ///< The root notebook; itself for the root

private:
    void OnPageChanged(wxAuiNotebookEvent& event);
    void OnPageClosed(wxAuiNotebookEvent& event);
};
