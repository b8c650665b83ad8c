// The hand-over server: its private folder, its socket and what it accepts.
#include "app/VkAppClient.h"
#include "app/VkAppServer.h"
#include "support/TestSupport.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/ipc.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using shell_testing::HandOverFromAnotherProcess;
using shell_testing::HandOverProcess;
using shell_testing::PumpUntil;

namespace {

/// Points $XDG_RUNTIME_DIR and $HOME at fresh folders for one test and restores them after.
class PrivateEnvironment {
public:
    // Saves the caller's values before replacing them, so the destructor can put them back. Both
    // variables must be redirected, because the server falls back from the runtime folder to a
    // folder under $HOME.
    PrivateEnvironment() : runtime(testing_support::MakeTempDir()), home(testing_support::MakeTempDir()) {
        wxGetEnv("XDG_RUNTIME_DIR", &oldRuntime);
        wxGetEnv("HOME", &oldHome);
        // The mode is set explicitly because the server passes over a runtime folder that others
        // can enter: with 0755 it would use $HOME, as a case of UsesOnlyAFolderThisUserOwnsAlone
        // shows.
        chmod(runtime.c_str(), 0700);
        wxSetEnv("XDG_RUNTIME_DIR", runtime);
        wxSetEnv("HOME", home);
    }
    // Tests declare this object ahead of their VkAppServer. Destruction runs in reverse, so the
    // server goes first, while its folder still exists and the variables still point to it.
    ~PrivateEnvironment() {
        wxSetEnv("XDG_RUNTIME_DIR", oldRuntime);
        wxSetEnv("HOME", oldHome);
        wxExecute(wxString::Format("rm -rf '%s' '%s'", runtime, home), wxEXEC_SYNC);
    }
    std::string runtime;
    std::string home;

private:
    wxString oldRuntime;
    wxString oldHome;
};

// Uses lstat, so a symlink reports its own type and not that of its target. A missing path gives
// 0, which fails S_ISSOCK and S_ISDIR but would pass a test for absent permission bits, so check
// the type as well.
mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Every suite of this program gets a runtime folder of its own, so a viewer the developer
// has open is never handed anything and never blocks a start-up under test.
const bool kRuntimeFolderIsPrivate = [] {
    // Evaluated during static initialization, ahead of the tests, so this folder is also the value
    // that PrivateEnvironment saves and later restores. The child inherits the variable from its
    // parent; a new folder here would leave it looking for the socket in the wrong place.
    if (getenv(shell_testing::kHandOverService) != nullptr) {
        return true; // a hand-over child uses its parent's folder
    }
    const std::string folder = testing_support::MakeTempDir();
    chmod(folder.c_str(), 0700);
    return setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) == 0;
}();

} // namespace

// Not a check of its own: the body of the later instance that the hand-over tests start as a
// separate process of this executable.
TEST(HandOverChild, Run) {
    wxString service, topic, path;
    // In an ordinary run of the whole program the variable is absent and the test skips itself;
    // only a parent test sets it.
    if (!wxGetEnv(shell_testing::kHandOverService, &service)) {
        GTEST_SKIP() << "only run as the child of a hand-over test";
    }
    wxGetEnv(shell_testing::kHandOverTopic, &topic);
    wxGetEnv(shell_testing::kHandOverPath, &path);
    // VkAppClient::HandOver takes no topic, so a test that needs a different one has to go through
    // the toolkit's client below. A failed assertion in either branch reaches the parent as a
    // nonzero exit code.
    if (topic == kVkAppTopic) {
        ASSERT_TRUE(VkAppClient::HandOver(service, path));
    } else {
        // The toolkit's own client, which the service still understands.
        wxClient client;
        // Given a file name as the service, wxWidgets connects to a Unix domain socket and the
        // host name plays no part. MakeConnection returns null when the server refuses the topic,
        // hence the test of the pointer before Execute.
        std::unique_ptr<wxConnectionBase> connection(
            client.MakeConnection("127.0.0.1", VkAppServer::GetServicePath(service), topic));
        ASSERT_TRUE(connection && connection->Execute(path));
    }
}

