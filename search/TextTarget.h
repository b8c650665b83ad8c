// A render target that keeps the decompiled text and its line labels in memory.
#pragma once

#include "printer/RenderTarget.h"
#include "util/Array.h"

#include <wx/buffer.h>
#include <wx/string.h>

/// Receives what the source printer renders into a page, without a page: the same text,
/// byte for byte, and the source line of each text line, so that a match found here is
/// found at the same place once the page shows the class.
class TextTarget : public RenderTarget {
public:
    TextTarget() : labels(64) {}

    uint32_t GetLength() override { return uint32_t(text.GetDataLen()); }
    void AppendText(const char* utf8, uint32_t length) override;
    void SetStyle(uint32_t, uint32_t, int) override {}
    void LabelLine(uint16_t sourceLine, uint32_t position) override;
    void SetLineNumberMargin(const wxString&) override {}
    void Finish() override {}

    /// The whole text decoded.
    wxString GetText() const;
    /// The UTF-8 bytes rendered so far (GetLength of them).
    const char* GetBytes() const { return static_cast<const char*>(text.GetData()); }
    /// Source line labels by text line (0 for none); may be shorter than the line count.
    Array<uint16_t>& GetLabels() { return labels; }
    uint32_t GetLabelCount() const { return labelCount; }

private:
    wxMemoryBuffer text;          ///< UTF-8 bytes rendered so far
    Array<uint16_t> labels;       ///< Source line per text line, first labelCount valid
    uint32_t labelCount = 0;      ///< Lines labelled so far (the rest read as 0)
    uint32_t countedPosition = 0; ///< Text counted for line breaks so far
    uint32_t countedLines = 0;    ///< Line breaks before countedPosition
};
