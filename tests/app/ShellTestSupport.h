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

} // namespace shell_testing
