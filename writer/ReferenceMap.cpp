// The classes a compilation unit mentions.
#include "writer/ReferenceMap.h"

void ReferenceMap::Add(const wxString& internalName) {
    Reference* reference = references.Get(internalName);
    if (reference != nullptr) {
        ++reference->count;
        return;
    }
    reference = new Reference();
    reference->name = internalName;
    references.Put(internalName, reference);
}
