// Layout items: text blocks and the optional braces' pairing.
#include "printer/JavaSourceBufferBase.h"

JavaSourceBufferBlock::JavaSourceBufferBlock(uint16_t line, const wxString& indentation)
    : JavaSourceBufferBase(TextBlock, line), styles(10), links(10), marks(10), indentation(indentation),
      lastLine(line) {
    text.reserve(256);
}

bool JavaSourceBufferStartSingleStatementCurlyBracket::Need() {
    if (needed)
        return false;
    needed = true;
    return partner != nullptr ? partner->Need() : false;
}

bool JavaSourceBufferEndSingleStatementCurlyBracket::Need() {
    if (needed)
        return false;
    needed = true;
    bool partnerAdded = partner != nullptr ? partner->Need() : false;
    if (lineBreaks == 1) {
        lineBreaks = 2;
        return true;
    }
    return partnerAdded;
}
