// Runs the application-shell suites inside one toolkit application, so windows, timers and
// sockets behave as they do in the program.
#include "app/VkAppClient.h"
#include "app/VkAppServer.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/socket.h>

#include <memory>
#include <string>

class ShellTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

wxIMPLEMENT_APP_NO_MAIN(ShellTestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        return 1;
    }
    // The suites start this executable again as a later instance would start: it hands a
    // path over and exits with 0 when the running side took it.
    if (argc == 5 && std::string(argv[1]) == shell_testing::kHandOverSwitch) {
        const wxString service = wxString::FromUTF8(argv[2]);
        const wxString topic = wxString::FromUTF8(argv[3]);
        const wxString path = wxString::FromUTF8(argv[4]);
        bool sent = false;
        if (topic == kVkAppTopic) {
            sent = VkAppClient::HandOver(service, path);
        } else {
            VkAppClient client;
            std::unique_ptr<wxConnectionBase> connection(
                client.MakeConnection("127.0.0.1", VkAppServer::GetServicePath(service), topic));
            sent = connection && connection->Execute(path);
        }
        wxEntryCleanup();
        return sent ? 0 : 1;
    }
    // Errors go to the test's output: a log box would wait for a click nobody makes.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxSocketBase::Initialize();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
