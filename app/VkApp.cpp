// Start-up and exit of the process.
#include "app/VkApp.h"

#include "app/VkAppClient.h"
#include "app/VkAppServer.h"
#include "app/VkEndSignals.h"
#include "app/VkFrame.h"
#include "app/VkUpdateThread.h"
#include "gui/VkDecompileJob.h"
#include "gui/VkDialogs.h"
#include "gui/VkDnDFile.h"
#include "loader/FileUtil.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <cstring>

namespace {
// The parser reads entries until the wxCMD_LINE_NONE one, which must stay last. RunWithoutDisplay
// compares the same switches by hand, so a switch that has to work without a display must be added
// in both places.
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "displays this help", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "version", "prints the version", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};
wxString VersionText() {
    return wxString::Format("vorlek %s (core %s)\n", VkUpdateThread::kVersion, VkUpdateThread::kCoreVersion);
}
} // namespace

int VkApp::startupStatus = -1;

wxString VkApp::GetUsage() {
    wxCmdLineParser parser(kCommandLine);
    parser.SetLogo("vorlek: a viewer of Java class files, archives and stack-trace logs.");
    return parser.GetUsageString();
}

// Looks at the raw arguments and skips those it does not know, leaving errors to the parser in
// Startup. The first match wins: "--version --help" prints the version. After "--" the rest are
// file names, so "-- --help" is not answered here. `status` is written only when the result is
// true.
bool VkApp::RunWithoutDisplay(int argc, char** argv, int& status) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        bool help = std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0;
        bool version = std::strcmp(argv[i], "--version") == 0;
        if (!help && !version)
            continue;
        wxString text = help ? GetUsage() : VersionText();
        std::fputs(text.utf8_str(), stdout);
        status = 0;
        return true;
    }
    return false;
}

bool VkApp::OnInit() {
    return Startup(argc, argv);
}

int VkApp::OnExit() {
    Shutdown();
    return 0;
}

bool VkApp::Startup(int argCount, wxChar** args) {
    // The old pointers are overwritten without being deleted, so a second Startup needs a Shutdown
    // before it.
    config = nullptr;
    frame = nullptr;
    server = nullptr;
    instanceChecker = nullptr;
    startupStatus = -1;
    wxCmdLineParser parser(kCommandLine, argCount, args);
    // Parse returns 0 for a valid line, a negative value when help was requested and a positive
    // one for a syntax error; with true it shows the usage itself in the last two cases. That is
    // why Usage is called below only when the result is 0.
    int result = parser.Parse(true);
    if (result > 0) {
        startupStatus = 1;
        return false;
    }
    if (result < 0 || parser.Found("h")) {
        if (result == 0)
            parser.Usage();
        startupStatus = 0;
        return false;
    }
    if (parser.Found("version")) {
        wxMessageOutput::Get()->Output(VersionText());
        startupStatus = 0;
        return false;
    }

    wxString input;
    if (parser.GetParamCount() > 0) {
        input = FileUtil::NormalizePath(parser.GetParam(0));
        // The file is checked before any instance is looked for, so a bad path is reported by the
        // process the user started and is not sent to the running one.
        if (!FileUtil::CheckFile(input)) {
            VkShowError(wxString::Format("Invalid input file '%s'", input), nullptr);
            startupStatus = 1;
            return false;
        }
    }

    // Single-instance hand-over: a later start gives its (checked, absolute) file to the
    // running instance and exits without a window.
    instanceChecker = new wxSingleInstanceChecker();
    instanceChecker->Create(kVkAppInstanceName, VkAppServer::GetPrivateFolder());
    if (instanceChecker->IsAnotherRunning() && !VkAppClient::AnyoneListens(kVkAppService)) {
        // The lock names a live process, but nothing serves: an instance was killed and its
        // process number was given to another program. The lock is stale; take it over.
        delete instanceChecker;
        // The lock file has the folder and name given to Create. It must be gone before the new
        // checker is created, or that one would find the same stale lock again.
        wxRemoveFile(VkAppServer::GetPrivateFolder() + wxFileName::GetPathSeparator() + kVkAppInstanceName);
        instanceChecker = new wxSingleInstanceChecker();
        instanceChecker->Create(kVkAppInstanceName, VkAppServer::GetPrivateFolder());
    }
    // Asked afresh because the checker may have been replaced above, and another start may have
    // taken the lock in between; that one then gets the file.
    if (instanceChecker->IsAnotherRunning()) {
        if (VkAppClient::HandOver(kVkAppService, input)) {
            startupStatus = 0;
            return false;
        }
        wxLogDebug("VkApp::OnInit: Failed to connect the existing instance.");
        // The user asked for something that will not happen: say so where it can be seen.
        if (input.empty())
            std::fputs("vorlek: another instance runs but could not be reached.\n", stderr);
        else
            std::fprintf(stderr, "vorlek: another instance runs but could not be reached; '%s' was not opened.\n",
                         static_cast<const char*>(input.utf8_str()));
        startupStatus = 1;
        return false;
    }
    // Ended by the session or a terminal: close as if the user did. In place before the
    // service is, so whoever sees the service can end the window.
    endSignals = new VkEndSignals();
    server = new VkAppServer();
    // A failed service is not fatal: the program runs on, but later starts cannot hand their files
    // to it.
    if (!server->Serve(kVkAppService))
        wxLogDebug("VkApp::OnInit: Failed to create an IPC service.");

    // The configuration must be open before the frame is built, since the frame's constructor
    // receives it. Without an argv[0] an empty path is passed.
    OpenConfig(GetConfigPath(argCount > 0 ? wxString(args[0]) : wxString()));
    frame = new VkFrame(config);
    if (!input.empty())
        frame->OpenFile(input);
    frame->SetDropTarget(new VkDnDFile(frame));
    frame->Show();
    return true;
}