TEST(VkAppServer, ServesOnASocketOnlyThisUserCanReach) {
    ASSERT_TRUE(kRuntimeFolderIsPrivate);
    PrivateEnvironment env;
    VkAppServer server;
    ASSERT_TRUE(server.Serve("t1"));

    const std::string folder = env.runtime + "/vorlek";
    EXPECT_EQ(std::string(VkAppServer::GetPrivateFolder().utf8_str()), folder);
    // The mask 07777 also covers the set-id and sticky bits, so the mode must be exactly 0700.
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    const std::string socketPath = folder + "/ipc-t1";
    EXPECT_TRUE(S_ISSOCK(ModeOf(socketPath)));
    // No bit for group or others may be set. A missing file would pass this too, which is why the
    // socket type is checked first.
    EXPECT_EQ(ModeOf(socketPath) & 077, 0u);

    EXPECT_EQ(HandOverFromAnotherProcess("t1", ""), 0);
}

TEST(VkAppServer, ReplacesTheSocketOfACrashedInstance) {
    PrivateEnvironment env;
    // Asking for the path also creates the private folder, which the bind below needs, as no
    // server has run yet.
    const wxString path = VkAppServer::GetServicePath("t2");
    ASSERT_FALSE(path.empty());
    // A bound socket whose owner went away without removing it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.utf8_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Closing the descriptor leaves the file on disk, and a bind to an existing path fails with
    // EADDRINUSE. Serve therefore has to clear the leftover before it can listen.
    close(fd);
    ASSERT_TRUE(S_ISSOCK(ModeOf(std::string(path.utf8_str()))));

    VkAppServer server;
    ASSERT_TRUE(server.Serve("t2"));
    EXPECT_EQ(HandOverFromAnotherProcess("t2", ""), 0);
}

TEST(VkAppServer, NoServiceMeansTheHandOverFails) {
    PrivateEnvironment env;
    // Called directly in this process, unlike the hand-overs that expect an answer: there is no
    // server here that would need its events handled while the client waits.
    EXPECT_FALSE(VkAppClient::HandOver("t3", ""));
}

TEST(VkAppServer, RefusesAForeignTopic) {
    PrivateEnvironment env;
    VkAppServer server;
    ASSERT_TRUE(server.Serve("t4"));
    EXPECT_EQ(HandOverFromAnotherProcess("t4", "", "Other"), 1);
    // The same server must still accept the proper topic after it has turned one down.
    EXPECT_EQ(HandOverFromAnotherProcess("t4", "", "Vorlek"), 0);
}

TEST(VkAppServer, AcceptsWhileAModalDialogRuns) {
    PrivateEnvironment env;
    VkAppServer server;
    ASSERT_TRUE(server.Serve("t5"));

    wxDialog dialog(nullptr, wxID_ANY, "Modal");
    HandOverProcess child;
    bool started = false;
    bool shownWhileModal = false;
    wxTimer starter;
    // ShowModal does not return until the dialog ends, so the test's steps run from timers inside
    // the modal loop: at 50 ms the child starts, and from 100 ms on the closer looks every 20 ms
    // whether it has ended.
    starter.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        shownWhileModal = server.IsModalDialogShown();
        started = child.Start("t5", "");
    });
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // A child that never started keeps the code kRunning, so without the first condition the
        // dialog would stay open for good.
        if (!started || child.code != HandOverProcess::kRunning) {
            dialog.EndModal(wxID_OK);
        } else {
            closer.StartOnce(20);
        }
    });
    starter.StartOnce(50);
    closer.StartOnce(100);
    // The dialog object already exists here and still exists after ShowModal, yet both checks
    // expect false: what counts is the running modal loop, not the presence of a dialog.
    EXPECT_FALSE(server.IsModalDialogShown());
    dialog.ShowModal();
    ASSERT_TRUE(started);
    EXPECT_TRUE(shownWhileModal);
    EXPECT_EQ(child.code, 0) << "the running instance takes the file and queues it";
    EXPECT_FALSE(server.IsModalDialogShown());
    EXPECT_EQ(HandOverFromAnotherProcess("t5", ""), 0);
}

