// One hand-over connection: carries a later start's input path to the running instance.
#include "app/VkAppConnection.h"

#include "app/VkFrame.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>

bool VkAppConnection::OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat format) {
    VkFrame* frame = dynamic_cast<VkFrame*>(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    if (frame == nullptr) {
        wxLogError("VkAppConnection::OnExecute: Main frame not found.");
        return true;
    }
    frame->HandOver(GetTextFromData(data, size, format));
    return true;
}
