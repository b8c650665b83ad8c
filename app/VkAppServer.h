// The running instance's side of the single-instance hand-over: a connection server on a
// Unix-domain socket inside a private per-user folder.
#pragma once

#include <wx/ipc.h>
#include <wx/modalhook.h>
#include <wx/string.h>

/// Topic every hand-over connection must ask for.
extern const wxChar* const kVkAppTopic;
/// Service name both sides derive the socket path from.
extern const wxChar* const kVkAppService;
/// Name of the single-instance checker's lock.
extern const wxChar* const kVkAppInstanceName;

/// Accepts hand-over connections from later starts of the program; a foreign topic is
/// refused. A file handed over while a modal dialog runs is queued by the frame and opened
/// when the dialog closes, so nothing handed over is lost.
class VkAppServer : public wxServer {
public:
    VkAppServer();
    ~VkAppServer() override;

    /// Serves the given service name on its socket path; false when the private folder or the
    /// socket cannot be made. A socket left behind by a crashed instance is replaced.
    bool Serve(const wxString& service);

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    /// The per-user folder the socket and the instance lock live in: $XDG_RUNTIME_DIR/vorlek,
    /// else ~/.vorlek. It is created with mode 0700 and tightened to it when found looser;
    /// empty when it is not a real directory owned by this user (a symlink or a foreign
    /// folder is never used, since its owner could then connect or replace the socket).
    static wxString GetPrivateFolder();

    /// Socket path of a service name inside the private folder; empty when there is no
    /// private folder or the path would not fit a Unix socket address.
    static wxString GetServicePath(const wxString& service);

    /// Whether a modal dialog (a toolkit dialog or a native message box) is running now.
    bool IsModalDialogShown() const;

private:
    /// Counts the modal dialogs the toolkit runs; native message boxes are not top-level
    /// windows of the application, so the hook is the only way to see them.
    class ModalCounter : public wxModalDialogHook {
    public:
        int Enter(wxDialog* dialog) override;
        void Exit(wxDialog* dialog) override;
        int running = 0; ///< Modal dialogs running now; GUI thread only
    };
    ModalCounter modalCounter; ///< Registered for the server's lifetime
};
