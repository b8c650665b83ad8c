// Runs the GUI suites inside one application object of the real toolkit.
#include "app/VkApp.h"
#include "gui/VkJavaSourcePage.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

/// The application without its start-up: each test drives start-up itself.
class VkTestApp : public VkApp {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

wxIMPLEMENT_APP_NO_MAIN(VkTestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    wxTheApp->SetExitOnFrameDelete(false);
    // Errors of the code under test are checked through the dialogs they show, not a log window.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // Class pages are ready when the call that opens them returns, as the suites expect;
    // the tests of the placeholder set their own delay.
    VkJavaSourcePage::SetPlaceholderDelay(600000);
    // An active event loop lets the tests dispatch the toolkit's events.
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
