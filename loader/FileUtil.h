// Checks of the files a user asks to open, and the root and entry of a lone class file.
#pragma once

#include <wx/string.h>

/// Input file checks. A failed check logs a warning naming the reason and returns false.
class FileUtil {
public:
    enum FileKind { kUnknown = 0, kClassFile = 1, kArchive = 2, kLogFile = 3 };

    /// An absolute path with "." and ".." components collapsed; relative paths are taken
    /// from the current directory. An empty path stays empty.
    static wxString NormalizePath(const wxString& path);

    /// The kind the path's suffix (compared in lower case) gives.
    static FileKind GetFileKind(const wxString& path);

    /// Checks the file as its kind asks; an unknown kind fails without a warning.
    static bool CheckFile(const wxString& path);

    static bool CheckClassFile(const wxString& path);
    static bool CheckJarFile(const wxString& path);
    static bool CheckLogFile(const wxString& path);

    /// Derives, from the class name recorded in the class file at path, the root directory
    /// (ending with the platform separator) from which a directory loader finds the file
    /// under entry (the internal name followed by ".class"). Throws DeserializationException,
    /// OutOfBoundException or IOException for a damaged file, LoaderException for one that
    /// cannot be opened.
    static void GetClassFileRootAndEntry(const wxString& path, wxString& root, wxString& entry);
};
