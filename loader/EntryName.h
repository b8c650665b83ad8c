// The names under which entries of an input are written out: never outside the output's
// own root, never with characters a file system or a terminal takes for something else.
#pragma once

#include <wx/string.h>

/// Rules for entry names read from archives and directories, which may be hostile. Shared
/// by the archive loader, the directory loader, the archive export and the save dialogs,
/// so a name is treated the same way wherever it goes.
class EntryName {
public:
    /// True when name can be written as it stands: relative, not empty, no empty, "." or
    /// ".." component, no backslash, no drive prefix ("C:"), no control character.
    static bool IsSafe(const wxString& name);

    /// The name to read and write in place of name: leading '/' and "./" go (a name that is
    /// absolute only by its first character is taken relative to the archive's root, as
    /// archivers do). False when what remains is not safe (see IsSafe; a trailing '/' of a
    /// directory is allowed): the entry is then left out.
    static bool MakeSafe(const wxString& name, wxString& safe);

    /// name for a message: control characters, backslashes and U+FFFD written as escapes
    /// (\xNN, \\, \uFFFD), and cut to maxLength characters with "..." after.
    static wxString Escape(const wxString& name, size_t maxLength = 200);

    /// A name for a second entry that would be written as name: "a/B.java" becomes
    /// "a/B.2.java", then "a/B.3.java" (n is 2, 3, ...).
    static wxString Numbered(const wxString& name, unsigned n);
};