TEST(VkAppServer, UsesOnlyAFolderThisUserOwnsAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::string& runtime, const std::string& home)> prepare;
        bool inRuntime; ///< Expected folder: under $XDG_RUNTIME_DIR, else under $HOME
    };
    const Case cases[] = {
        {"fresh", [](const std::string&, const std::string&) {}, true},
        {"loose mode is tightened",
         [](const std::string& runtime, const std::string&) {
             mkdir((runtime + "/vorlek").c_str(), 0777);
             // mkdir's mode is reduced by the umask, so chmod is needed to get a folder that is
             // really 0777.
             chmod((runtime + "/vorlek").c_str(), 0777);
         },
         true},
        {"symlink is not followed",
         [](const std::string& runtime, const std::string& home) {
             // The target is a folder of this user with mode 0700, so the link itself is the only
             // reason left to refuse it.
             mkdir((home + "/elsewhere").c_str(), 0700);
             symlink((home + "/elsewhere").c_str(), (runtime + "/vorlek").c_str());
         },
         false},
        {"open runtime folder is not trusted",
         [](const std::string& runtime, const std::string&) { chmod(runtime.c_str(), 0755); }, false},
        {"plain file in the way",
         [](const std::string& runtime, const std::string&) {
             // A regular file holds the name, so no folder can be made there and the one under
             // $HOME is expected.
             close(open((runtime + "/vorlek").c_str(), O_CREAT | O_WRONLY, 0600));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a folder or link left by one case cannot influence the
        // next.
        PrivateEnvironment env;
        c.prepare(env.runtime, env.home);
        const std::string expected = c.inRuntime ? env.runtime + "/vorlek" : env.home + "/.vorlek";
        // This call comes before the mode checks because it creates or tightens the folder they
        // inspect; in the fresh case nothing exists until then.
        EXPECT_EQ(std::string(VkAppServer::GetPrivateFolder().utf8_str()), expected);
        EXPECT_EQ(ModeOf(expected) & 07777, 0700u);
        EXPECT_TRUE(S_ISDIR(ModeOf(expected)));
    }
}

TEST(VkAppServer, RefusesAFolderOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder to another user";
    }
    PrivateEnvironment env;
    const std::string foreign = env.runtime + "/vorlek";
    mkdir(foreign.c_str(), 0700);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_EQ(std::string(VkAppServer::GetPrivateFolder().utf8_str()), env.home + "/.vorlek");

    const std::string foreignHome = env.home + "/.vorlek";
    // The expectation above made this folder under the current user. It is replaced by one with a
    // foreign owner, so that both candidates are now unusable and the path comes back empty.
    rmdir(foreignHome.c_str());
    mkdir(foreignHome.c_str(), 0700);
    ASSERT_EQ(chown(foreignHome.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(VkAppServer::GetPrivateFolder().empty());
    EXPECT_TRUE(VkAppServer::GetServicePath("t6").empty());
    VkAppServer server;
    EXPECT_FALSE(server.Serve("t6"));
}

TEST(VkAppServer, RejectsASocketPathTooLongForTheAddress) {
    PrivateEnvironment env;
    // A Linux socket address has room for 108 bytes of path, so the 200 characters of the name
    // alone exceed it.
    EXPECT_TRUE(VkAppServer::GetServicePath(wxString('x', 200)).empty());
    // The name becomes part of a file name, as in ipc-t1; with a slash it would point into a
    // subfolder ipc-a.
    EXPECT_TRUE(VkAppServer::GetServicePath("a/b").empty());
}

TEST(VkAppServer, ClosesAConnectionThatBreaksALimitOrTheProtocol) {
    using shell_testing::ConnectFrame;
    using shell_testing::LengthBytes;
    PrivateEnvironment env;
    VkAppServer server;
    ASSERT_TRUE(server.Serve("t7"));
    const wxString path = VkAppServer::GetServicePath("t7");
    const std::string accepted = ConnectFrame("Vorlek");
    struct Case {
        const char* name;
        // A std::string, since length fields and terminators contain zero bytes, at which a plain
        // C string would end.
        std::string bytes;
        std::string reply; ///< What the server answers before it closes
    };
    // The expected reply shows how far each peer got: 0x0a means its connect was accepted and the
    // next request broke the rules, 0x09 that the topic was answered with a refusal, and an empty
    // reply that the connection closed without an answer. The limits follow from the one-over
    // cases: 256 bytes of topic and 8192 of execute data, where 8193 is 8192 letters plus the
    // terminating zero.
    const Case cases[] = {
        // 11 bytes in all: the connect code, a length of 4 GiB and six bytes of topic.
        {"topic claiming 4 GiB", "\x0a" + LengthBytes(0xffffffffu) + "Vorlek", ""},
        {"topic one byte over the limit", "\x0a" + LengthBytes(257) + std::string(257, 'V'), ""},
        {"execute claiming 4 GiB", accepted + "\x01\x11" + LengthBytes(0xffffffffu) + "/tmp", "\x0a"},
        {"execute one byte over the limit",
         accepted + "\x01\x11" + LengthBytes(8193) + std::string(8192, 'a') + std::string(1, '\0'), "\x0a"},
        {"execute of a format that is not text", accepted + "\x01\x14" + LengthBytes(2) + "ab", "\x0a"},
        {"request other than execute", accepted + "\x02\x11" + LengthBytes(0), "\x0a"},
        {"no connect request first", std::string("\x01\x11") + LengthBytes(1) + std::string(1, '\0'), ""},
        {"topic that is not UTF-8", "\x0a" + LengthBytes(2) + "\xff\xfe", "\x09"},
    };
    // VmHWM is the peak of resident memory over the life of the process, so without a reset the
    // peaks of earlier tests would count too.
    ASSERT_TRUE(shell_testing::ResetPeakMemory());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply;
        EXPECT_TRUE(shell_testing::SendAndAwaitClose(path, c.bytes, &reply));
        EXPECT_EQ(reply, c.reply);
        // Waits for the server to drop its side as well, so that each case starts with no
        // connection open.
        EXPECT_TRUE(PumpUntil([&] { return server.GetConnectionCount() == 0; }, 5000));
    }
    // The figure is in kB, so the bound is 200 MiB; filling a buffer to a claimed 4 GiB would go
    // far past it.
    EXPECT_LT(shell_testing::ProcessStatusKb("VmHWM"), 200 * 1024);
    // The service goes on taking well-formed requests.
    EXPECT_EQ(HandOverFromAnotherProcess("t7", ""), 0);
}

TEST(VkAppServer, ClosesIdleConnectionsAndKeepsTheirNumberBounded) {
    PrivateEnvironment env;
    VkAppServer server;
    ASSERT_TRUE(server.Serve("t8"));
    const wxString path = VkAppServer::GetServicePath("t8");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, path.utf8_str());
    // Peers that connect and send nothing, more than the server serves at once.
    std::vector<int> idle;
    for (uint32_t i = 0; i < VkAppServer::kMaxConnections + 3; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        idle.push_back(fd);
        // The condition is never true, so this just handles events for a short while, letting the
        // server deal with each peer before the next one connects.
        PumpUntil([] { return false; }, 30);
    }
    // Three more peers than the maximum have connected, so the surplus must not be counted.
    EXPECT_EQ(server.GetConnectionCount(), VkAppServer::kMaxConnections);
    // All of them are closed within the timeout, and the service still answers.
    EXPECT_TRUE(
        PumpUntil([&] { return server.GetConnectionCount() == 0; }, VkAppServer::kConnectionTimeout + 3000));
    for (int fd : idle) {
        char byte;
        // A result of 0 means the other end closed. The sockets are non-blocking, so one still
        // open would give -1 at once and not hang the test.
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "closed by the server";
        close(fd);
    }
    EXPECT_EQ(HandOverFromAnotherProcess("t8", ""), 0);
}
