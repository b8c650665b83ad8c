// What a rendered document is written into: the source page's editor, or a test recorder.
#pragma once

#include <wx/string.h>

#include <cstdint>

/// The receiving end of rendering, in editor positions (bytes of the UTF-8 text).
///
/// Rendering calls, per text block: AppendText, then LabelLine for its line marks, then
/// SetStyle for its style runs. Text that is never styled keeps the default style 0.
/// Hyperlinks do not pass through here: they go, with absolute starts, into the link list
/// the printer was given. At the end of a document: SetLineNumberMargin once, then Finish.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;

    /// Current length of the text in editor positions.
    virtual uint32_t GetLength() = 0;
    /// Appends length bytes of well-formed UTF-8 text.
    virtual void AppendText(const char* utf8, uint32_t length) = 0;
    /// Gives style (0 to 31) to length positions from start.
    virtual void SetStyle(uint32_t start, uint32_t length, int style) = 0;
    /// Labels the editor line that contains position with a source line number; a later
    /// label of the same editor line replaces an earlier one.
    virtual void LabelLine(uint16_t sourceLine, uint32_t position) = 0;
    /// The editor line that contains position also holds code of sourceLine, which its
    /// label does not show (the label is the first line of the code on it). Targets that
    /// find lines by their labels find this one for sourceLine too.
    virtual void AddLineEntry(uint16_t sourceLine, uint32_t position) {
        (void)sourceLine;
        (void)position;
    }
    /// The line-number margin: widestLabel is the label whose text width (in the line
    /// number style, plus 11 pixels) is the margin's width, such as "999" for a largest
    /// line of 120; empty when the document has no line numbers (margin width 0).
    virtual void SetLineNumberMargin(const wxString& widestLabel) = 0;
    /// The document is complete: make the text read-only, select the empty range at 0 and
    /// scroll the caret into view.
    virtual void Finish() = 0;
};
