// Layout items: text blocks and the optional braces' pairing.
#include "printer/JavaSourceBufferBase.h"

JavaSourceBufferBlock::JavaSourceBufferBlock(uint16_t line, const wxString& indentation)
    : JavaSourceBufferBase(TextBlock, line), indentation(indentation), lastLine(line) {
    // The lists take their first 10 entries on their first use and most blocks hold a
    // statement or two, so neither the lists nor the text are allocated ahead: a document
    // of 100,000 lines would otherwise spend tens of megabytes on empty capacity.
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
