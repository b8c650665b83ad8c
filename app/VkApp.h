// The application object: command line, configuration and the main frame.
#pragma once

#include <wx/app.h>

class wxFileConfig;
class wxSingleInstanceChecker;
class VkAppServer;
class VkEndSignals;
class VkFrame;

/// Runs the start-up of the process and releases what it created at exit.
class VkApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    /// The start-up sequence over the given arguments (argv[0] is the executable). Returns
    /// true when the process keeps running with its frame, false when it must exit.
    bool Startup(int argc, wxChar** argv);
    /// Releases the configuration (which writes its file), the hand-over server and the
    /// instance checker.
    void Shutdown();

    /// The configuration file: beside the executable, named like it with ".cfg", when that
    /// file exists or its folder is writable; otherwise the user's configuration folder.
    static wxString GetConfigPath(const wxString& executable);
    /// The executable's path made absolute against currentDirectory, its extension replaced
    /// by ".cfg".
    static wxString ConfigPathBeside(const wxString& executable, const wxString& currentDirectory);

    /// Answers --help and --version before the toolkit needs a display; true (with the exit
    /// status) when one of them was given.
    static bool RunWithoutDisplay(int argc, char** argv, int& status);
    /// The usage text of the command line.
    static wxString GetUsage();
    /// The exit status a start-up that ends the process chose (0 help shown or file handed
    /// over, 1 a failure), or -1 while the process runs its frame.
    static int GetStartupStatus() { return startupStatus; }

    wxFileConfig* GetConfig() const { return config; }
    /// The frame the last successful start-up created (it destroys itself when closed).
    VkFrame* GetFrame() const { return frame; }

private:
    void OpenConfig(const wxString& path);

    static int startupStatus; ///< See GetStartupStatus

    wxFileConfig* config = nullptr; ///< Owned; written back when deleted
    VkFrame* frame = nullptr;       ///< Not owned: a top-level window owns itself
    // Single-instance hand-over.
    VkAppServer* server = nullptr;                      ///< Owned; only in the running instance
    wxSingleInstanceChecker* instanceChecker = nullptr; ///< Owned; lives as long as the application
    VkEndSignals* endSignals = nullptr;                 ///< Owned; only while the frame runs
};
