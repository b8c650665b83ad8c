// The running instance's hand-over server and the private folder its socket lives in.
#include "app/VkAppServer.h"

#include "app/VkAppConnection.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/socket.h>
#include <wx/time.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

const wxChar* const kVkAppTopic = wxT("Vorlek");
const wxChar* const kVkAppService = wxT("12008");
const wxChar* const kVkAppInstanceName = wxT("Vorlek");

namespace {

/// Makes `path` a directory of this user with no access for anyone else. An existing folder
/// is accepted only when it is a real directory (not a symlink) owned by this user; its mode
/// is then tightened through a descriptor so a swapped path cannot redirect the chmod.
bool EnsurePrivateDirectory(const wxString& path) {
    const wxScopedCharBuffer name = path.fn_str();
    if (mkdir(name.data(), 0700) != 0 && errno != EEXIST) {
        wxLogDebug("VkAppServer::GetPrivateFolder: Cannot create '%s'.", path);
        return false;
    }
    const int fd = open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        wxLogDebug("VkAppServer::GetPrivateFolder: '%s' is not a directory.", path);
        return false;
    }
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    if (ok && (info.st_mode & 077) != 0) {
        ok = fchmod(fd, 0700) == 0;
    }
    close(fd);
    if (!ok) {
        wxLogDebug("VkAppServer::GetPrivateFolder: '%s' is not a private folder of this user.", path);
    }
    return ok;
}

/// A base folder the user alone can enter: what $XDG_RUNTIME_DIR promises, checked anyway.
bool IsPrivateBase(const wxString& path) {
    struct stat info;
    return !path.empty() && wxFileName(path).IsAbsolute() && lstat(path.fn_str(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

VkAppServer::VkAppServer() : timeoutTimer(this) {
    modalCounter.Register();
    Bind(wxEVT_SOCKET, &VkAppServer::OnSocketEvent, this);
    Bind(wxEVT_TIMER, &VkAppServer::OnTimer, this);
}

VkAppServer::~VkAppServer() {
    connections.Clear();
    if (listener != nullptr) {
        listener->Notify(false);
        listener->Destroy();
        unlink(socketPath.fn_str());
    }
    modalCounter.Unregister();
}

bool VkAppServer::Serve(const wxString& service) {
    const wxString path = GetServicePath(service);
    if (path.empty() || listener != nullptr) {
        return false;
    }
    // Only one instance gets past the instance checker, so a socket at the path is a crashed
    // instance's; anything else there is left alone and the bind fails.
    struct stat info;
    if (lstat(path.fn_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        unlink(path.fn_str());
    }
    wxUNIXaddress address;
    address.Filename(path);
    const mode_t mask = umask(077);
    wxSocketServer* server = new wxSocketServer(address, wxSOCKET_NOWAIT);
    umask(mask);
    if (!server->IsOk()) {
        wxLogDebug("VkAppServer::Serve: Cannot listen on '%s'.", path);
        server->Destroy();
        return false;
    }
    listener = server;
    socketPath = path;
    listener->SetEventHandler(*this);
    listener->SetNotify(wxSOCKET_CONNECTION_FLAG);
    listener->Notify(true);
    return true;
}

bool VkAppServer::OnAcceptConnection(const wxString& topic) {
    // Accepted while a modal dialog runs too: the frame queues the file until it closes.
    return topic == kVkAppTopic;
}

void VkAppServer::OnSocketEvent(wxSocketEvent& event) {
    if (event.GetSocketEvent() == wxSOCKET_CONNECTION) {
        if (listener == nullptr || event.GetSocket() != listener) {
            return;
        }
        wxSocketBase* socket = listener->Accept(false);
        if (socket == nullptr) {
            return;
        }
        if (connections.GetCount() >= kMaxConnections) {
            wxLogDebug("VkAppServer::OnSocketEvent: Too many connections; one more is closed.");
            socket->Destroy();
            return;
        }
        const uintptr_t id = nextId++;
        socket->SetFlags(wxSOCKET_NOWAIT);
        socket->SetClientData(reinterpret_cast<void*>(id));
        socket->SetEventHandler(*this);
        socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_LOST_FLAG);
        socket->Notify(true);
        connections.Add(new VkAppConnection(socket, this));
        connectionIds.Add(id);
        if (!timeoutTimer.IsRunning()) {
            timeoutTimer.Start(1000);
        }
        return;
    }
    // Events of a connection closed before they were handled find no identifier.
    const uintptr_t id = reinterpret_cast<uintptr_t>(event.GetClientData());
    const int index = IndexOf(id);
    if (index < 0) {
        return;
    }
    wxArrayString paths;
    const bool open = event.GetSocketEvent() != wxSOCKET_LOST && connections.Get(index)->Receive(&paths);
    if (!open) {
        Close(id);
    }
    // Opening a file can show a modal box whose loop handles further socket events, so no
    // connection is touched from here on.
    for (const wxString& path : paths) {
        VkAppConnection::OnExecute(path);
    }
}

void VkAppServer::OnTimer(wxTimerEvent&) {
    const long long now = wxGetLocalTimeMillis().GetValue();
    for (uint32_t i = connections.GetCount(); i > 0; --i) {
        if (now - connections.Get(i - 1)->GetStartTime() > kConnectionTimeout) {
            wxLogDebug("VkAppServer::OnTimer: A connection open too long is closed.");
            Close(connectionIds.Get(i - 1));
        }
    }
    if (connections.GetCount() == 0) {
        timeoutTimer.Stop();
    }
}

void VkAppServer::Close(uintptr_t id) {
    const int index = IndexOf(id);
    if (index >= 0) {
        connectionIds.RemoveAt(static_cast<uint32_t>(index));
        delete connections.RemoveAt(static_cast<uint32_t>(index));
    }
}

int VkAppServer::IndexOf(uintptr_t id) const {
    return connectionIds.IndexOf(id);
}

bool VkAppServer::IsModalDialogShown() const {
    if (modalCounter.running > 0) {
        return true;
    }
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
         node = node->GetNext()) {
        wxDialog* dialog = dynamic_cast<wxDialog*>(node->GetData());
        if (dialog != nullptr && dialog->IsModal()) {
            return true;
        }
    }
    return false;
}

wxString VkAppServer::GetPrivateFolder() {
    wxString base;
    if (wxGetEnv("XDG_RUNTIME_DIR", &base) && IsPrivateBase(base)) {
        const wxString folder = wxFileName(base, wxEmptyString).GetPath() + "/vorlek";
        if (EnsurePrivateDirectory(folder)) {
            return folder;
        }
    }
    const wxString home = wxGetHomeDir();
    if (home.empty() || !wxFileName(home).IsAbsolute()) {
        return wxEmptyString;
    }
    const wxString folder = wxFileName(home, wxEmptyString).GetPath() + "/.vorlek";
    return EnsurePrivateDirectory(folder) ? folder : wxString();
}

wxString VkAppServer::GetServicePath(const wxString& service) {
    const wxString folder = GetPrivateFolder();
    if (folder.empty() || service.empty() || service.Find('/') != wxNOT_FOUND) {
        return wxEmptyString;
    }
    const wxString path = folder + "/ipc-" + service;
    if (strlen(path.fn_str()) >= sizeof(sockaddr_un::sun_path)) {
        wxLogDebug("VkAppServer::GetServicePath: '%s' is too long for a socket address.", path);
        return wxEmptyString;
    }
    return path;
}

int VkAppServer::ModalCounter::Enter(wxDialog*) {
    ++running;
    return wxID_NONE;
}

void VkAppServer::ModalCounter::Exit(wxDialog*) {
    --running;
}
