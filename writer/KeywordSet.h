// The words a member name may not be in Java source without a rename.
#pragma once

#include <wx/string.h>

/// The process-wide keyword set: filled once, read-only afterwards, so several threads may
/// consult it. Only the words the writers rename are in it, not every Java keyword.
class KeywordSet {
public:
    /// True when word is one of the set's 46 words.
    static bool Contains(const wxString& word);
};