void VkApp::Shutdown() {
    delete endSignals;
    endSignals = nullptr;
    // A class page closed while its class was decompiled leaves a worker that finishes soon;
    // it must not outlive the application it reports to.
    VkDecompileJob::WaitForAll(5000);
    VkDecompileJob::ReleaseLoaders();
    delete config;
    config = nullptr;
    // The service ends before the lock is released, so no later start can obtain the lock while
    // this process still serves the socket.
    delete server;
    server = nullptr;
    delete instanceChecker;
    instanceChecker = nullptr;
}

wxString VkApp::ConfigPathBeside(const wxString& executable, const wxString& currentDirectory) {
    wxString separator = wxFileName::GetPathSeparator();
    wxString path = executable;
    if (!wxFileName(path).IsAbsolute()) {
        wxString directory = currentDirectory;
        if (!directory.EndsWith(separator))
            directory += separator;
        path = directory + path;
    }
    // Searches backwards for the extension's dot and stops at the last separator, so a dot in a
    // folder name is left alone: "/opt/v1.2/vorlek" becomes "/opt/v1.2/vorlek.cfg", and
    // "vorlek.bin" started in "/home/u" becomes "/home/u/vorlek.cfg".
    for (size_t i = path.length(); i > 0; --i) {
        wxUniChar c = path[i - 1];
        if (c == separator[0])
            break;
        if (c == '.') {
            path.Truncate(i - 1);
            break;
        }
    }
    return path + ".cfg";
}

wxString VkApp::GetConfigPath(const wxString& executable) {
    wxString beside = ConfigPathBeside(executable, wxGetCwd());
    wxFileName file(beside);
    // An existing file wins even in a read-only folder, so its settings are still read there.
    if (file.FileExists() || wxFileName::IsDirWritable(file.GetPath()))
        return beside;
    wxStandardPaths& paths = wxStandardPaths::Get();
    // Selects the XDG layout before the folder is asked for, so GetUserConfigDir gives the XDG
    // configuration folder, by default ".config" in the home folder, and the result is
    // "vorlek/vorlek.cfg" below it.
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName user(paths.GetUserConfigDir(), "vorlek.cfg");
    user.AppendDir("vorlek");
    return user.GetFullPath();
}

void VkApp::OpenConfig(const wxString& path) {
    wxFileName file(path);
    // The folder may not exist on a first run, and writing the file later would then fail; the
    // FULL flag also creates missing parents.
    if (!file.DirExists())
        file.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    config = new wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                              wxConvAuto());
    // A missing entry reads as 0 and is set to 1, while any other stored number is kept.
    if (config->ReadLong("Manifest/Version", 0) == 0)
        config->Write("Manifest/Version", 1L);
}
