// The hand-over between two processes: this one runs the real start-up as the first
// instance, and the built vorlek executable is started as the later one.
#include "app/VkAboutDialog.h"
#include "app/VkApp.h"
#include "app/VkAppServer.h"
#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/snglinst.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using gui_testing::DialogCapture;
using gui_testing::Pump;
using shell_testing::HandOverFromAnotherProcess;
using shell_testing::PumpUntil;

namespace {

/// A started vorlek process; `code` is its exit code once it ended.
class Vorlek : public wxProcess {
public:
    static constexpr int kRunning = -1000;
    int code = kRunning;
    long pid = 0;

    /// `executable` defaults to the built one.
    bool Start(const std::vector<std::string>& args, const wxString& cwd = wxEmptyString,
               const std::string& executable = std::string(VORLEK_BINARY_DIR) + "/vorlek") {
        std::vector<std::string> all{executable};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<const char*> argv;
        for (const std::string& arg : all) {
            argv.push_back(arg.c_str());
        }
        argv.push_back(nullptr);
        wxExecuteEnv env;
        wxGetEnvMap(&env.env);
        env.cwd = cwd;
        pid = wxExecute(argv.data(), wxEXEC_ASYNC, this, &env);
        return pid > 0;
    }
    bool Ended() const { return code != kRunning; }
    void OnTerminate(int, int status) override { code = status; }
};

/// Whether a socket file exists at `path` (wxFileExists takes regular files only).
bool SocketExists(const wxString& path) {
    struct stat info;
    return lstat(path.fn_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

/// Whether the X display shows a top-level window titled `title` (the other process's).
bool DisplayShowsWindow(const std::string& title) {
    wxArrayString output;
    wxExecute("xwininfo -root -tree", output, wxEXEC_SYNC);
    for (const wxString& line : output) {
        if (line.Find(wxString::FromUTF8("\"" + title + "\":")) != wxNOT_FOUND) {
            return true;
        }
    }
    return false;
}

class HandOverTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        // A recent check: the first instance makes no update request.
        gui_testing::WriteFile(dir + "/vorlek.cfg", "[Update]\nSite=http://127.0.0.1:9\nLastCheck=" +
                                                        std::to_string(wxGetLocalTime()) + "\n");
        std::wstring executable = wxString::FromUTF8(dir + "/vorlek").ToStdWstring();
        wxChar* argv[] = {&executable[0], nullptr};
        ASSERT_TRUE(app().Startup(1, argv));
        frame = app().GetFrame();
        ASSERT_NE(frame, nullptr);
        Pump();
    }
    void TearDown() override {
        if (frame != nullptr) {
            frame->Destroy();
        }
        app().Shutdown();
        Pump();
        wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
    }

    static VkApp& app() { return *static_cast<VkApp*>(wxTheApp); }

    /// Runs a later start to its end while this process serves it; its exit code.
    int RunSecond(const std::vector<std::string>& args, const wxString& cwd = wxEmptyString) {
        Vorlek second;
        if (!second.Start(args, cwd)) {
            return Vorlek::kRunning;
        }
        if (!PumpUntil([&] { return second.Ended(); }, 30000)) {
            wxProcess::Kill(second.pid, wxSIGKILL);
            PumpUntil([&] { return second.Ended(); }, 5000);
            return Vorlek::kRunning;
        }
        Pump();
        return second.code;
    }

    std::string dir;
    VkFrame* frame = nullptr;
};

const std::string kSimpleClass = testing_support::FixturePath("g", "fixtures/Simple.class");

} // namespace

TEST_F(HandOverTest, ASecondStartWithAFileOpensItInTheFirstAndExits) {
    DialogCapture dialogs;
    const size_t windows = wxTopLevelWindows.GetCount();
    EXPECT_EQ(RunSecond({kSimpleClass}), 0) << "the first instance took the file";
    EXPECT_TRUE(frame->GetCurrentLocation().EndsWith("|fixtures/Simple.class"))
        << frame->GetCurrentLocation();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windows) << "no second window";
}

