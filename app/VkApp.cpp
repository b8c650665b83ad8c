// Start-up and exit of the process.
#include "app/VkApp.h"

#include "app/VkAppClient.h"
#include "app/VkAppServer.h"
#include "app/VkFrame.h"
#include "gui/VkDialogs.h"
#include "gui/VkDnDFile.h"
#include "loader/FileUtil.h"

#include <wx/cmdline.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/snglinst.h>
#include <wx/stdpaths.h>

namespace {
const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "displays this help", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};
} // namespace

bool VkApp::OnInit() {
    return Startup(argc, argv);
}

int VkApp::OnExit() {
    Shutdown();
    return 0;
}

bool VkApp::Startup(int argCount, wxChar** args) {
    config = nullptr;
    frame = nullptr;
    server = nullptr;
    instanceChecker = nullptr;
    wxCmdLineParser parser(kCommandLine, argCount, args);
    int result = parser.Parse(true);
    if (result > 0)
        return false;
    if (result < 0 || parser.Found("h")) {
        if (result == 0)
            parser.Usage();
        return false;
    }

    wxString input;
    if (parser.GetParamCount() > 0) {
        input = FileUtil::NormalizePath(parser.GetParam(0));
        if (!FileUtil::CheckFile(input)) {
            VkShowError(wxString::Format("Invalid input file '%s'", input), nullptr);
            return false;
        }
    }

    // Single-instance hand-over: a later start gives its (checked, absolute) file to the
    // running instance and exits without a window.
    instanceChecker = new wxSingleInstanceChecker();
    instanceChecker->Create(kVkAppInstanceName, VkAppServer::GetPrivateFolder());
    if (instanceChecker->IsAnotherRunning()) {
        if (!VkAppClient::HandOver(kVkAppService, input))
            wxLogDebug("VkApp::OnInit: Failed to connect the existing instance.");
        return false;
    }
    server = new VkAppServer();
    if (!server->Serve(kVkAppService))
        wxLogDebug("VkApp::OnInit: Failed to create an IPC service.");

    OpenConfig(GetConfigPath(argCount > 0 ? wxString(args[0]) : wxString()));
    frame = new VkFrame(config);
    if (!input.empty())
        frame->OpenFile(input);
    frame->SetDropTarget(new VkDnDFile(frame));
    frame->Show();
    return true;
}

void VkApp::Shutdown() {
    delete config;
    config = nullptr;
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
    if (file.FileExists() || wxFileName::IsDirWritable(file.GetPath()))
        return beside;
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxFileName user(paths.GetUserConfigDir(), "vorlek.cfg");
    user.AppendDir("vorlek");
    return user.GetFullPath();
}

void VkApp::OpenConfig(const wxString& path) {
    wxFileName file(path);
    if (!file.DirExists())
        file.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    config = new wxFileConfig(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                              wxConvAuto());
    if (config->ReadLong("Manifest/Version", 0) == 0)
        config->Write("Manifest/Version", 1L);
}
