// Go to declaration's walk up the class hierarchy through the loaders.
#include "search/DeclarationFinder.h"

#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "loader/LoaderManager.h"
#include "search/ClassCatalog.h"
#include "util/Exception.h"

#include <memory>

// The answer is remembered whether or not the class was found, so a walk that meets the same name
// again reads no file twice. Just the first candidate is tried: if its stream is null or reading
// throws, the later ones are not asked.
const ClassSummary* DeclarationFinder::GetClass(const wxString& internalName) {
    // Contains is asked first because a stored null is an answer too, which Get alone could not
    // tell from a name not yet looked up.
    if (byName.Contains(internalName))
        return byName.Get(internalName);
    ClassSummary* found = nullptr;
    wxString entry = internalName + wxS(".class");
    List<Loader*> candidates(4);
    loaders.FindLoaders(entry, candidates);
    if (!candidates.IsEmpty()) {
        try {
            ClassFile classFile;
            wxInputStream* stream = candidates[0]->Load(entry);
            if (stream != nullptr) {
                ClassFileUtil::ReadClassFile(stream, classFile);
                std::unique_ptr<ClassSummary> summary(new ClassSummary);
                ClassCatalog::Summarise(classFile, *summary);
                summary->location = candidates[0]->GetLocation();
                summary->entry = entry;
                // Set as the last step, so an exception before it leaves found null and the
                // half-filled summary is freed.
                found = owned.Add(summary.release());
            }
        } catch (Exception* raised) {
            std::unique_ptr<Exception> failure(raised);
        }
    }
    byName.Put(internalName, found);
    return found;
}

wxString DeclarationFinder::FindDeclaringClass(const wxString& owner, const wxString& name,
                                               const wxString& descriptor) {
    return ClassCatalog::ResolveDeclaringClass(
        [this](const wxString& className) { return GetClass(className); }, owner, name, descriptor);
}
