// Helpers of the application-shell suites: running the event loop until something happens.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <functional>

namespace shell_testing {

/// First argument that makes the test executable act as a later instance:
/// SWITCH SERVICE TOPIC PATH.
constexpr const char* kHandOverSwitch = "--hand-over";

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
        const wxScopedCharBuffer s = service.utf8_str(), t = topic.utf8_str(), p = path.utf8_str();
        const char* argv[] = {self.data(), kHandOverSwitch, s.data(), t.data(), p.data(), nullptr};
        return wxExecute(argv, wxEXEC_ASYNC, this) > 0;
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

} // namespace shell_testing
