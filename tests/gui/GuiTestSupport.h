// Shared helpers of the GUI suites: a running toolkit, captured dialogs, event pumping.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace gui_testing {

/// One message box that would have been shown.
struct ShownMessage {
    std::string message;
    std::string caption;
    long style;
};

/// Records message boxes instead of showing them while it exists; the single-choice dialog
/// answers choiceAnswer and records its message and choices.
class DialogCapture {
public:
    DialogCapture();
    ~DialogCapture();

    std::vector<ShownMessage> messages;
    std::vector<std::string> choiceMessages;
    std::vector<std::vector<std::string>> choiceLists;
    int choiceAnswer = 0;
    wxString fileToOpen; ///< What the Open dialog returns
};

/// Lets the toolkit deliver pending events and idle processing, including deferred deletes.
void Pump();

/// Writes bytes to a new file.
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace gui_testing
