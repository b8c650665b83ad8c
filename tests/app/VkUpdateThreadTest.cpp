// The update check against a real HTTP server on 127.0.0.1.
#include "app/VkUpdateThread.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/app/TestHttpServer.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/process.h>
#include <wx/time.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

using shell_testing::PumpUntil;
using shell_testing::TestHttpServer;

namespace {

// No window of this test program may ever ask the real web site: a frame made by any suite
// checks a loopback port where nothing listens.
const bool kDefaultSiteIsLocal = (VkUpdateThread::SetDefaultSite("http://127.0.0.1:9"), true);

/// A frame with the program frame's id and a configuration file of its own.
class UpdateFixture : public testing::Test {
protected:
    // The assertion reads kDefaultSiteIsLocal, so a frame is made only once the default site
    // points at the loopback port. The configuration lives in a new folder for each test, so no
    // stored LastCheck or CurrentVersion leaks from one test into the next.
    void SetUp() override {
        ASSERT_TRUE(kDefaultSiteIsLocal);
        folder = testing_support::MakeTempDir();
        config = std::make_unique<wxFileConfig>("", "", wxString::FromUTF8(folder + "/test.cfg"), "",
                                                wxCONFIG_USE_LOCAL_FILE);
        // The id 6000 is what the check's event must carry back; the first test compares it with
        // eventId.
        frame = new wxFrame(nullptr, 6000, "update");
        // The handler only counts and notes the id. It runs when the test dispatches events, so
        // the counters move during PumpUntil and the tests read them without a lock.
        frame->Bind(VK_EVT_UPDATE_CHECKED, [this](wxCommandEvent& event) {
            ++events;
            eventId = event.GetId();
        });
    }
    // The order matters. Destroy only queues a top-level window for deletion, and
    // ProcessPendingEvents carries that out. The configuration goes next, because wxFileConfig
    // writes unsaved changes to its file when it is destroyed, and the folder must still exist
    // then.
    void TearDown() override {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        config.reset();
        wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
    }

    /// Runs one check against `server` and waits for its event, or for the thread to end
    /// when no event is expected; true when the answer announced a newer release.
    bool Check(TestHttpServer& server, bool expectEvent) {
        // Written before the check is made and started, so that it asks the test server and not
        // the loopback default.
        config->Write("Update/Site", wxString::FromUTF8(server.Site()));
        VkUpdateThread thread(frame, config.get());
        // This holds only when no recent Update/LastCheck is stored. A test that calls Check more
        // than once has to clear the configuration in between.
        EXPECT_TRUE(thread.StartIfDue());
        bool newer = false;
        if (expectEvent) {
            // The wait needs events to be 0 on entry; with a count left from an earlier check it
            // would return at once, before this answer is in.
            EXPECT_TRUE(PumpUntil([&] { return events > 0; }, 30000));
            // ApplyResult is called here by the test because the fixture's plain wxFrame has no
            // handler that would do it; the bound lambda only counts.
            newer = thread.ApplyResult();
        } else {
            // Left to end by itself: a finish now would cancel the request.
            EXPECT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 30000));
        }
        // Called in both branches, also when the thread has already ended, so that the local
        // thread object is destroyed only after its thread has been joined.
        thread.Finish();
        // Joined even when the answer was already stored: the object may go now.
        EXPECT_FALSE(thread.IsRunning());
        // The single event is all there is, and the answer is stored once.
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(events, expectEvent ? 1 : 0);
        // The second call has to return false even when the first returned true: an answer is
        // handed out once, so a newer release is not announced twice.
        EXPECT_FALSE(thread.ApplyResult());
        return newer;
    }

    // Shared between SetUp, Check and the tests. The frame is a raw pointer because the toolkit
    // deletes windows itself, through Destroy. The two counters are not reset by Check, so a loop
    // over several cases sets events back to 0 itself.
    std::string folder;
    std::unique_ptr<wxFileConfig> config;
    wxFrame* frame = nullptr;
    int events = 0;
    int eventId = 0;
};

} // namespace