TEST_F(HandOverTest, ARelativePathArrivesAbsolute) {
    DialogCapture dialogs;
    const std::string classes = std::string(VORLEK_FIXTURE_DIR) + "/g";
    EXPECT_NE(RunSecond({"../fixtures/./Simple.class"}, wxString::FromUTF8(classes + "/fixtures")),
              Vorlek::kRunning);
    EXPECT_EQ(frame->GetCurrentLocation(), wxString::FromUTF8(classes + "/|fixtures/Simple.class"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HandOverTest, ASecondStartWithoutAFileOnlyRaisesTheFirst) {
    DialogCapture dialogs;
    EXPECT_EQ(RunSecond({}), 0);
    EXPECT_TRUE(frame->GetCurrentLocation().empty());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HandOverTest, AnInvalidFileIsReportedByTheSecondStartAlone) {
    DialogCapture dialogs;
    Vorlek second;
    ASSERT_TRUE(second.Start({dir + "/missing.class"}));
    // The later start waits on its own error box; the first instance is never contacted.
    const bool shown = PumpUntil([&] { return second.Ended() || DisplayShowsWindow("Error"); }, 30000);
    const bool blocked = !second.Ended();
    wxProcess::Kill(second.pid, wxSIGKILL);
    PumpUntil([&] { return second.Ended(); }, 5000);
    EXPECT_TRUE(shown && blocked) << "the second start showed no error box";
    EXPECT_TRUE(frame->GetCurrentLocation().empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(HandOverTest, AFileHandedOverWhileTheAboutBoxIsOpenOpensWhenItCloses) {
    DialogCapture dialogs;
    Vorlek second;
    bool started = false;
    bool aboutFound = false;
    bool openedBehindTheBox = true;
    size_t queued = 0;
    wxTimer starter;
    starter.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { started = second.Start({kSimpleClass}); });
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (started && !second.Ended()) {
            closer.StartOnce(20);
            return;
        }
        for (wxWindow* window : wxTopLevelWindows) {
            VkAboutDialog* about = dynamic_cast<VkAboutDialog*>(window);
            if (about != nullptr && about->IsModal()) {
                aboutFound = true;
                openedBehindTheBox = !frame->GetCurrentLocation().empty();
                queued = frame->GetQueuedHandOvers().size();
                about->EndModal(wxID_OK);
            }
        }
    });
    starter.StartOnce(50);
    closer.StartOnce(100);
    frame->ShowAbout();
    ASSERT_TRUE(started);
    EXPECT_TRUE(aboutFound);
    EXPECT_EQ(second.code, 0) << "the hand-over worked, so the second start says so";
    EXPECT_FALSE(openedBehindTheBox) << "not opened behind the dialog";
    EXPECT_EQ(queued, 1u);
    // Once the box is closed the queued file opens.
    EXPECT_TRUE(PumpUntil([&] { return !frame->GetCurrentLocation().empty(); }, 5000));
    EXPECT_TRUE(frame->GetCurrentLocation().EndsWith("|fixtures/Simple.class"));
    EXPECT_TRUE(frame->GetQueuedHandOvers().empty());
}

TEST(VkAppCommandLine, HelpAndVersionNeedNoDisplayAndAFailedHandOverSaysSo) {
    const std::string vorlek = std::string(VORLEK_BINARY_DIR) + "/vorlek";
    struct Case {
        std::string command;
        int status;
        const char* output; ///< Expected in standard output or standard error
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY '" + vorlek + "' --help", 0, "--version"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY '" + vorlek + "' -h", 0, "input file"},
        {"env -u DISPLAY -u WAYLAND_DISPLAY '" + vorlek + "' --version", 0, "vorlek 0.2.6"},
    };
    for (const Case& c : cases) {
        wxArrayString out, err;
        long status = wxExecute(wxString::FromUTF8("sh -c \"" + c.command + "\""), out, err, wxEXEC_SYNC | wxEXEC_NODISABLE);
        EXPECT_EQ(status, c.status) << c.command;
        wxString all;
        for (const wxString& line : out)
            all += line + "\n";
        EXPECT_NE(all.Find(wxString::FromUTF8(c.output)), wxNOT_FOUND) << c.command << "\n" << all;
    }
}

