// Finding the class that declares a referenced member by reading classes through the loaders.
#pragma once

#include "search/ClassSummary.h"
#include "util/List.h"
#include "util/StringToValueMap.h"

#include <wx/string.h>

class LoaderManager;

/// Go to declaration's lookup: reads only the classes on the way up from the class a
/// reference names (through the loader manager, first loader that has it), so it needs no
/// catalogue of the whole archive. Classes read are kept for the finder's lifetime.
class DeclarationFinder {
public:
    /// loaders is not owned and must outlive the finder.
    explicit DeclarationFinder(LoaderManager& loaders) : loaders(loaders), owned(8) {}

    /// The internal name of the class declaring name/descriptor as seen through owner (see
    /// ClassCatalog::ResolveDeclaringClass); empty when no class on the way declares it.
    /// A class that no loader has ends the walk and is returned.
    wxString FindDeclaringClass(const wxString& owner, const wxString& name, const wxString& descriptor);

    /// The class read through the loaders, or null when none has it or it cannot be read.
    const ClassSummary* GetClass(const wxString& internalName);

private:
    LoaderManager& loaders;
    PtrList<ClassSummary> owned;            ///< Classes read so far
    StringToValueMap<ClassSummary*> byName; ///< Not owning; null for a class that could not be read
};
