// Class files and resources read from a directory tree.
#include "loader/DirectoryLoader.h"

#include "util/DepthLimits.h"
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

DirectoryLoader::DirectoryLoader(const wxString& directory) : BaseLoader(directory) {
    wxFileName name = wxFileName::DirName(directory);
    name.MakeAbsolute();
    location = name.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

int DirectoryLoader::GetCandidates(const wxString& entryPath, wxString& first, wxString& second) const {
    const wxString separator = wxFileName::GetPathSeparator();
    wxString converted = entryPath;
    converted.Replace(wxS("/"), separator);
    first = location + converted;
    size_t last = converted.find_last_of(separator);
    wxString simpleName = last == wxString::npos ? wxString() : converted.substr(last + 1);
    // An unsafe path ("../x.class" from a hostile class file) must not open anything
    // outside the location; its simple name still may name a file inside it.
    bool firstSafe = IsSafeEntryPath(entryPath);
    bool secondSafe = !simpleName.empty() && IsSafeEntryPath(simpleName);
    if (!firstSafe) {
        if (!secondSafe)
            return 0;
        first = location + simpleName;
        return 1;
    }
    if (!secondSafe)
        return 1;
    second = location + simpleName;
    return 2;
}

bool DirectoryLoader::CanLoad(const wxString& entryPath) {
    StringToValueMap<bool>::Entry* entry = paths.GetEntry(entryPath);
    if (entry != nullptr)
        return entry->GetValue();
    wxString first, second;
    int count = GetCandidates(entryPath, first, second);
    bool found =
        (count >= 1 && wxFileName::FileExists(first)) || (count == 2 && wxFileName::FileExists(second));
    paths.Put(entryPath, found);
    return found;
}

wxInputStream* DirectoryLoader::Load(const wxString& entryPath) {
    wxString first, second;
    int count = GetCandidates(entryPath, first, second);
    wxString tried = count == 0 ? location + entryPath : first;
    for (int i = 0; i < count; ++i) {
        tried = i == 0 ? first : second;
        if (!wxFileName::FileExists(tried))
            continue;
        wxFFileInputStream* stream = new wxFFileInputStream(tried);
        if (stream->IsOk())
            return stream;
        delete stream;
        break;
    }
    throw new LoaderException(wxString::Format(wxS("'%s' not found."), tried));
}

void DirectoryLoader::Scan(const wxString& directory, const wxString& entryPrefix, int depth) {
    if (depth > kMaxScanDepth)
        return;
    wxDir dir(directory);
    if (!dir.IsOpened())
        return;
    const wxString separator = wxFileName::GetPathSeparator();
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        wxString child = directory + name;
        // Following a link into a directory could visit the same tree again and again.
        if (wxFileName::Exists(child, wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW) ||
            !IsSafeEntryPath(entryPrefix + name))
            continue;
        Scan(child + separator, entryPrefix + name + wxS("/"), depth + 1);
    }
    // Names that could not be written back safely (a backslash, a control character) are
    // left out, as the archive loader leaves them out.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name))
        if (name.EndsWith(wxS(".class")) && IsSafeEntryPath(entryPrefix + name))
            paths.Put(entryPrefix + name, true);
}

void DirectoryLoader::CollectNestedClassNames(wxArrayString& classNames) {
    if (!scanned) {
        wxLogNull quiet;
        Scan(location, wxString(), 0);
        scanned = true;
    }
    paths.ForEach([&](StringToValueMap<bool>::Entry& entry) {
        if (!entry.GetValue())
            return;
        wxString outer = NestedClassOuter(entry.GetKey());
        if (!outer.empty() && paths.Get(outer))
            classNames.Add(entry.GetKey());
    });
}

void DirectoryLoader::CollectClassNames(wxArrayString& classNames) {
    if (!scanned) {
        wxLogNull quiet;
        Scan(location, wxString(), 0);
        scanned = true;
    }
    // Paths asked about but not found are no class files of this directory.
    wxArrayString found;
    paths.ForEach([&](StringToValueMap<bool>::Entry& entry) {
        if (entry.GetValue())
            found.Add(entry.GetKey());
    });
    found.Sort();
    wxString kept;
    wxString keptOuterPrefix;
    for (size_t i = found.size(); i > 0; --i) {
        const wxString& path = found[i - 1];
        // Inner classes sort just before their outer class ('$' is below '.').
        if (!kept.empty() && kept.length() < path.length() && path.StartsWith(keptOuterPrefix))
            continue;
        kept = path;
        keptOuterPrefix =
            (path.EndsWith(wxS(".class")) ? path.substr(0, path.length() - 6) : path) + wxS("$");
        classNames.Add(path);
    }
}
