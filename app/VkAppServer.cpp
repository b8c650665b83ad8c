// The running instance's hand-over server and the private folder its socket lives in.
#include "app/VkAppServer.h"

#include "app/VkAppConnection.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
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

VkAppServer::VkAppServer() {
    modalCounter.Register();
}

VkAppServer::~VkAppServer() {
    modalCounter.Unregister();
}

bool VkAppServer::Serve(const wxString& service) {
    const wxString path = GetServicePath(service);
    if (path.empty()) {
        return false;
    }
    // The toolkit removes whatever is left at the path (a crashed instance's socket) before
    // binding, and binds under umask 077.
    return Create(path);
}

wxConnectionBase* VkAppServer::OnAcceptConnection(const wxString& topic) {
    if (topic != kVkAppTopic) {
        return nullptr;
    }
    // Accepted while a modal dialog runs too: the frame queues the file until it closes.
    return new VkAppConnection();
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
