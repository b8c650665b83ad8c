// The properties page and its line scanner.
#include "gui/VkPropertiesPage.h"

#include "gui/VkSimpleTextPage.h"

namespace {
// Tests four fixed characters rather than asking the locale, so no byte of a multi-byte UTF-8
// character is taken for a space.
bool IsSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
} // namespace

VkPropertiesPage::VkPropertiesPage(wxWindow* notebook, const wxString& location, VkFrame* frame)
    : VkTextPage(notebook, location, frame) {
    VkSetUpResourceEditor(*this);
    VkDefineResourceStyle(*this, kKeyStyle, wxNullColour);
    VkDefineResourceStyle(*this, kValueStyle, wxColour(42, 0, 255));
    VkDefineResourceStyle(*this, kCommentStyle, wxColour(63, 127, 95));
}

void VkPropertiesPage::SetPageText(const wxString& text) {
    SetText(text);
    // The ranges count UTF-8 bytes, as the control's positions do, not characters: in "é=x" the
    // value starts at 3, not 2.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* bytes = utf8.data();
    size_t length = utf8.length();
    size_t i = 0;
    while (i < length) {
        // Leading whitespace and empty lines; i is at the start of a line's content after it.
        while (i < length && IsSpace(bytes[i]))
            ++i;
        if (i >= length)
            break;
        size_t end = i;
        while (end < length && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (bytes[i] == '#') {
            VkStyleRange(*this, i, end - i, kCommentStyle);
        } else {
            // For "a=b=c" the scan stops at 1, so three bytes from 2 on get the value style. A
            // line without '=' keeps the default style.
            size_t equals = i;
            while (equals < end && bytes[equals] != '=')
                ++equals;
            if (equals < end)
                VkStyleRange(*this, equals + 1, end - equals - 1, kValueStyle);
        }
        // The line break is left for the next round's whitespace loop, which takes "\n" and "\r\n"
        // alike.
        i = end;
    }
}
