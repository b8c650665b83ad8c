// The XML page and its scanner.
#include "gui/VkXmlPage.h"

#include "gui/VkSimpleTextPage.h"

#include <cstring>

namespace {
// Colours XML in one forward pass over the UTF-8 bytes of the page's text. SetPageText looks for
// each '<' and picks the kind of markup from the bytes after it. Comments, CDATA sections and
// declarations are handled on the spot, while tags and processing instructions with attributes go
// on to ScanAttributes, which returns the offset where the pass resumes.
bool IsSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Testing i <= length first keeps length - i from wrapping round, so an offset at or past the end
// just gives false.
bool At(const char* bytes, size_t length, size_t i, const char* text) {
    size_t n = std::strlen(text);
    return i <= length && length - i >= n && std::memcmp(bytes + i, text, n) == 0;
}

/// Position of the next text at or after from, or length when there is none.
size_t Find(const char* bytes, size_t length, size_t from, const char* text) {
    for (size_t i = from; i < length; ++i)
        if (At(bytes, length, i, text))
            return i;
    return length;
}
} // namespace

VkXmlPage::VkXmlPage(wxWindow* notebook, const wxString& location, VkFrame* frame)
    : VkTextPage(notebook, location, frame) {
    VkSetUpResourceEditor(*this);
    VkDefineResourceStyle(*this, kTextStyle, wxNullColour);
    VkDefineResourceStyle(*this, kProcessingStyle, wxColour(63, 127, 127));
    VkDefineResourceStyle(*this, kTagStyle, wxColour(127, 0, 85));
    VkDefineResourceStyle(*this, kAttributeNameStyle, wxColour(127, 0, 127));
    VkDefineResourceStyle(*this, kAttributeValueStyle, wxColour(42, 0, 255));
    VkDefineResourceStyle(*this, kCdataStyle, wxColour(63, 95, 191));
    VkDefineResourceStyle(*this, kCommentStyle, wxColour(63, 127, 95));
}

// Each round takes one name and value. For <a b="c"> it starts at offset 2, styles b at 3 and the
// quoted value from 5 to 7, then meets '>' at 8 and returns 9.
size_t VkXmlPage::ScanAttributes(const char* bytes, size_t length, size_t i, bool processing) {
    int closeStyle = processing ? kProcessingStyle : kTagStyle;
    while (i < length) {
        while (i < length && IsSpace(bytes[i]))
            ++i;
        if (processing && At(bytes, length, i, "?>")) {
            VkStyleRange(*this, i, 2, closeStyle);
            return i + 2;
        }
        if (!processing && At(bytes, length, i, ">")) {
            VkStyleRange(*this, i, 1, closeStyle);
            return i + 1;
        }
        if (!processing && At(bytes, length, i, "/>")) {
            VkStyleRange(*this, i, 2, closeStyle);
            return i + 2;
        }
        if (i >= length)
            break;
        size_t equals = i;
        while (equals < length && bytes[equals] != '=' && bytes[equals] != '>')
            ++equals;
        // A word without '=' stops at '>' or at the end of the text; it stays unstyled, and
        // SetPageText steps over the '>' as plain text.
        if (equals >= length || bytes[equals] != '=')
            return equals;
        VkStyleRange(*this, i, equals - i, kAttributeNameStyle);
        // The byte after '=' is taken as the delimiter, so single and double quotes both work and
        // each may contain the other.
        size_t quote = equals + 1;
        if (quote >= length)
            return length;
        size_t close = quote + 1;
        while (close < length && bytes[close] != bytes[quote])
            ++close;
        // The search ran to the end of the text, so resuming at the quote lets later tags still be
        // styled.
        if (close >= length)
            return quote;
        VkStyleRange(*this, quote, close + 1 - quote, kAttributeValueStyle);
        i = close + 1;
    }
    return length;
}

void VkXmlPage::SetPageText(const wxString& text) {
    SetText(text);
    // Offsets count bytes, not characters, and the buffer must stay in scope while bytes points
    // into it.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* bytes = utf8.data();
    size_t length = utf8.length();
    size_t i = 0;
    while (i < length) {
        if (bytes[i] != '<') {
            ++i;
            continue;
        }
        // The longer openings are tested first, because comments and CDATA sections also begin
        // with "<!".
        if (At(bytes, length, i, "<!--")) {
            size_t end = Find(bytes, length, i + 4, "-->");
            if (end >= length)
                return; // an unclosed comment leaves the rest unstyled
            VkStyleRange(*this, i, end + 3 - i, kCommentStyle);
            i = end + 3;
        } else if (At(bytes, length, i, "<![CDATA[")) {
            // Only the delimiters are coloured; jumping past the closing one keeps markup inside
            // the section from being styled as tags.
            VkStyleRange(*this, i, 9, kCdataStyle);
            size_t end = Find(bytes, length, i + 9, "]]>");
            if (end >= length)
                return;
            VkStyleRange(*this, end, 3, kCdataStyle);
            i = end + 3;
        } else if (At(bytes, length, i, "<!")) {
            size_t end = Find(bytes, length, i + 2, ">");
            if (end >= length)
                return;
            VkStyleRange(*this, i, end + 1 - i, kCommentStyle);
            i = end + 1;
        } else if (At(bytes, length, i, "<?")) {
            size_t name = i + 2;
            while (name < length && bytes[name] != '\t' && bytes[name] != ' ' &&
                   !At(bytes, length, name, "?>"))
                ++name;
            if (At(bytes, length, name, "?>")) {
                VkStyleRange(*this, i, name + 2 - i, kProcessingStyle);
                i = name + 2;
            } else {
                VkStyleRange(*this, i, name - i, kProcessingStyle);
                i = ScanAttributes(bytes, length, name, true);
            }
        } else {
            size_t name = i + 1;
            while (name < length && bytes[name] != '\t' && bytes[name] != ' ' && bytes[name] != '>')
                ++name;
            // A tag without blanks, such as </a>, is coloured whole, slash included.
            if (name < length && bytes[name] == '>') {
                VkStyleRange(*this, i, name + 1 - i, kTagStyle);
                i = name + 1;
            } else {
                VkStyleRange(*this, i, name - i, kTagStyle);
                i = ScanAttributes(bytes, length, name, false);
            }
        }
    }
}