/// A link to the built vorlek in `dir`, so that the process started through it keeps its
/// configuration (a recent check, a local site) in that folder of the test's own.
std::string LinkVorlekInto(const std::string& dir) {
    const std::string linked = dir + "/vorlek";
    EXPECT_EQ(symlink((std::string(VORLEK_BINARY_DIR) + "/vorlek").c_str(), linked.c_str()), 0);
    gui_testing::WriteFile(dir + "/vorlek.cfg", "[Update]\nSite=http://127.0.0.1:9\nLastCheck=" +
                                                    std::to_string(wxGetLocalTime()) + "\n");
    return linked;
}

/// A private runtime folder of the test's own for the instance lock and socket, and back.
class PrivateRuntime {
public:
    PrivateRuntime() : dir(testing_support::MakeTempDir()) {
        chmod(dir.c_str(), 0700);
        wxGetEnv("XDG_RUNTIME_DIR", &old);
        wxSetEnv("XDG_RUNTIME_DIR", wxString::FromUTF8(dir));
    }
    ~PrivateRuntime() {
        wxSetEnv("XDG_RUNTIME_DIR", old);
        wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
    }
    const std::string dir;

private:
    wxString old;
};

TEST(VkAppCommandLine, AHandOverThatTheRunningInstanceDoesNotAnswerFailsWithAMessage) {
    // Another instance holds the lock and listens, but never answers (a hung window).
    PrivateRuntime runtime;
    auto lock = std::make_unique<wxSingleInstanceChecker>();
    ASSERT_TRUE(lock->Create(kVkAppInstanceName, VkAppServer::GetPrivateFolder()));
    const std::string socketPath(VkAppServer::GetServicePath(kVkAppService).utf8_str());
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    wxArrayString out, err;
    long status = wxExecute(wxString::FromUTF8("'" + std::string(VORLEK_BINARY_DIR) + "/vorlek' '" + kSimpleClass + "'"),
                            out, err, wxEXEC_SYNC | wxEXEC_NODISABLE);
    close(listener);
    lock.reset();
    EXPECT_EQ(status, 1);
    wxString errors;
    for (const wxString& line : err)
        errors += line;
    EXPECT_NE(errors.Find("could not be reached"), wxNOT_FOUND) << errors;
    EXPECT_NE(errors.Find("Simple.class"), wxNOT_FOUND) << errors;
}

TEST(VkAppCommandLine, AStaleLockIsTakenOverAndATerminatedWindowClosesAsIfTheUserClosedIt) {
    // The lock names a live process (this one) but nothing serves: what a killed instance
    // leaves once its process number went to another program. The start must not refuse.
    PrivateRuntime runtime;
    auto lock = std::make_unique<wxSingleInstanceChecker>();
    ASSERT_TRUE(lock->Create(kVkAppInstanceName, VkAppServer::GetPrivateFolder()));
    const std::string dir = testing_support::MakeTempDir();
    const std::string linked = LinkVorlekInto(dir);
    const wxString socketPath = VkAppServer::GetServicePath(kVkAppService);
    const wxString lockPath =
        VkAppServer::GetPrivateFolder() + wxFileName::GetPathSeparator() + kVkAppInstanceName;
    Vorlek window;
    ASSERT_TRUE(window.Start({kSimpleClass}, wxEmptyString, linked));
    const bool serving = PumpUntil([&] { return SocketExists(socketPath) || window.Ended(); }, 30000);
    EXPECT_TRUE(serving && !window.Ended()) << "exit code " << window.code;
    // SIGTERM, with no other event to wake the window: it closes, saving its layout and
    // removing its lock and socket.
    wxProcess::Kill(window.pid, wxSIGTERM);
    EXPECT_TRUE(PumpUntil([&] { return window.Ended(); }, 20000));
    if (!window.Ended()) {
        wxProcess::Kill(window.pid, wxSIGKILL);
        PumpUntil([&] { return window.Ended(); }, 10000);
    }
    EXPECT_EQ(window.code, 0);
    EXPECT_FALSE(SocketExists(socketPath));
    EXPECT_FALSE(wxFileExists(lockPath));
    wxString config;
    EXPECT_TRUE(wxFile(wxString::FromUTF8(dir + "/vorlek.cfg")).ReadAll(&config));
    EXPECT_NE(config.Find("[Window]"), wxNOT_FOUND) << config;
    {
        wxLogNull quiet; // the lock's file went with the window that took it over
        lock.reset();
    }
    wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
}

