// The entry point of the vorlek executable.
#include "app/VkApp.h"

wxIMPLEMENT_APP(VkApp);
