// A class file opened by its path, whatever class it declares.
#pragma once

#include "loader/DirectoryLoader.h"

/// The loader of one class file named by the user: the entry of the class the file declares
/// reads that file, even when its name or folder does not match the class (a renamed or
/// downloaded class file); every other entry, such as its member classes, is looked up in
/// the directory loader of root (by path, then by simple name beside the file).
class ClassFileLoader : public DirectoryLoader {
public:
    ClassFileLoader(const wxString& root, const wxString& filePath, const wxString& entryPath)
        : DirectoryLoader(root), filePath(filePath), entryPath(entryPath) {}

    wxInputStream* Load(const wxString& path) override;
    bool CanLoad(const wxString& path) override { return path == entryPath || DirectoryLoader::CanLoad(path); }

private:
    wxString filePath;  ///< The file given
    wxString entryPath; ///< The entry of the class it declares
};