TEST(HandOverAfterACrash, TheNextStartServesInsteadOfTheCrashedInstance) {
    DialogCapture dialogs;
    // A real first instance, started through a link so that its configuration (a recent
    // check, a local site) sits in a folder of the test's own.
    const std::string dir = testing_support::MakeTempDir();
    const std::string linked = LinkVorlekInto(dir);
    const wxString socketPath = VkAppServer::GetServicePath(kVkAppService);
    ASSERT_FALSE(SocketExists(socketPath));
    Vorlek first;
    ASSERT_TRUE(first.Start({}, wxEmptyString, linked));
    const bool serving = PumpUntil([&] { return SocketExists(socketPath) || first.Ended(); }, 30000);
    const bool ranUntilKilled = !first.Ended();
    // It dies without removing its socket or its lock.
    wxProcess::Kill(first.pid, wxSIGKILL);
    PumpUntil([&] { return first.Ended(); }, 10000);
    ASSERT_TRUE(serving && ranUntilKilled);
    EXPECT_TRUE(SocketExists(socketPath));

    // The next start becomes the running instance and takes a later start's file.
    std::wstring executable = wxString::FromUTF8(dir + "/vorlek-next").ToStdWstring();
    wxChar* argv[] = {&executable[0], nullptr};
    VkApp& app = *static_cast<VkApp*>(wxTheApp);
    ASSERT_TRUE(app.Startup(1, argv));
    VkFrame* frame = app.GetFrame();
    Vorlek second;
    ASSERT_TRUE(second.Start({kSimpleClass}));
    EXPECT_TRUE(PumpUntil([&] { return second.Ended(); }, 30000));
    Pump();
    EXPECT_TRUE(frame->GetCurrentLocation().EndsWith("|fixtures/Simple.class"))
        << frame->GetCurrentLocation();
    frame->Destroy();
    app.Shutdown();
    Pump();
    EXPECT_FALSE(SocketExists(socketPath)) << "the service removes its socket at exit";
    wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
}

TEST_F(HandOverTest, AFileThatVanishedAfterTheCheckIsReportedInTheFirst) {
    DialogCapture dialogs;
    // The later start checked the file and handed it over; it is gone by the time it arrives.
    const std::string gone = dir + "/Gone.class";
    EXPECT_EQ(HandOverFromAnotherProcess(kVkAppService, wxString::FromUTF8(gone)), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Invalid input file '" + gone + "'.");
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_TRUE(frame->GetCurrentLocation().empty());
}

TEST_F(HandOverTest, OversizedMessagesLeaveTheWindowUsableAndItsMemoryBounded) {
    using shell_testing::LengthBytes;
    DialogCapture dialogs;
    const wxString socketPath = VkAppServer::GetServicePath(kVkAppService);
    const std::string connect = shell_testing::ConnectFrame("Vorlek");
    const std::string hostile[] = {
        "\x0a" + LengthBytes(0xffffffffu) + "Vorlek",               // an 11-byte claim of a 4 GiB topic
        connect + "\x01\x11" + LengthBytes(0xfffffff0u) + "/tmp/x", // a huge execute claim
        connect + "\x01\x11" + LengthBytes(1u << 20) + std::string(1 << 20, 'a'), // 1 MiB sent
    };
    ASSERT_TRUE(shell_testing::ResetPeakMemory());
    for (const std::string& bytes : hostile) {
        std::string reply;
        EXPECT_TRUE(shell_testing::SendAndAwaitClose(socketPath, bytes, &reply));
    }
    EXPECT_TRUE(frame->GetCurrentLocation().empty());
    EXPECT_NE(RunSecond({kSimpleClass}), Vorlek::kRunning);
    EXPECT_TRUE(frame->GetCurrentLocation().EndsWith("|fixtures/Simple.class"))
        << frame->GetCurrentLocation();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_LT(shell_testing::ProcessStatusKb("VmHWM"), 200 * 1024);
}
