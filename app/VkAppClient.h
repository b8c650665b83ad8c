// A later start's side of the single-instance hand-over.
#pragma once

#include <wx/string.h>

/// Sends a later start's input path to the running instance, in the frames of the toolkit's
/// socket IPC: a connect request for the topic, one execute request, a disconnect. Plain
/// blocking socket calls with a timeout: it runs before the process has an event loop.
class VkAppClient {
public:
    /// Seconds any one step of the hand-over may wait for the running instance.
    static constexpr int kTimeout = 5;

    /// Connects to the running instance's service, sends the path (empty: just raise its
    /// window) as one execute request and disconnects; false when the instance could not be
    /// reached or did not take the request.
    static bool HandOver(const wxString& service, const wxString& path);
    /// The same under another topic (the running instance refuses all but its own).
    static bool HandOver(const wxString& service, const wxString& path, const wxString& topic);
    /// True when something accepts connections on the service's socket. A running instance
    /// listens even while it is too busy to answer; a lock left by a killed instance (whose
    /// process number another program may have taken since) has nobody behind it.
    static bool AnyoneListens(const wxString& service);
};
