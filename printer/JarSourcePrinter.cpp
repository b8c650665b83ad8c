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
    TextStreamRenderTarget(wxTextOutputStream& text, wxOutputStream& stream) : text(text), stream(stream) {}

    uint32_t GetLength() override { return length; }
    void AppendText(const char* utf8, uint32_t count) override {
        // ASCII text with Unix line ends is its own UTF-8 encoding: written as it is, without
        // the two conversions of the text stream (the indentation of a deep nest is most of it).
        if (text.GetMode() == wxEOL_UNIX && IsAscii(utf8, count))
            stream.Write(utf8, count);
        else
            text.WriteString(wxString::FromUTF8(utf8, count));
        length += count;
    }
    void SetStyle(uint32_t, uint32_t, int) override {}
    void LabelLine(uint16_t, uint32_t) override {}
    void SetLineNumberMargin(const wxString&) override {}
    void Finish() override {}

private:
    static bool IsAscii(const char* bytes, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (static_cast<unsigned char>(bytes[i]) >= 0x80)
                return false;
        return true;
    }

    wxTextOutputStream& text;
    wxOutputStream& stream; ///< The stream under text
    uint32_t length = 0;
};

} // namespace

JarSourcePrinter::JarSourcePrinter(wxOutputStream& stream)
    : JarSourceBasePrinter(wxString()), stream(stream), text(stream, wxEOL_NATIVE, wxConvUTF8) {}

void JarSourcePrinter::Start() {}

bool JarSourcePrinter::End() {
    LineAlignment::Align(items);
    TextStreamRenderTarget target(text, stream);
    SourceRenderer::Render(items, target, nullptr);
    text.Flush();
    ResetDocument();
    return stream.IsOk();
}