// The full path of a successful check: 0.3.0 is greater than this build's 0.2.6, so the event
// arrives, ApplyResult returns true, and both the version and the time of the check end up in the
// configuration.
TEST_F(UpdateFixture, ANewerVersionIsRecordedAndAnnounced) {
    TestHttpServer server(200, "[Update]\nCurrentVersion=0.3.0\n");
    // Taken before the check, so that the stored time can be bracketed: not earlier than this
    // second and not later than the moment of the comparison.
    const long before = wxGetLocalTime();
    EXPECT_TRUE(Check(server, true));
    EXPECT_EQ(eventId, 6000);
    EXPECT_EQ(config->Read("Update/CurrentVersion", ""), "0.3.0");
    EXPECT_GE(config->ReadLong("Update/LastCheck", 0), before);
    EXPECT_LE(config->ReadLong("Update/LastCheck", 0), wxGetLocalTime());
    ASSERT_EQ(server.Requests().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix stops after "HTTP/1." and leaves the minor version open.
    EXPECT_EQ(server.Requests()[0].rfind("GET /vorlek/update/ HTTP/1.", 0), 0u) << server.Requests()[0];
}

// A status 200 counts as a completed check whatever the body holds: the event comes and LastCheck
// is written, but Check returns false. What differs between the cases is whether CurrentVersion is
// stored, and as what.
TEST_F(UpdateFixture, AnswersThatAnnounceNothingNewOnlyRecordTheCheck) {
    struct Case {
        const char* name;
        std::string body;
        const char* storedVersion; ///< nullptr: the key stays absent
    };
    // "no key" has the right key in the wrong group. The unreadable body needs its explicit length
    // of 10, since it begins with a zero byte that would end a C string at once. The "too long"
    // body exceeds kMaxBodySize by the 30 bytes of its text, so even its valid 0.3.0 near the
    // start is not used.
    const Case cases[] = {
        {"same version", "[Update]\nCurrentVersion=0.2.6\n", "0.2.6"},
        {"no key", "[Update]\nOther=1\n[Elsewhere]\nCurrentVersion=9.9\n", nullptr},
        {"empty value", "[Update]\nCurrentVersion=\n", ""},
        {"not configuration text", std::string("\x00\xff\xfe[[[\n=\n\x01", 10), nullptr},
        {"too long", "[Update]\nCurrentVersion=0.3.0\n" + std::string(VkUpdateThread::kMaxBodySize, '#'),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the LastCheck of the previous case, which is only moments old and would make
        // StartIfDue refuse, and the CurrentVersion that an absent key is tested against.
        config->DeleteAll();
        events = 0;
        TestHttpServer server(200, c.body);
        EXPECT_FALSE(Check(server, true));
        EXPECT_GT(config->ReadLong("Update/LastCheck", 0), 0);
        if (c.storedVersion == nullptr) {
            EXPECT_FALSE(config->Exists("Update/CurrentVersion"));
        } else {
            // The default "?" tells an absent key from one stored empty, which the "empty value"
            // case expects.
            EXPECT_EQ(config->Read("Update/CurrentVersion", "?"), c.storedVersion);
        }
    }
}

// The third constructor argument gives the server a complete raw response, so status line, headers
// and framing are exactly those of the case. The answered flag decides both whether Check expects
// an event and whether LastCheck must exist.
TEST_F(UpdateFixture, ReadsTheResponseAsTheServerFramedIt) {
    struct Case {
        const char* name;
        std::string response;
        bool answered;             ///< Status 200 recognised
        const char* storedVersion; ///< nullptr: the key stays absent
    };
    // In "length honoured" the 27 bytes are 9 for the group line, 15 for "CurrentVersion=" and 3
    // for "1.0", so "tail" lies outside the body. In "cut short" 900 bytes are promised and 30
    // sent: the status still counts as an answer, but the version is dropped. The thirteen-digit
    // status begins with 200, so a reader that stopped after three digits would accept it. The
    // redirect points back at the same server, where following it would show up as a second
    // request.
    const Case cases[] = {
        {"ended by the stream", "HTTP/1.0 200 OK\r\n\r\n[Update]\nCurrentVersion=0.3.1\n", true, "0.3.1"},
        {"length honoured", "HTTP/1.1 200 OK\r\ncontent-length: 27\r\n\r\n[Update]\nCurrentVersion=1.0tail",
         true, "1.0"},
        {"cut short of its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\n[Update]\nCurrentVersion=0.3.0\n", true, nullptr},
        {"not HTTP", "HTP/1.1 200 OK\r\n\r\n[Update]\nCurrentVersion=0.3.0\n", false, nullptr},
        {"no end of headers", "HTTP/1.1 200 OK\r\nContent-Length: 3", false, nullptr},
        {"server error", "HTTP/1.1 500 Oops\r\n\r\n[Update]\nCurrentVersion=0.3.0\n", false, nullptr},
        {"no reason", "HTTP/1.1 200\r\n\r\n[Update]\nCurrentVersion=0.3.2\n", true, "0.3.2"},
        {"status of thirteen digits", "HTTP/1.0 2000000000000 OK\r\n\r\n[Update]\nCurrentVersion=0.3.0\n",
         false, nullptr},
        {"status of two digits", "HTTP/1.0 20 OK\r\n\r\n[Update]\nCurrentVersion=0.3.0\n", false, nullptr},
        {"signed status", "HTTP/1.0 +200 OK\r\n\r\n[Update]\nCurrentVersion=0.3.0\n", false, nullptr},
        {"unknown version", "HTTP/1.7 200 OK\r\n\r\n[Update]\nCurrentVersion=0.3.0\n", false, nullptr},
        {"headers over the bound",
         "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(VkUpdateThread::kMaxHeaderSize, 'p') +
             "\r\n\r\n[Update]\nCurrentVersion=0.3.0\n",
         false, nullptr},
        {"redirect not followed",
         "HTTP/1.1 302 Found\r\nLocation: /vorlek/update/\r\nContent-Length: 0\r\n\r\n", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config->DeleteAll();
        events = 0;
        TestHttpServer server(200, "", c.response);
        // The return value is not needed: the stored keys, compared below, show what was made of
        // the response.
        Check(server, c.answered);
        EXPECT_EQ(server.Requests().size(), 1u) << "one request, no redirect followed";
        EXPECT_EQ(config->Exists("Update/LastCheck"), c.answered);
        if (c.storedVersion == nullptr) {
            EXPECT_FALSE(config->Exists("Update/CurrentVersion"));
        } else {
            EXPECT_EQ(config->Read("Update/CurrentVersion", "?"), c.storedVersion);
        }
    }
}

// The body names a newer version on purpose, so the test fails if a body is evaluated without
// regard to the status 404. LastCheck stays absent, which leaves the next check due.
TEST_F(UpdateFixture, AFailedRequestRecordsNothing) {
    TestHttpServer server(404, "[Update]\nCurrentVersion=0.3.0\n");
    Check(server, false);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(config->Exists("Update/LastCheck"));
    EXPECT_FALSE(config->Exists("Update/CurrentVersion"));
}

// With status 0 the server takes the request but sends nothing back. The single recorded request
// shows that the time was spent waiting for an answer and not for a connection.
TEST_F(UpdateFixture, ASiteThatNeverAnswersIsGivenUpAfterTheTimeout) {
    TestHttpServer server(0, "");
    const wxLongLong start = wxGetLocalTimeMillis();
    Check(server, false);
    const long waited = (wxGetLocalTimeMillis() - start).ToLong();
    // One second of start-up delay plus the client's timeout; far below means no wait at
    // all, far above means the timeout did not apply.
    std::printf("never-answering site given up after %ld ms\n", waited);
    // kTimeout is in seconds and the measured time in milliseconds, hence the factor 1000. The ten
    // extra seconds above leave room for the start-up delay and a slow machine.
    EXPECT_GE(waited, VkUpdateThread::kTimeout * 1000);
    EXPECT_LT(waited, (VkUpdateThread::kTimeout + 10) * 1000);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(config->Exists("Update/LastCheck"));
}

// The two stored times lie one hour on either side of the limit of 48 hours, or 172800 seconds: 47
// hours are 169200 seconds and not due, 49 hours are 176400 and due.
TEST_F(UpdateFixture, ChecksOnlyWhenTheLastCheckIsMoreThanTwoDaysOld) {
    TestHttpServer server(200, "[Update]\nCurrentVersion=0.2.6\n");
    config->Write("Update/Site", wxString::FromUTF8(server.Site()));
    {
        config->Write("Update/LastCheck", wxGetLocalTime() - 47 * 3600);
        VkUpdateThread thread(frame, config.get());
        EXPECT_FALSE(thread.StartIfDue());
        EXPECT_FALSE(thread.WasStarted());
    }
    {
        config->Write("Update/LastCheck", wxGetLocalTime() - 49 * 3600);
        VkUpdateThread thread(frame, config.get());
        EXPECT_TRUE(thread.StartIfDue());
        // The first call has not written a new LastCheck yet, so the refusal comes from the object
        // having been started already, not from the age of the last check.
        EXPECT_FALSE(thread.StartIfDue()) << "runs at most once";
        EXPECT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 30000));
        thread.Finish();
    }
    EXPECT_EQ(server.Requests().size(), 1u);
    // The test never calls ApplyResult, yet the time stored 49 hours back has been replaced by a
    // current one; 60 seconds of slack cover the run itself.
    EXPECT_GE(config->ReadLong("Update/LastCheck", 0), wxGetLocalTime() - 60);
}

// No LastCheck is stored, so a check would be due; the ftp scheme alone makes StartIfDue return
// false.
TEST_F(UpdateFixture, AnUnusableSiteAddressMakesNoRequest) {
    config->Write("Update/Site", "ftp://127.0.0.1:1");
    VkUpdateThread thread(frame, config.get());
    EXPECT_FALSE(thread.StartIfDue());
}

TEST(VkUpdateThread, SiteAddresses) {
    struct Case {
        const char* site;
        bool valid;
        const char* host;
        unsigned short port;
    };
    // The accepted forms show the rules: the scheme is matched without regard to case, the host
    // keeps its case, one closing slash is allowed, and the port defaults to 80 or 443 by scheme.
    // A given port has to be all digits from 1 to 65535. An empty host, a path, a user part or a
    // percent sign makes the address invalid.
    const Case cases[] = {
        {"http://www.vorlek.org", true, "www.vorlek.org", 80},
        {"HTTP://Example.net/", true, "Example.net", 80},
        {"http://127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"http://h:65535", true, "h", 65535},
        {"https://www.vorlek.org", true, "www.vorlek.org", 443},
        {"HTTPS://h:8443/", true, "h", 8443},
        {"http://h%2f", false, "", 0},
        {"ftp://h", false, "", 0},
        {"www.vorlek.org", false, "", 0},
        {"http://", false, "", 0},
        {"http://:80", false, "", 0},
        {"http://h:0", false, "", 0},
        {"http://h:65536", false, "", 0},
        {"http://h:8a", false, "", 0},
        {"http://h:", false, "", 0},
        {"http://h/path", false, "", 0},
        {"http://user@h", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        wxString host;
        unsigned short port = 0;
        ASSERT_EQ(VkUpdateThread::ParseSite(c.site, &host, &port), c.valid);
        // For a refused address the outputs are not compared, so the empty host and port 0 in
        // those rows are only fillers.
        if (c.valid) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
    // Without the local-file flag this configuration stays in memory. It has no Update/Site, so
    // the first address is built from the default site set at the top.
    wxFileConfig config("", "", "", "", 0);
    EXPECT_EQ(VkUpdateThread::GetPageAddress(&config, "/vorlek/downloads"),
              "http://127.0.0.1:9/vorlek/downloads");
    // The closing slash of the site and the leading slash of the path must give one slash, not
    // two.
    config.Write("Update/Site", "http://mirror.test/");
    EXPECT_EQ(VkUpdateThread::GetPageAddress(&config, "/vorlek/downloads"),
              "http://mirror.test/vorlek/downloads");
}

TEST(VkUpdateThread, AVersionIsNewerOnlyWhenItComparesGreaterNumberByNumber) {
    // This build is 0.2.6.
    const std::pair<const char*, bool> cases[] = {
        {"0.3.0", true},   {"0.2.7", true},    {"1", true},           {"0.2.6.1", true},
        {"0.2.10", true},  {"0.10.0", true},   {"00.002.0007", true}, {"0.2.99999999999999999999", true},
        {"0.2.6", false},  {"0.2.6.0", false}, {"0.2.06", false},     {"0.2.5", false},
        {"0.0.1", false},  {"0.2", false},     {"", false},           {"0.3.0-beta", false},
        {"v0.3.0", false}, {"0..3", false},    {"0.3.", false},       {" 0.3.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VkUpdateThread::IsNewerVersion(c.first), c.second) << c.first;
    }
}

namespace {

/// The frame with its real update check, over a configuration file of its own.
class FrameUpdateTest : public testing::Test {
protected:
    // No frame is made here: VkFrame looks at the configuration and may start its check while it
    // is constructed, so each test writes its keys first.
    void SetUp() override {
        folder = testing_support::MakeTempDir();
        config = std::make_unique<wxFileConfig>("", "", wxString::FromUTF8(folder + "/test.cfg"), "",
                                                wxCONFIG_USE_LOCAL_FILE);
    }
    // A test that stopped at a failed assertion still has its frame. The frame was given a plain
    // pointer to the configuration, so it is destroyed and the events are pumped before the
    // configuration is released.
    void TearDown() override {
        if (frame != nullptr) {
            frame->Destroy();
            gui_testing::Pump();
        }
        config.reset();
        wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
    }
    /// Closes the frame as the window's close box does; the frame is gone afterwards.
    void CloseFrame() {
        // The argument true means the close cannot be vetoed. The pointer is cleared so that
        // TearDown does not destroy the frame a second time.
        frame->Close(true);
        frame = nullptr;
        gui_testing::Pump();
    }

    std::string folder;
    std::unique_ptr<wxFileConfig> config;
    VkFrame* frame = nullptr;
};

} // namespace

// The stored 0.2.9 is already greater than 0.2.6, so the frame shows the tool straight from the
// configuration. The server offers 0.3.0 only to prove that it is not asked, although no LastCheck
// is stored.
TEST_F(FrameUpdateTest, AKnownNewerVersionShowsTheBlinkingToolWithoutAsking) {
    TestHttpServer server(200, "[Update]\nCurrentVersion=0.3.0\n");
    config->Write("Update/Site", wxString::FromUTF8(server.Site()));
    config->Write("Update/CurrentVersion", "0.2.9");
    frame = new VkFrame(config.get());
    EXPECT_FALSE(frame->GetUpdateThread().WasStarted());
    wxToolBarToolBase* tool = frame->GetNewVersionTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetId(), VkFrame::kNewVersionId);
    EXPECT_EQ(tool->GetShortHelp(), "New version is available !");
    EXPECT_EQ(tool->GetLongHelp(), "New version is available !");
    EXPECT_TRUE(tool->GetDisabledBitmap().IsOk());
    wxToolBar* tools = frame->GetToolBar();
    // The tool comes last in the toolbar, with a separator directly before it; positions count
    // from 0.
    EXPECT_EQ(tools->GetToolPos(VkFrame::kNewVersionId), static_cast<int>(tools->GetToolsCount()) - 1);
    EXPECT_TRUE(tools->GetToolByPos(tools->GetToolsCount() - 2)->IsSeparator());

    // Enabled at first, disabled after 0.8 s, enabled again 0.2 s later, and so on.
    EXPECT_TRUE(tools->GetToolEnabled(VkFrame::kNewVersionId));
    // PumpUntil dispatches events while it waits, which lets the blink timer fire. Off, on and off
    // again are awaited in turn, so a timer that fired only once would not pass.
    EXPECT_TRUE(PumpUntil([&] { return !frame->GetBlinkState(); }, 5000));
    EXPECT_FALSE(tools->GetToolEnabled(VkFrame::kNewVersionId));
    EXPECT_TRUE(PumpUntil([&] { return frame->GetBlinkState(); }, 5000));
    EXPECT_TRUE(tools->GetToolEnabled(VkFrame::kNewVersionId));
    EXPECT_TRUE(PumpUntil([&] { return !frame->GetBlinkState(); }, 10000));
    CloseFrame();
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FrameUpdateTest, AnAnnouncedNewerVersionAddsTheTool) {
    TestHttpServer server(200, "[Update]\nCurrentVersion=0.3.0\n");
    config->Write("Update/Site", wxString::FromUTF8(server.Site()));
    config->Write("Update/LastCheck", wxGetLocalTime() - 49 * 3600);
    frame = new VkFrame(config.get());
    EXPECT_TRUE(frame->GetUpdateThread().WasStarted());
    // No CurrentVersion is stored, so there is nothing to announce until the server's answer has
    // been handled.
    EXPECT_EQ(frame->GetNewVersionTool(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetNewVersionTool() != nullptr; }, 30000));
    EXPECT_EQ(config->Read("Update/CurrentVersion", ""), "0.3.0");
    CloseFrame();
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(FrameUpdateTest, TheSameVersionAddsNoTool) {
    TestHttpServer server(200, "[Update]\nCurrentVersion=0.2.6\n");
    config->Write("Update/Site", wxString::FromUTF8(server.Site()));
    frame = new VkFrame(config.get());
    // LastCheck appears once the answer has been applied. Only after that does the absence of the
    // tool say anything, and the extra pump lets events still queued run first.
    ASSERT_TRUE(PumpUntil([&] { return config->Exists("Update/LastCheck"); }, 30000));
    gui_testing::Pump();
    EXPECT_EQ(frame->GetNewVersionTool(), nullptr);
    EXPECT_EQ(config->Read("Update/CurrentVersion", ""), "0.2.6");
    CloseFrame();
}

TEST_F(FrameUpdateTest, ClosingAfterTheAnswerCameKeepsIt) {
    TestHttpServer server(200, "[Update]\nCurrentVersion=0.3.0\n");
    config->Write("Update/Site", wxString::FromUTF8(server.Site()));
    frame = new VkFrame(config.get());
    ASSERT_TRUE(frame->GetUpdateThread().WasStarted());
    // The answer is in but its event not handled yet (no event is dispatched while waiting):
    // the close stores it.
    const wxLongLong end = wxGetLocalTimeMillis() + 30000;
    // Sleeps instead of calling PumpUntil, which would dispatch the event and let the frame store
    // the answer before the close.
    while (frame->GetUpdateThread().IsRunning() && wxGetLocalTimeMillis() < end) {
        wxMilliSleep(20);
    }
    CloseFrame();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(config->Read("Update/CurrentVersion", ""), "0.3.0");
    EXPECT_GT(config->ReadLong("Update/LastCheck", 0), 0);
}

TEST_F(FrameUpdateTest, ClosingWhileTheSiteNeverAnswersCancelsTheCheck) {
    TestHttpServer server(0, "");
    config->Write("Update/Site", wxString::FromUTF8(server.Site()));
    frame = new VkFrame(config.get());
    ASSERT_TRUE(frame->GetUpdateThread().WasStarted());
    // Closed while the request waits on the site, and again while the check still sleeps
    // before it: either way the check is cancelled, not waited for.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }, 30000));
    // The request has reached the server, so the start-up delay is over and the close meets a
    // transfer in progress.
    wxLongLong start = wxGetLocalTimeMillis();
    CloseFrame();
    long waited = (wxGetLocalTimeMillis() - start).ToLong();
    std::printf("window close waited %ld ms for a site that never answers\n", waited);
    EXPECT_LT(waited, 2000) << "the request was waited for instead of cancelled";
    EXPECT_FALSE(config->Exists("Update/LastCheck"));

    // The cancelled check left no LastCheck, so a second frame over the same configuration is due
    // again. It is closed at once, within the one second of start-up delay; the limit of 900 ms
    // lies just below that second.
    frame = new VkFrame(config.get());
    ASSERT_TRUE(frame->GetUpdateThread().WasStarted());
    start = wxGetLocalTimeMillis();
    CloseFrame();
    waited = (wxGetLocalTimeMillis() - start).ToLong();
    std::printf("window close waited %ld ms during the check's start-up delay\n", waited);
    EXPECT_LT(waited, 900) << "the start-up delay was waited for";
    EXPECT_EQ(server.Requests().size(), 1u) << "a cancelled check makes no request";
}

namespace {

/// A free TCP port on 127.0.0.1 at the time of the call.
int FreePort() {
    // The port is left at 0 in the address, which makes bind pick a free one; getsockname then
    // reads back the number, in network byte order.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

/// The status of a GET of url with certificate verification off, or 0.
long StatusWithoutVerification(const std::string& url) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
    // Without a callback libcurl would print the body to the standard output. Returning the full
    // size reports the data as consumed; a different count would abort the transfer. The plus sign
    // turns the lambda into a plain function pointer, which the variadic curl_easy_setopt needs.
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    // Stays 0 when the transfer fails, so a server that is still starting is simply polled again.
    long status = 0;
    if (curl_easy_perform(easy) == CURLE_OK)
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    return status;
}

} // namespace

TEST_F(UpdateFixture, AnHttpsSiteWhoseCertificateCannotBeVerifiedGivesNoAnswer) {
    // A TLS server with a certificate of its own making, which answers every GET with 200.
    const std::string key = folder + "/key.pem";
    const std::string cert = folder + "/cert.pem";
    wxArrayString output;
    // Run synchronously, because the server started below needs both files. The option -nodes
    // leaves the key unencrypted, so no passphrase is asked for.
    ASSERT_EQ(
        wxExecute(wxString::FromUTF8("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                     "-keyout " +
                                     key + " -out " + cert),
                  output, output, wxEXEC_SYNC),
        0)
        << "needs openssl";
    const int port = FreePort();
    const std::string accept = "127.0.0.1:" + std::to_string(port);
    // The list ends with a null pointer, as wxExecute requires. Its entries point into accept,
    // cert and key, which outlive the call.
    const char* argv[] = {"openssl", "s_server",   "-quiet", "-www",      "-accept", accept.c_str(),
                          "-cert",   cert.c_str(), "-key",   key.c_str(), nullptr};
    wxProcess* tls = new wxProcess();
    tls->Redirect();
    const long pid = wxExecute(argv, wxEXEC_ASYNC, tls);
    ASSERT_GT(pid, 0);
    const std::string site = "https://127.0.0.1:" + std::to_string(port);
    // The control for this test: the server is up and gives status 200 when verification is off,
    // so the silence checked below comes from the certificate and not from a dead server.
    EXPECT_TRUE(PumpUntil([&] { return StatusWithoutVerification(site + "/") == 200; }, 20000))
        << "the server answers when its certificate is not checked";

    config->Write("Update/Site", wxString::FromUTF8(site));
    {
        VkUpdateThread thread(frame, config.get());
        ASSERT_TRUE(thread.StartIfDue());
        EXPECT_TRUE(PumpUntil([&] { return !thread.IsRunning(); }, 30000));
        thread.Finish();
    }
    // Gives an event that was queued late the chance to arrive before the count is compared with
    // 0.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(config->Exists("Update/LastCheck")) << "an unverified certificate is no answer";
    // The server runs until it is stopped, so the test ends it by its process id.
    wxProcess::Kill(pid, wxSIGKILL);
}
