// The in-memory render target of the source-text search.
#include "search/TextTarget.h"

#include <algorithm>
#include <cstring>

// Collects rendered UTF-8 bytes in one growing buffer and keeps beside it a table with the source
// line of each text line. A label's byte position becomes a line index by counting the line breaks
// before it, resumed from the last counted position.
void TextTarget::AppendText(const char* utf8, uint32_t length) {
    text.AppendData(utf8, length);
}

void TextTarget::LabelLine(uint16_t sourceLine, uint32_t position) {
    const char* bytes = static_cast<const char*>(text.GetData());
    uint32_t end = std::min<uint32_t>(position, uint32_t(text.GetDataLen()));
    // Labels come in text order; counting on from the last one keeps rendering linear.
    if (end < countedPosition) {
        countedPosition = 0;
        countedLines = 0;
    }
    countedLines += uint32_t(std::count(bytes + countedPosition, bytes + end, '\n'));
    countedPosition = end;
    uint32_t line = countedLines;
    if (line >= labels.GetSize()) {
        uint32_t old = labels.GetSize();
        labels.SetSize(std::max(old * 2, line + 64));
        for (uint32_t i = old; i < labels.GetSize(); ++i)
            labels[i] = 0;
    }
    for (uint32_t i = labelCount; i < line; ++i)
        labels[i] = 0;
    labels[line] = sourceLine;
    labelCount = std::max(labelCount, line + 1);
}

wxString TextTarget::GetText() const {
    return wxString::FromUTF8(static_cast<const char*>(text.GetData()), text.GetDataLen());
}
