// The running instance's side of the single-instance hand-over: a connection server on a
// Unix-domain socket inside a private per-user folder.
#pragma once

#include "util/List.h"

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/timer.h>

#include <cstdint>

class wxSocketEvent;
class wxSocketServer;
class VkAppConnection;

/// Topic every hand-over connection must ask for.
extern const wxChar* const kVkAppTopic;
/// Service name both sides derive the socket path from.
extern const wxChar* const kVkAppService;
/// Name of the single-instance checker's lock.
extern const wxChar* const kVkAppInstanceName;

/// Accepts hand-over connections from later starts of the program; a foreign topic is
/// refused. A file handed over while a modal dialog runs is queued by the frame and opened
/// when the dialog closes, so nothing handed over is lost. It speaks the frames of the
/// toolkit's socket IPC (so the toolkit's client still reaches it) but reads them itself,
/// without blocking and within limits: no peer can make it allocate from a length it claims,
/// hold more than a few connections, or keep one open for long.
class VkAppServer : public wxEvtHandler {
public:
    /// Connections served at the same time; a further one is closed at once.
    static constexpr uint32_t kMaxConnections = 8;
    /// Milliseconds a connection may stay open.
    static constexpr int kConnectionTimeout = 10000;

    VkAppServer();
    ~VkAppServer() override;

    /// Serves the given service name on its socket path; false when the private folder or the
    /// socket cannot be made. A socket left behind by a crashed instance is replaced, and the
    /// socket is removed again when the server goes.
    bool Serve(const wxString& service);

    /// Whether a connection asking for `topic` is taken.
    bool OnAcceptConnection(const wxString& topic);

    /// Connections open now.
    uint32_t GetConnectionCount() const { return connections.GetCount(); }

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
    /// Takes a new connection, or reads from an open one and opens what it handed over.
    void OnSocketEvent(wxSocketEvent& event);
    /// Closes the connections that have been open too long.
    void OnTimer(wxTimerEvent& event);
    /// Closes and deletes the connection with the given identifier.
    void Close(uintptr_t id);
    /// Index in `connections` of an identifier, or -1.
    int IndexOf(uintptr_t id) const;

    ModalCounter modalCounter;            ///< Registered for the server's lifetime
    wxSocketServer* listener = nullptr;   ///< Owned; the listening socket
    wxString socketPath;                  ///< Path the listener is bound to; removed at the end
    PtrList<VkAppConnection> connections; ///< Open connections, owned
    List<uintptr_t> connectionIds;        ///< Identifier of each connection, same order
    uintptr_t nextId = 1;                 ///< Identifier of the next connection; never reused
    wxTimer timeoutTimer;                 ///< Runs while connections are open
};
