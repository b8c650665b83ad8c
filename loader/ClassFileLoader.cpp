// A class file opened by its path, whatever class it declares.
#include "loader/ClassFileLoader.h"

#include "util/Exception.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <memory>

wxInputStream* ClassFileLoader::Load(const wxString& path) {
    if (path != entryPath)
        return DirectoryLoader::Load(path);
    wxLogNull quiet;
    std::unique_ptr<wxFFileInputStream> stream(new wxFFileInputStream(filePath));
    if (!stream->IsOk())
        throw new LoaderException(wxString::Format(wxS("'%s' not found."), filePath));
    return stream.release();
}
