// Shared helpers of the GUI suites.
#include "gui/GuiTestSupport.h"

#include "gui/VkDialogs.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <fstream>
#include <stdexcept>

namespace gui_testing {

namespace {
// Stands in for the message, choice and file dialogs, and supplies event pumping and file writing
// to the tests. The handlers are plain functions without a context argument, so they reach the
// current DialogCapture through this pointer, which is set only while one exists. Captures must
// not overlap, because the destructor of either clears the handlers for both.
DialogCapture* active = nullptr;

int CaptureMessage(const wxString& message, const wxString& caption, long style, wxWindow*) {
    active->messages.push_back({std::string(message.utf8_str()), std::string(caption.utf8_str()), style});
    // Every box is answered with OK, whatever buttons its style asks for.
    return wxOK;
}

int CaptureChoice(const wxString& message, const wxString&, const wxArrayString& choices, wxWindow*) {
    active->choiceMessages.push_back(std::string(message.utf8_str()));
    std::vector<std::string> list;
    for (const wxString& choice : choices)
        list.push_back(std::string(choice.utf8_str()));
    active->choiceLists.push_back(list);
    return active->choiceAnswer;
}

wxString CaptureFileOpen(const wxString&, const wxString&, wxWindow*) {
    return active->fileToOpen;
}
} // namespace

DialogCapture::DialogCapture() {
    active = this;
    VkSetMessageBoxHandler(CaptureMessage);
    VkSetSingleChoiceHandler(CaptureChoice);
    VkSetFileOpenHandler(CaptureFileOpen);
}

DialogCapture::~DialogCapture() {
    VkSetMessageBoxHandler(nullptr);
    VkSetSingleChoiceHandler(nullptr);
    VkSetFileOpenHandler(nullptr);
    active = nullptr;
}

void Pump() {
    // Handling an event or idle work can queue more, which a later round picks up.
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop != nullptr) {
            while (loop->Pending())
                loop->Dispatch();
        }
        wxTheApp->ProcessIdle();
    }
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends and zero bytes as given; an existing file is replaced.
    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out << bytes;
}

} // namespace gui_testing
