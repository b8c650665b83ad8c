// One hand-over connection: carries a later start's input path to the running instance.
#include "app/VkAppConnection.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>

bool VkAppConnection::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format) {
    wxFrame* frame = wxDynamicCast(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, wxFrame);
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
    return true;
}
