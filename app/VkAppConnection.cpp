// One hand-over connection: carries a later start's input path to the running instance.
#include "app/VkAppConnection.h"

#include "app/VkFrame.h"
#include "gui/VkDialogs.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>

bool VkAppConnection::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format) {
    VkFrame* frame = dynamic_cast<VkFrame*>(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    if (frame == nullptr) {
        wxLogError("VkAppConnection::OnExecute: Main frame not found.");
        return true;
    }
    const wxString path = GetTextFromData(data, size, format);
    if (path.empty()) {
        if (frame->IsIconized()) {
            frame->Iconize(false);
        }
        frame->Raise();
        return true;
    }
    // The file may have gone since the later start checked it.
    if (frame->OpenFile(path) != 0) {
        VkShowError(wxString::Format("Invalid input file '%s'.", path), frame);
    }
    return true;
}
