// The page of a plain text entry, and the editor set-up shared by the resource pages.
#pragma once

#include "gui/VkTextPage.h"

/// Gives a resource page its editor settings: no lexer, no symbol margin, the fixed-pitch
/// font at 9 points for every style.
void VkSetUpResourceEditor(wxStyledTextCtrl& editor);

/// Defines style on white and its find-panel twin style + 16 on yellow, in foreground (the
/// editor's default text colour when foreground is not valid).
void VkDefineResourceStyle(wxStyledTextCtrl& editor, int style, const wxColour& foreground,
                           bool link = false);

/// Styles a byte range of the editor's UTF-8 text, clamped to the text.
void VkStyleRange(wxStyledTextCtrl& editor, size_t start, size_t length, int style);

/// A ".txt" entry: black text, no styling.
class VkSimpleTextPage : public VkTextPage {
public:
    VkSimpleTextPage(wxWindow* notebook, const wxString& location, VkFrame* frame);
};
