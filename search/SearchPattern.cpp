// Matching of plain texts and regular expressions for the searches.
#include "search/SearchPattern.h"

#include <wx/log.h>
#include <wx/regex.h>

namespace {

// The dollar sign counts as part of a word, so a whole-word search for "Foo" does not match inside
// "Foo$Bar".
bool IsWordChar(wxUniChar c) {
    return wxIsalnum(c) || c == wxS('_') || c == wxS('$');
}

} // namespace

SearchPattern::SearchPattern(const wxString& text, bool caseSensitive, bool wholeWord, bool regularExpression)
    : text(text), caseSensitive(caseSensitive), wholeWord(wholeWord), regularExpression(regularExpression) {
    if (text.empty()) {
        error = wxS("Empty search text.");
        return;
    }
    if (regularExpression) {
        int flags = wxRE_ADVANCED | (caseSensitive ? 0 : wxRE_ICASE);
        // Keeps wxWidgets from reporting the compile error itself; callers get it through
        // GetError.
        wxLogNull quiet;
        regex.reset(new wxRegEx());
        if (!regex->Compile(text, flags)) {
            regex.reset();
            error = wxS("Invalid regular expression.");
        }
        return;
    }
    foldedText = caseSensitive ? text : text.Lower();
}

SearchPattern::~SearchPattern() = default;

SearchPattern* SearchPattern::Clone() const {
    // Compiles the expression again from the text, so the copy has no matcher in common with this
    // one.
    return new SearchPattern(text, caseSensitive, wholeWord, regularExpression);
}

bool SearchPattern::IsWordBoundary(const wxString& subject, size_t start, size_t length) const {
    if (start > 0 && IsWordChar(subject[start - 1]))
        return false;
    size_t end = start + length;
    return end >= subject.length() || !IsWordChar(subject[end]);
}

bool SearchPattern::FindPlain(const wxString& subject, size_t from, size_t& start, size_t& length) const {
    // Lowering goes character by character, so a position found in the folded text is also valid
    // in subject, where the word boundaries are tested.
    wxString folded = caseSensitive ? wxString() : subject.Lower();
    const wxString& haystack = caseSensitive ? subject : folded;
    size_t position = from;
    while (position <= haystack.length()) {
        size_t found = haystack.find(foldedText, position);
        if (found == wxString::npos)
            return false;
        if (!wholeWord || IsWordBoundary(subject, found, foldedText.length())) {
            start = found;
            length = foldedText.length();
            return true;
        }
        // Advances by one, not by the match length, since a rejected match may overlap a good one:
        // for whole word "a a" in "ba a a", the match at 1 follows a "b" and is rejected, and the
        // one at 3 is accepted.
        position = found + 1;
    }
    return false;
}

bool SearchPattern::Find(const wxString& subject, size_t from, size_t& start, size_t& length) const {
    if (!IsValid() || from > subject.length())
        return false;
    if (!regularExpression)
        return FindPlain(subject, from, start, length);
    // A text the matcher cannot take (it logs an error for some) is one without a match.
    wxLogNull quiet;
    size_t position = from;
    // Stops before the end of the text, where just an empty match would be possible.
    while (position < subject.length()) {
        wxString rest = subject.Mid(position);
        // The rest of the text is matched as a string of its own; without this flag "^" would
        // match at each new starting position.
        int flags = position > 0 ? wxRE_NOTBOL : 0;
        if (!regex->Matches(rest, flags))
            return false;
        size_t matchStart, matchLength;
        if (!regex->GetMatch(&matchStart, &matchLength, 0))
            return false;
        if (matchLength > 0 && (!wholeWord || IsWordBoundary(subject, position + matchStart, matchLength))) {
            start = position + matchStart;
            length = matchLength;
            return true;
        }
        // Moves on even after an empty match: "b*" in "ab" first matches nothing at 0, then "b" at
        // 1.
        position += matchStart + 1;
    }
    return false;
}
