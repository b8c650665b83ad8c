// The update check: one request to the project web site on a worker thread, at most once
// every two days, and the configuration keys that remember its answer.
#pragma once

#include <wx/confbase.h>
#include <wx/buffer.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/window.h>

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
    /// Splits an "http://host[:port]" address; false for anything else (the HTTP client
    /// speaks plain HTTP only).
    static bool ParseSite(const wxString& site, wxString* host, unsigned short* port);
    /// Replaces the build's default site for this process (harnesses that must never reach
    /// the real web site).
    static void SetDefaultSite(const wxString& site);
    /// Whether `version` names a release other than this build's.
    static bool IsNewerVersion(const wxString& version);

    /// Whether the configuration already knows of a newer release.
    bool KnowsNewerVersion() const;
    /// Starts the check when the last successful one is more than two days old and the site
    /// address is usable; true when the thread was started. Call at most once.
    bool StartIfDue();
    /// GUI thread: stores the answer of a finished check in the configuration, once; true
    /// when it announced a newer release.
    bool ApplyResult();
    /// GUI thread: waits for a running check to end and stores its answer, for a frame
    /// that closes before the event arrived.
    void Finish();
    /// Whether the thread was started.
    bool WasStarted() const { return started; }

protected:
    ExitCode Entry() override;

private:
    /// One HTTP/1.0 GET of `path` within `kTimeout` seconds in all (name lookup aside):
    /// the status code, or -1 when no response arrived. `body` gets at most `kMaxBodySize`
    /// bytes; `complete` tells whether that is the whole body. Plain blocking sockets: the
    /// toolkit's sockets, made on this thread, get watched by the GUI thread's event loop.
    static int HttpGet(const wxString& host, unsigned short port, const char* path, wxMemoryBuffer* body,
                       bool* complete);

    wxWindow* frame;      ///< Receives the event; not owned
    wxConfigBase* config; ///< The program's configuration; not owned, GUI thread only
    wxString host;        ///< Web site host, fixed before the thread starts
    unsigned short port;  ///< Web site port, fixed before the thread starts
    bool started = false; ///< Run was called
    bool joined = false;  ///< Wait returned
    bool applied = false; ///< The answer went into the configuration
    // Written by the worker before it posts the event, read by the GUI thread after it.
    bool answered = false;   ///< The web site answered with status 200
    long answerTime = 0;     ///< When it answered, seconds since 1970 (local clock)
    bool hasVersion = false; ///< The answer named a version
    wxString version;        ///< The version it named
};
