// The update check: one request to the project web site on a worker thread.
#include "app/VkUpdateThread.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef VORLEK_UPDATE_SITE
#define VORLEK_UPDATE_SITE "http://vorlek.example.org"
#endif

wxDEFINE_EVENT(VK_EVT_UPDATE_CHECKED, wxCommandEvent);

const wxChar* const VkUpdateThread::kVersion = wxT("0.2.6");
const wxChar* const VkUpdateThread::kCoreVersion = wxT("0.4.5");
const wxChar* const VkUpdateThread::kBuiltInSite = wxT(VORLEK_UPDATE_SITE);

namespace {

/// The site used without "Update/Site"; made on first use, so a harness can replace it
/// before any other static object of the program is built. GUI thread only.
wxString& DefaultSite() {
    static wxString site = wxT(VORLEK_UPDATE_SITE);
    return site;
}

const char* const kUpdatePath = "/vorlek/update/";
/// Upper bound of a response's status line and headers.
const size_t kMaxHeaderSize = 16 * 1024;

/// Milliseconds left until `deadline`, at least 0.
int Remaining(const wxLongLong& deadline) {
    const wxLongLong left = deadline - wxGetLocalTimeMillis();
    return left > 0 ? static_cast<int>(left.GetValue()) : 0;
}

/// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, const wxLongLong& deadline) {
    for (;;) {
        pollfd ready{fd, events, 0};
        const int rc = poll(&ready, 1, Remaining(deadline));
        if (rc > 0) {
            return true;
        }
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

/// A non-blocking TCP connection to one of the host's addresses, or -1.
int ConnectTo(const wxString& host, unsigned short port, const wxLongLong& deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const wxString service = wxString::Format("%u", static_cast<unsigned>(port));
    if (getaddrinfo(host.utf8_str(), service.utf8_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    for (addrinfo* address = found; address != nullptr && fd < 0 && Remaining(deadline) > 0;
         address = address->ai_next) {
        fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    address->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int error = 0;
        socklen_t length = sizeof(error);
        if (connect(fd, address->ai_addr, address->ai_addrlen) != 0 &&
            (errno != EINPROGRESS || !WaitFor(fd, POLLOUT, deadline) ||
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

/// The Content-Length of a response's headers, or -1 when absent or unreadable.
long ContentLength(const char* headers, size_t size) {
    static const char kName[] = "content-length:";
    const size_t nameLength = sizeof(kName) - 1;
    const char* const end = headers + size;
    for (const char* line = headers; line < end;) {
        const char* next = static_cast<const char*>(memchr(line, '\n', end - line));
        next = next != nullptr ? next + 1 : end;
        if (static_cast<size_t>(next - line) > nameLength && strncasecmp(line, kName, nameLength) == 0) {
            const char* digits = line + nameLength;
            while (digits < next && (*digits == ' ' || *digits == '\t')) {
                ++digits;
            }
            long value = 0;
            bool any = false;
            for (; digits < next && *digits >= '0' && *digits <= '9'; ++digits) {
                if (value > 100000000L) {
                    return -1;
                }
                value = value * 10 + (*digits - '0');
                any = true;
            }
            return any ? value : -1;
        }
        line = next;
    }
    return -1;
}

} // namespace

VkUpdateThread::VkUpdateThread(wxWindow* frame, wxConfigBase* config)
    : wxThread(wxTHREAD_JOINABLE), frame(frame), config(config), port(80) {}

VkUpdateThread::~VkUpdateThread() {
    // A joinable thread must be joined before its object goes, even once its answer is in.
    if (started && !joined) {
        Wait();
    }
}

wxString VkUpdateThread::GetSite(wxConfigBase* config) {
    wxString site;
    if (config != nullptr && config->Read("Update/Site", &site) && !site.empty()) {
        return site;
    }
    return DefaultSite();
}

wxString VkUpdateThread::GetPageAddress(wxConfigBase* config, const wxString& path) {
    wxString site = GetSite(config);
    while (site.EndsWith("/")) {
        site.RemoveLast();
    }
    return site + path;
}

bool VkUpdateThread::ParseSite(const wxString& site, wxString* host, unsigned short* port) {
    wxString rest;
    if (!site.Lower().StartsWith("http://", &rest)) {
        return false;
    }
    rest = site.Mid(7);
    while (rest.EndsWith("/")) {
        rest.RemoveLast();
    }
    wxString name = rest;
    unsigned long number = 80;
    const int colon = rest.Find(':', true);
    if (colon != wxNOT_FOUND) {
        name = rest.Left(colon);
        const wxString digits = rest.Mid(colon + 1);
        if (digits.empty() || digits.length() > 5 || !digits.IsNumber() || !digits.ToULong(&number) ||
            number == 0 || number > 65535) {
            return false;
        }
    }
    if (name.empty() || name.find_first_of("/?#@ \t[]") != wxString::npos) {
        return false;
    }
    *host = name;
    *port = static_cast<unsigned short>(number);
    return true;
}

void VkUpdateThread::SetDefaultSite(const wxString& site) {
    DefaultSite() = site;
}

bool VkUpdateThread::IsNewerVersion(const wxString& version) {
    return !version.empty() && version != kVersion;
}

bool VkUpdateThread::KnowsNewerVersion() const {
    wxString current;
    return config != nullptr && config->Read("Update/CurrentVersion", &current) && IsNewerVersion(current);
}

bool VkUpdateThread::StartIfDue() {
    if (started || config == nullptr) {
        return false;
    }
    const long lastCheck = config->ReadLong("Update/LastCheck", 0);
    if (wxGetLocalTime() - lastCheck <= kCheckInterval) {
        return false;
    }
    if (!ParseSite(GetSite(config), &host, &port)) {
        return false;
    }
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        wxLogDebug("VkUpdateThread::StartIfDue: Cannot start the update thread.");
        return false;
    }
    started = true;
    return true;
}

bool VkUpdateThread::ApplyResult() {
    if (!started || applied || !answered) {
        return false;
    }
    applied = true;
    config->Write("Update/LastCheck", answerTime);
    if (hasVersion) {
        config->Write("Update/CurrentVersion", version);
    }
    return hasVersion && IsNewerVersion(version);
}

void VkUpdateThread::Finish() {
    if (!started || joined) {
        return;
    }
    Wait();
    joined = true;
    ApplyResult();
}

int VkUpdateThread::HttpGet(const wxString& host, unsigned short port, const char* path, wxMemoryBuffer* body,
                            bool* complete) {
    *complete = false;
    const wxLongLong deadline = wxGetLocalTimeMillis() + kTimeout * 1000;
    const int fd = ConnectTo(host, port, deadline);
    if (fd < 0) {
        return -1;
    }
    // HTTP/1.0 with "Connection: close": the body is never chunked and ends with the stream.
    const wxString hostHeader =
        port == 80 ? host : wxString::Format("%s:%u", host, static_cast<unsigned>(port));
    const wxString requestText =
        wxString::Format("GET %s HTTP/1.0\r\nHost: %s\r\nUser-Agent: Vorlek/%s\r\nConnection: close\r\n\r\n",
                         path, hostHeader, kVersion);
    const wxScopedCharBuffer request = requestText.utf8_str();
    size_t sent = 0;
    while (sent < request.length()) {
        const ssize_t n = send(fd, request.data() + sent, request.length() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && WaitFor(fd, POLLOUT, deadline)) {
            continue;
        } else {
            close(fd);
            return -1;
        }
    }

    // Everything up to one byte past the largest acceptable response; more is never read.
    const size_t limit = kMaxHeaderSize + kMaxBodySize + 1;
    wxMemoryBuffer response;
    bool ended = false;
    char chunk[4096];
    while (response.GetDataLen() < limit) {
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            response.AppendData(chunk, std::min(static_cast<size_t>(n), limit - response.GetDataLen()));
        } else if (n == 0) {
            ended = true;
            break;
        } else if ((errno == EAGAIN || errno == EINTR) && WaitFor(fd, POLLIN, deadline)) {
            continue;
        } else {
            break;
        }
    }
    close(fd);

    const char* data = static_cast<const char*>(response.GetData());
    const size_t size = response.GetDataLen();
    const char* headerEnd = nullptr;
    for (size_t i = 0; i + 3 < size && i < kMaxHeaderSize; ++i) {
        if (memcmp(data + i, "\r\n\r\n", 4) == 0) {
            headerEnd = data + i + 4;
            break;
        }
    }
    if (headerEnd == nullptr || size < 12 || memcmp(data, "HTTP/1.", 7) != 0 || data[8] != ' ') {
        return -1;
    }
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        if (data[i] < '0' || data[i] > '9') {
            return -1;
        }
        status = status * 10 + (data[i] - '0');
    }
    const size_t headerSize = static_cast<size_t>(headerEnd - data);
    const size_t received = size - headerSize;
    const long declared = ContentLength(data, headerSize);
    size_t length = received;
    if (declared >= 0) {
        // A body that stops short of its declared length is not the whole answer.
        *complete =
            static_cast<size_t>(declared) <= received && static_cast<size_t>(declared) <= kMaxBodySize;
        length = std::min(received, static_cast<size_t>(declared));
    } else {
        *complete = ended && received <= kMaxBodySize;
    }
    body->AppendData(headerEnd, std::min(length, kMaxBodySize));
    return status;
}

wxThread::ExitCode VkUpdateThread::Entry() {
    // Whatever the web site sends, nothing of it reaches the user as a message.
    wxLogNull quiet;
    Sleep(1000);

    wxMemoryBuffer body;
    bool complete = false;
    if (HttpGet(host, port, kUpdatePath, &body, &complete) == 200) {
        answerTime = wxGetLocalTime();
        if (complete) {
            wxMemoryInputStream text(body.GetData(), body.GetDataLen());
            wxFileConfig answer(text, wxConvAuto());
            wxString announced;
            if (answer.Read("Update/CurrentVersion", &announced)) {
                hasVersion = true;
                version = wxString(announced.wc_str());
            }
        }
        answered = true;
        wxQueueEvent(frame, new wxCommandEvent(VK_EVT_UPDATE_CHECKED, frame->GetId()));
    }
    return 0;
}
