// The entry point of the vorlek executable.
#include "app/VkApp.h"

wxIMPLEMENT_APP_NO_MAIN(VkApp);

int main(int argc, char** argv) {
    // --help and --version work on a terminal without a display.
    int status = 0;
    if (VkApp::RunWithoutDisplay(argc, argv, status))
        return status;
    int result = wxEntry(argc, argv);
    // A start-up that ends at once (help, a handed-over file, an error) says how it went.
    return VkApp::GetStartupStatus() >= 0 ? VkApp::GetStartupStatus() : result;
}
