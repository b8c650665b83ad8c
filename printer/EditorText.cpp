// Editor positions and the UTF-8 form of printed text.
#include "printer/EditorText.h"

namespace {

const uint32_t kReplacement = 0xFFFD;

// Decodes the code point at text[i] and advances i past it.
uint32_t NextCodePoint(const wxString& text, size_t& i, size_t length) {
    uint32_t c = static_cast<uint32_t>(static_cast<wchar_t>(text[i]));
    ++i;
    if (c >= 0xD800 && c <= 0xDBFF && i < length) {
        uint32_t low = static_cast<uint32_t>(static_cast<wchar_t>(text[i]));
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return kReplacement;
    return c;
}

uint32_t Utf8Length(uint32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

} // namespace

uint32_t EditorText::Length(const wxString& text) {
    size_t length = text.length();
    uint32_t result = 0;
    for (size_t i = 0; i < length;)
        result += Utf8Length(NextCodePoint(text, i, length));
    return result;
}

void EditorText::AppendUtf8(const wxString& text, List<char>& out) {
    size_t length = text.length();
    const wchar_t* characters = text.wc_str();
    for (size_t i = 0; i < length;) {
        // ASCII, most of any source text and all of its indentation, is its own encoding:
        // the rest of the text is copied as ASCII until a character that is not.
        if (static_cast<uint32_t>(characters[i]) < 0x80) {
            uint32_t start = out.GetCount();
            char* bytes = out.AddUninitialised(uint32_t(length - i));
            size_t k = i;
            for (; k < length && static_cast<uint32_t>(characters[k]) < 0x80; ++k)
                *bytes++ = static_cast<char>(characters[k]);
            out.Truncate(start + uint32_t(k - i));
            i = k;
            continue;
        }
        uint32_t c = NextCodePoint(text, i, length);
        if (c < 0x80) {
            out.Add(static_cast<char>(c));
        } else if (c < 0x800) {
            out.Add(static_cast<char>(0xC0 | (c >> 6)));
            out.Add(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.Add(static_cast<char>(0xE0 | (c >> 12)));
            out.Add(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.Add(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.Add(static_cast<char>(0xF0 | (c >> 18)));
            out.Add(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.Add(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.Add(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

void EditorText::AppendBytes(const char* bytes, uint32_t length, List<char>& out) { out.AddAll(bytes, length); }
