// The export printer: alignment and rendering into a text stream at the end of a document.
#include "printer/JarSourcePrinter.h"

#include "printer/LineAlignment.h"
#include "printer/RenderTarget.h"
#include "printer/SourceRenderer.h"

#include <wx/strconv.h>

namespace {

/// Receives a rendering as plain text: styles, labels and the margin have no place in a file.
class TextStreamRenderTarget : public RenderTarget {
public:
    explicit TextStreamRenderTarget(wxTextOutputStream& text) : text(text) {}

    uint32_t GetLength() override { return length; }
    void AppendText(const char* utf8, uint32_t count) override {
        text.WriteString(wxString::FromUTF8(utf8, count));
        length += count;
    }
    void SetStyle(uint32_t, uint32_t, int) override {}
    void LabelLine(uint16_t, uint32_t) override {}
    void SetLineNumberMargin(const wxString&) override {}
    void Finish() override {}

private:
    wxTextOutputStream& text;
    uint32_t length = 0;
};

} // namespace

JarSourcePrinter::JarSourcePrinter(wxOutputStream& stream)
    : JarSourceBasePrinter(wxString()), stream(stream), text(stream, wxEOL_NATIVE, wxConvUTF8) {}

void JarSourcePrinter::Start() {}

bool JarSourcePrinter::End() {
    LineAlignment::Align(items);
    TextStreamRenderTarget target(text);
    SourceRenderer::Render(items, target, nullptr);
    text.Flush();
    ResetDocument();
    return stream.IsOk();
}
