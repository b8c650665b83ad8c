// A later start's side of the single-instance hand-over.
#pragma once

#include <wx/ipc.h>
#include <wx/string.h>

/// Makes `VkAppConnection`s to the running instance.
class VkAppClient : public wxClient {
public:
    wxConnectionBase* OnMakeConnection() override;

    /// Connects to the running instance's service, sends the path (empty: just raise its
    /// window) as one execute request and disconnects; false when the instance could not be
    /// reached or did not take the request.
    static bool HandOver(const wxString& service, const wxString& path);
};
