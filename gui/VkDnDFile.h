// Opening files dropped on the frame or on a page.
#pragma once

#include <wx/dnd.h>

class VkFrame;

/// Opens every dropped file through the frame and reports the ones that failed.
class VkDnDFile : public wxFileDropTarget {
public:
    explicit VkDnDFile(VkFrame* frame) : frame(frame) {}

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& fileNames) override;

    /// Opens the files in order; returns the failure report, empty when all opened.
    static wxString OpenFiles(VkFrame* frame, const wxArrayString& fileNames);

private:
    VkFrame* frame; ///< Not owned
};
