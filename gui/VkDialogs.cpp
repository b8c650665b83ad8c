// Modal dialogs behind replaceable handlers.
#include "gui/VkDialogs.h"

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {
// Each dialog function first looks at its handler pointer here and, when one is set, returns that
// handler's answer unchanged; otherwise it runs the wxWidgets dialog and blocks until it closes.
// The pointers are shared by the whole process and start null, so real dialogs are the default.
VkMessageBoxHandler messageBoxHandler = nullptr;
VkSingleChoiceHandler singleChoiceHandler = nullptr;
VkFileOpenHandler fileOpenHandler = nullptr;
} // namespace

int VkMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
    if (messageBoxHandler != nullptr)
        return messageBoxHandler(message, caption, style, parent);
    return wxMessageBox(message, caption, style, parent);
}

int VkSingleChoice(const wxString& message, const wxString& caption, const wxArrayString& choices,
                   wxWindow* parent) {
    if (singleChoiceHandler != nullptr)
        return singleChoiceHandler(message, caption, choices, parent);
    wxSingleChoiceDialog dialog(parent, message, caption, choices);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    // The selection is a zero-based index into choices, so it cannot be confused with the -1 for
    // cancelling.
    return dialog.GetSelection();
}

wxString VkFileOpenDialog(const wxString& title, const wxString& filter, wxWindow* parent) {
    if (fileOpenHandler != nullptr)
        return fileOpenHandler(title, filter, parent);
    wxFileDialog dialog(parent, title, wxEmptyString, wxEmptyString, filter, wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK)
        return wxEmptyString;
    return dialog.GetPath();
}

void VkSetMessageBoxHandler(VkMessageBoxHandler handler) {
    messageBoxHandler = handler;
}
void VkSetSingleChoiceHandler(VkSingleChoiceHandler handler) {
    singleChoiceHandler = handler;
}
void VkSetFileOpenHandler(VkFileOpenHandler handler) {
    fileOpenHandler = handler;
}

void VkShowError(const wxString& message, wxWindow* parent) {
    // Going through VkMessageBox rather than wxMessageBox lets an installed handler receive errors
    // as well.
    VkMessageBox(message, "Error", wxOK | wxICON_ERROR, parent);
}
