// Finds or creates the loader for a location and asks all loaders at once.
#pragma once

#include "loader/Loader.h"
#include "loader/MemoryLoader.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <cstdint>

/// Owns every loader of the run. Loaders are created on first use and never removed.
class LoaderManager {
public:
    LoaderManager() : loaders(10) {}
    LoaderManager(const LoaderManager&) = delete;
    LoaderManager& operator=(const LoaderManager&) = delete;

    /// The loader for location: "memory", an existing ".jar" file or an existing directory;
    /// null (and nothing created) for anything else, or for an archive that cannot be read
    /// (a warning is logged then).
    Loader* GetLoader(const wxString& location);

    /// Fills loaders (cleared first) with the loaders that can load entryPath, newest first.
    void FindLoaders(const wxString& entryPath, List<Loader*>& found);

    /// True when some loader can load entryPath.
    bool AnyCanLoad(const wxString& entryPath);

    /// Fills classNames (cleared first) with every loader's class names, sorted, each once.
    void CollectClassNames(wxArrayString& classNames);
    /// Like CollectClassNames for the named member classes of every loader.
    void CollectNestedClassNames(wxArrayString& classNames);

    /// The number of loaders created so far; it changes whenever a loader is added.
    uint32_t GetLoaderCount() const { return loaderCount; }

    /// The loader at index in creation order; throws OutOfBoundException outside the list.
    Loader* GetLoaderAt(uint32_t index) { return loaders.Get(index); }

    MemoryLoader& GetMemoryLoader() { return memoryLoader; }

private:
    /// Sorts the names and drops duplicates.
    static void SortUnique(wxArrayString& classNames);

    StringToValueMap<Loader*> loaderMap; ///< Location to loader; not owning
    PtrList<Loader> loaders;             ///< Every created loader, in creation order; owning
    uint32_t loaderCount = 0;            ///< Loaders created so far
    MemoryLoader memoryLoader;           ///< Pasted texts; in neither the map nor the list
};
