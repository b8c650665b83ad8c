// Finds or creates the loader for a location and asks all loaders at once.
#include "loader/LoaderManager.h"

#include "loader/DirectoryLoader.h"
#include "loader/JarLoader.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <memory>

// Keeps one loader per location and passes questions on to the loaders made so far. GetLoader
// tries the map, then the memory loader, then the file system, and enters a new loader in the list
// and in the map. The other lookups walk that list from its end, so the newest loader answers
// first. The memory loader is not in the list, so those walks do not reach it.
Loader* LoaderManager::GetLoader(const wxString& location) {
    Loader* loader = loaderMap.Get(location);
    if (loader != nullptr)
        return loader;
    if (location == memoryLoader.GetLocation())
        return &memoryLoader;
    if (wxFileName::FileExists(location)) {
        if (!location.Lower().EndsWith(wxS(".jar")))
            return nullptr;
        try {
            loader = new JarLoader(location);
        } catch (Exception* e) {
            std::unique_ptr<Exception> failure(e);
            wxLogWarning(wxS("LoaderManager::GetLoader('%s'): %s"), location, failure->GetMessage());
            return nullptr;
        }
    } else if (wxFileName::DirExists(location)) {
        loader = new DirectoryLoader(location);
    } else {
        return nullptr;
    }
    // The loader's own location (absolute, directories with a trailing separator) is what
    // pages store, so it must find the same loader again.
    wxString own = loader->GetLocation();
    // A second spelling of a known folder or archive, such as a relative path, misses the map at
    // first and is recognised only here. The duplicate is deleted, and the spelling is mapped to
    // the existing loader for next time.
    Loader* existing = loaderMap.Get(own);
    if (existing != nullptr) {
        delete loader;
        loaderMap.Put(location, existing);
        return existing;
    }
    loaders.Add(loader);
    ++loaderCount;
    loaderMap.Put(location, loader);
    loaderMap.Put(own, loader);
    return loader;
}

void LoaderManager::FindLoaders(const wxString& entryPath, List<Loader*>& found) {
    found.Clear();
    for (uint32_t i = loaders.GetCount(); i > 0; --i)
        if (loaders[i - 1]->CanLoad(entryPath))
            found.Add(loaders[i - 1]);
}

bool LoaderManager::AnyCanLoad(const wxString& entryPath) {
    for (uint32_t i = loaders.GetCount(); i > 0; --i)
        if (loaders[i - 1]->CanLoad(entryPath))
            return true;
    return false;
}

void LoaderManager::CollectClassNames(wxArrayString& classNames) {
    classNames.Clear();
    for (uint32_t i = loaders.GetCount(); i > 0; --i)
        loaders[i - 1]->CollectClassNames(classNames);
    SortUnique(classNames);
}

void LoaderManager::CollectNestedClassNames(wxArrayString& classNames) {
    classNames.Clear();
    for (uint32_t i = loaders.GetCount(); i > 0; --i)
        loaders[i - 1]->CollectNestedClassNames(classNames);
    SortUnique(classNames);
}

void LoaderManager::SortUnique(wxArrayString& classNames) {
    classNames.Sort();
    // The first kept slots hold the distinct names. Sorted A, A, B gives kept 1, 1, 2 with B moved
    // to slot 1, and the one leftover slot is cut off.
    size_t kept = 0;
    for (size_t i = 0; i < classNames.size(); ++i)
        if (kept == 0 || classNames[i] != classNames[kept - 1])
            classNames[kept++] = classNames[i];
    if (kept < classNames.size())
        classNames.RemoveAt(kept, classNames.size() - kept);
}
