// What the search dialog looks for: a plain text or a regular expression, and how it matches.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>

class wxRegEx;

/// One compiled search text. Not shared between threads: each worker makes its own copy
/// with Clone, since a compiled regular expression keeps match state.
class SearchPattern {
public:
    /// A regular expression that does not compile leaves the pattern invalid (GetError).
    SearchPattern(const wxString& text, bool caseSensitive, bool wholeWord, bool regularExpression);
    ~SearchPattern();
    SearchPattern(const SearchPattern&) = delete;
    SearchPattern& operator=(const SearchPattern&) = delete;

    /// A fresh pattern with the same text and options.
    SearchPattern* Clone() const;

    bool IsValid() const { return error.empty(); }
    /// Why the pattern cannot be used ("Empty search text.", "Invalid regular expression."); empty when
    /// valid.
    const wxString& GetError() const { return error; }

    /// Finds the first match in text at or after from; false when there is none. start and
    /// length are in characters of text. An empty match of a regular expression never counts.
    bool Find(const wxString& text, size_t from, size_t& start, size_t& length) const;
    /// True when text holds a match.
    bool Matches(const wxString& text) const {
        size_t start, length;
        return Find(text, 0, start, length);
    }

    const wxString& GetText() const { return text; }

private:
    bool FindPlain(const wxString& subject, size_t from, size_t& start, size_t& length) const;
    bool IsWordBoundary(const wxString& subject, size_t start, size_t length) const;

    wxString text;
    wxString foldedText; ///< text lowered when the search ignores case
    bool caseSensitive;
    bool wholeWord;
    bool regularExpression;
    wxString error;
    std::unique_ptr<wxRegEx> regex; ///< Set for a valid regular expression
};
