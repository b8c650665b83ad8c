// The modal dialogs the program shows, routed through replaceable handlers so that tests
// can observe them without a blocking dialog.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxWindow;

/// Shows a message box (wxMessageBox semantics) and returns the button pressed.
int VkMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent);

/// Shows the single-choice dialog; returns the index chosen or -1 when cancelled.
int VkSingleChoice(const wxString& message, const wxString& caption, const wxArrayString& choices,
                   wxWindow* parent);

/// Shows the file-open dialog; returns the chosen path or the empty text when cancelled.
wxString VkFileOpenDialog(const wxString& title, const wxString& filter, wxWindow* parent);

/// Replacement handlers; a null handler restores the real dialog.
typedef int (*VkMessageBoxHandler)(const wxString& message, const wxString& caption, long style,
                                   wxWindow* parent);
typedef int (*VkSingleChoiceHandler)(const wxString& message, const wxString& caption,
                                     const wxArrayString& choices, wxWindow* parent);
typedef wxString (*VkFileOpenHandler)(const wxString& title, const wxString& filter, wxWindow* parent);

void VkSetMessageBoxHandler(VkMessageBoxHandler handler);
void VkSetSingleChoiceHandler(VkSingleChoiceHandler handler);
void VkSetFileOpenHandler(VkFileOpenHandler handler);

/// The error box used throughout: the error icon, titled "Error".
void VkShowError(const wxString& message, wxWindow* parent);
