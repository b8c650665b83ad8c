// One hand-over connection: carries a later start's input path to the running instance.
#pragma once

#include <wx/ipc.h>

/// The connection of both sides; only the running instance's execute handler is its own.
class VkAppConnection : public wxConnection {
public:
    /// An empty request raises the main frame; otherwise the path is opened in it, and an
    /// error box tells the user when the file is no longer valid. Always true.
    bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override;
};
