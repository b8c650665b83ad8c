// The export printer: alignment and rendering into a text stream at the end of a document.
#include "printer/JarSourcePrinter.h"

#include "printer/LineAlignment.h"
#include "printer/RenderTarget.h"
#include "printer/SourceRenderer.h"

#include "util/List.h"

#include <wx/strconv.h>

#include <algorithm>
#include <cstring>

namespace {

/// Receives a rendering as plain text: styles, labels and the margin have no place in a file.
class TextStreamRenderTarget : public RenderTarget {
public:
    TextStreamRenderTarget(wxTextOutputStream& text, wxOutputStream& stream, bool listLabels)
        : text(text), stream(stream), listLabels(listLabels), lineStarts(256), lineLabels(256), entries(16) {
        lineStarts.Add(0);
    }

    uint32_t GetLength() override { return length; }
    void AppendText(const char* utf8, uint32_t count) override {
        // ASCII text with Unix line ends is its own UTF-8 encoding: written as it is, without
        // the two conversions of the text stream (the indentation of a deep nest is most of it).
        if (text.GetMode() == wxEOL_UNIX && IsAscii(utf8, count))
            stream.Write(utf8, count);
        else
            text.WriteString(wxString::FromUTF8(utf8, count));
        if (listLabels)
            for (const char* at = utf8; (at = static_cast<const char*>(std::memchr(at, '\n', size_t(utf8 + count - at)))) != nullptr; ++at)
                lineStarts.Add(length + uint32_t(at - utf8) + 1);
        length += count;
    }
    void SetStyle(uint32_t, uint32_t, int) override {}
    void LabelLine(uint16_t sourceLine, uint32_t position) override { Record(sourceLine, position, true); }
    void AddLineEntry(uint16_t sourceLine, uint32_t position) override {
        Record(sourceLine, position, false);
    }

    void SetLineNumberMargin(const wxString&) override {}
    void Finish() override {}

    /// The listing of SetLabelListing, nothing when there are no labels.
    void WriteLabels() {
        wxString listing;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.line < b.line; });
        uint32_t next = 0;
        for (uint32_t line = 0; line < lineLabels.GetCount(); ++line) {
            if (lineLabels[line] == 0)
                continue;
            listing += wxString::Format(wxS(" %u=%u"), unsigned(line + 1), unsigned(lineLabels[line]));
            while (next < entries.GetCount() && entries[next].line < line)
                ++next;
            for (; next < entries.GetCount() && entries[next].line == line; ++next)
                listing += wxString::Format(wxS(",%u"), unsigned(entries[next].sourceLine));
        }
        if (!listing.empty())
            text.WriteString((length > 0 ? wxS("\n// line labels:") : wxS("// line labels:")) + listing +
                             wxS("\n"));
    }

private:
    static bool IsAscii(const char* bytes, uint32_t count) {
        uint32_t i = 0;
        for (; count - i >= 8; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ull) != 0)
                return false;
        }
        for (; i < count; ++i)
            if (static_cast<unsigned char>(bytes[i]) >= 0x80)
                return false;
        return true;
    }

    struct Entry {
        uint32_t line;
        uint16_t sourceLine;
    };

    uint32_t LineOf(uint32_t position) const {
        return uint32_t(std::upper_bound(lineStarts.begin(), lineStarts.end(), position) -
                        lineStarts.begin()) -
               1;
    }
    void Record(uint16_t sourceLine, uint32_t position, bool label) {
        if (!listLabels || sourceLine == 0)
            return;
        uint32_t line = LineOf(position);
        if (!label) {
            entries.Add(Entry{line, sourceLine});
            return;
        }
        while (lineLabels.GetCount() <= line)
            lineLabels.Add(0);
        lineLabels[line] = sourceLine; // a later label of a line replaces the earlier one, as on the page
    }

    wxTextOutputStream& text;
    wxOutputStream& stream; ///< The stream under text
    bool listLabels;
    uint32_t length = 0;
    List<uint32_t> lineStarts; ///< Start of every line written
    List<uint16_t> lineLabels; ///< Label of every line, 0 for none
    List<Entry> entries;       ///< Other source lines of labelled lines' code
};

} // namespace

JarSourcePrinter::JarSourcePrinter(wxOutputStream& stream)
    : JarSourceBasePrinter(wxString()), stream(stream), text(stream, wxEOL_NATIVE, wxConvUTF8) {}

void JarSourcePrinter::Start() {}

bool JarSourcePrinter::End() {
    LineAlignment::Align(items);
    TextStreamRenderTarget target(text, stream, labelListing);
    SourceRenderer::Render(items, target, nullptr, linePlacement);
    if (labelListing)
        target.WriteLabels();
    text.Flush();
    ResetDocument();
    return stream.IsOk();
}
