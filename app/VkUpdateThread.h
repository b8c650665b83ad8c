// The update check: one request to the project web site on a worker thread, at most once
// every two days, and the configuration keys that remember its answer.
#pragma once

#include <wx/confbase.h>
#include <wx/buffer.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/window.h>

#include <atomic>

/// Posted to the frame (with the frame's id) when a check got an answer from the web site.
wxDECLARE_EVENT(VK_EVT_UPDATE_CHECKED, wxCommandEvent);

/// Asks the web site for the newest version. The worker thread touches neither the
/// configuration nor any window: it keeps what it learnt and posts one event, and the GUI
/// thread stores the answer (`ApplyResult`), so the configuration object is only ever used
/// from one thread.
class VkUpdateThread : public wxThread {
public:
    /// Version of this build, compared with what the web site announces.
    static const wxChar* const kVersion;
    /// Version of the decompiler core, shown in the about box.
    static const wxChar* const kCoreVersion;
    /// The web site's address this program was built with.
    static const wxChar* const kBuiltInSite;
    /// Upper bound of an answer's body; a longer answer is not read as a version.
    static constexpr size_t kMaxBodySize = 64 * 1024;
    /// Upper bound of an answer's status line and headers; a longer answer is no answer.
    static constexpr size_t kMaxHeaderSize = 16 * 1024;
    /// Seconds within which a check is not repeated.
    static constexpr long kCheckInterval = 172800;
    /// Seconds a check may take from connecting to the end of the answer.
    static constexpr int kTimeout = 10;

    /// `frame` receives the event; `config` is the program's configuration. Neither is owned.
    VkUpdateThread(wxWindow* frame, wxConfigBase* config);
    ~VkUpdateThread() override;

    /// The web site's address: "Update/Site" when set, else the build's default.
    static wxString GetSite(wxConfigBase* config);
    /// Address of a page of the web site (`path` begins with "/").
    static wxString GetPageAddress(wxConfigBase* config, const wxString& path);
    /// Splits an "https://host[:port]" or "http://host[:port]" address; false for anything
    /// else. `secure` (optional) tells https, whose default port is 443.
    static bool ParseSite(const wxString& site, wxString* host, unsigned short* port, bool* secure = nullptr);
    /// Replaces the build's default site for this process (harnesses that must never reach
    /// the real web site).
    static void SetDefaultSite(const wxString& site);
    /// Whether `version` names a later release than this build's: dot-separated decimal
    /// numbers compared number by number, a missing number counting as 0. Anything that is
    /// not such a version is not newer.
    static bool IsNewerVersion(const wxString& version);
    /// Whether the status line of an HTTP response is well formed ("HTTP/1.1 200 OK", the
    /// reason optional); `status` gets its three-digit code.
    static bool ParseStatusLine(const char* line, size_t size, int* status);

    /// Whether the configuration already knows of a newer release.
    bool KnowsNewerVersion() const;
    /// Starts the check when the last successful one is more than two days old and the site
    /// address is usable; true when the thread was started. Call at most once.
    bool StartIfDue();
    /// GUI thread: stores the answer of a finished check in the configuration, once; true
    /// when it announced a newer release.
    bool ApplyResult();
    /// Any thread: asks a running check to stop; the request is given up within a fraction
    /// of a second and nothing more is recorded.
    void Cancel();
    /// GUI thread: stops a running check (`Cancel`), waits for the thread to end and stores
    /// an answer that arrived before, for a frame that closes before the event came.
    void Finish();
    /// Whether the thread was started.
    bool WasStarted() const { return started; }

protected:
    ExitCode Entry() override;

private:
    /// One GET of `url` within `kTimeout` seconds in all, through libcurl: certificates
    /// verified, no redirect followed, no other protocol. The status code, or -1 when no
    /// whole status line and headers arrived (or the check was cancelled). `body` gets at
    /// most `kMaxBodySize` bytes; `complete` tells whether that is the whole body.
    int HttpGet(const wxString& url, wxMemoryBuffer* body, bool* complete);
    /// Sleeps for `milliseconds` unless cancelled first; false when cancelled.
    bool SleepUnlessCancelled(long milliseconds);

    wxWindow* frame;                    ///< Receives the event; not owned
    wxConfigBase* config;               ///< The program's configuration; not owned, GUI thread only
    wxString url;                       ///< Address of the update page, fixed before the thread starts
    bool started = false;               ///< Run was called
    bool joined = false;                ///< Wait returned
    bool applied = false;               ///< The answer went into the configuration
    std::atomic<bool> cancelled{false}; ///< Cancel was called; read by the worker
    // Written by the worker before it posts the event, read by the GUI thread after it.
    bool answered = false;   ///< The web site answered with status 200
    long answerTime = 0;     ///< When it answered, seconds since 1970 (local clock)
    bool hasVersion = false; ///< The answer named a version
    wxString version;        ///< The version it named
};
