// Helpers of the application-shell suites: running the event loop until something happens.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell_testing {

/// Environment variables that make the test executable, run with the filter below, act as
/// a later instance: it hands VORLEK_TEST_HANDOVER_PATH over to the service under the topic.
constexpr const char* kHandOverFilter = "--gtest_filter=HandOverChild.Run";
constexpr const char* kHandOverService = "VORLEK_TEST_HANDOVER_SERVICE";
constexpr const char* kHandOverTopic = "VORLEK_TEST_HANDOVER_TOPIC";
constexpr const char* kHandOverPath = "VORLEK_TEST_HANDOVER_PATH";

/// Dispatches events of a running loop until `done` holds or `timeoutMs` pass; true when it holds.
inline bool PumpUntil(const std::function<bool()>& done, long timeoutMs) {
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    wxGUIEventLoop own;
    wxEventLoopActivator activator(active != nullptr ? active : &own);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    const wxLongLong start = wxGetLocalTimeMillis();
    while (!done()) {
        if (wxGetLocalTimeMillis() - start > timeoutMs) {
            return false;
        }
        loop->DispatchTimeout(20);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

/// A separate process of this test executable that hands `path` over to `service` under
/// `topic`; `code` becomes its exit code (0: the request was taken).
class HandOverProcess : public wxProcess {
public:
    static constexpr int kRunning = -2;
    int code = kRunning;

    bool Start(const wxString& service, const wxString& path, const wxString& topic = "Vorlek") {
        const wxString executable = wxStandardPaths::Get().GetExecutablePath();
        const wxScopedCharBuffer self = executable.utf8_str();
        const char* argv[] = {self.data(), kHandOverFilter, "--gtest_brief=1", nullptr};
        wxExecuteEnv env;
        wxGetEnvMap(&env.env);
        env.env[kHandOverService] = service;
        env.env[kHandOverTopic] = topic;
        env.env[kHandOverPath] = path;
        // Its own test report would read like failures of this run; keep it out of the log.
        Redirect();
        return wxExecute(argv, wxEXEC_ASYNC, this, &env) > 0;
    }
    void OnTerminate(int, int status) override { code = status; }
};

/// Runs a hand-over in another process while serving events here; its exit code, or -1
/// when it could not start or did not end in time.
inline int HandOverFromAnotherProcess(const wxString& service, const wxString& path,
                                      const wxString& topic = "Vorlek") {
    HandOverProcess child;
    if (!child.Start(service, path, topic)) {
        return -1;
    }
    if (!PumpUntil([&] { return child.code != HandOverProcess::kRunning; }, 30000)) {
        child.Detach();
        return -1;
    }
    return child.code;
}

/// Frames of the hand-over protocol, built byte by byte the way a peer sends them.
inline std::string LengthBytes(uint32_t length) {
    return std::string{static_cast<char>(length), static_cast<char>(length >> 8),
                       static_cast<char>(length >> 16), static_cast<char>(length >> 24)};
}
inline std::string ConnectFrame(const std::string& topic) {
    return "\x0a" + LengthBytes(static_cast<uint32_t>(topic.size())) + topic;
}

/// Connects to the socket at `path`, sends `bytes` and serves events here until the other
/// side closes the connection or `timeoutMs` pass. True when it closed; `reply` gets what
/// came back.
inline bool SendAndAwaitClose(const wxString& path, const std::string& bytes, std::string* reply,
                              long timeoutMs = 10000) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path.utf8_str(), sizeof(address.sun_path) - 1);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    size_t sent = 0;
    bool closed = false;
    PumpUntil(
        [&] {
            if (sent < bytes.size()) {
                const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<size_t>(n);
                } else if (n < 0 && errno != EAGAIN) {
                    closed = true; // the other side stopped reading and went
                }
            }
            char buffer[256];
            const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n > 0) {
                reply->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EAGAIN) {
                closed = true;
            }
            return closed;
        },
        timeoutMs);
    close(fd);
    return closed;
}

/// A value in kB of /proc/self/status ("VmRSS", "VmHWM"), or -1.
inline long ProcessStatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

/// Starts a new peak of the resident set, so VmHWM tells the peak from now on.
inline bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

} // namespace shell_testing
