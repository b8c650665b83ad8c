// The classes a compilation unit mentions.
#include "writer/ReferenceMap.h"

#include "classfile/ClassFile.h"
#include "util/DepthLimits.h"

namespace {

wxString SimpleNameOf(const wxString& topLevelName) {
    int slash = topLevelName.Find(wxT('/'), true);
    return slash == wxNOT_FOUND ? topLevelName : topLevelName.Mid(slash + 1);
}

wxString PackageOfName(const wxString& internalName) {
    int slash = internalName.Find(wxT('/'), true);
    return slash == wxNOT_FOUND ? wxString() : internalName.Left(slash);
}

} // namespace

wxString ReferenceMap::TopLevelName(const wxString& internalName) {
    int slash = internalName.Find(wxT('/'), true);
    size_t start = slash == wxNOT_FOUND ? 0 : size_t(slash) + 1;
    // A leading "$" belongs to the simple name (classes such as $Proxy).
    size_t dollar = internalName.find(wxT('$'), start + 1);
    return dollar == wxString::npos ? internalName : internalName.Left(dollar);
}

void ReferenceMap::AddNestedClasses(const ClassFile& classFile) {
    nestingRecorded = true;
    const AttributeInnerClasses* table = classFile.GetInnerClassesAttribute();
    if (table == nullptr)
        return;
    const ConstantPool& pool = classFile.constantPool;
    for (const Classes* row : table->classes) {
        if (row == nullptr)
            continue;
        wxString inner = pool.GetConstantClassName(row->innerClassInfoIndex);
        if (inner.empty())
            continue;
        wxString outer = row->outerClassInfoIndex != 0 ? pool.GetConstantClassName(row->outerClassInfoIndex)
                                                       : wxString();
        // A row that names its class as its own outer would loop; the name alone decides then.
        if (outer == inner)
            outer.clear();
        StringToValueMap<wxString>::Entry* known = nestedClasses.GetEntry(inner);
        if (known == nullptr)
            nestedClasses.Put(inner, outer);
        else if (known->value.empty())
            known->value = outer;
    }
}

wxString ReferenceMap::TopLevelOf(const wxString& internalName) const {
    if (!nestingRecorded)
        return TopLevelName(internalName);
    wxString name = internalName;
    for (uint32_t depth = 0; depth <= kMaxClassDepth; ++depth) {
        const StringToValueMap<wxString>::Entry* row = nestedClasses.GetEntry(name);
        if (row == nullptr)
            return name;
        wxString outer = row->value;
        if (outer.empty() || !name.StartsWith(outer + wxT("$"))) {
            // A local or anonymous class, or a row whose outer class is not a prefix of the
            // name: the enclosing class is the name up to its last "$".
            int slash = name.Find(wxT('/'), true);
            int dollar = name.Find(wxT('$'), true);
            if (dollar == wxNOT_FOUND || dollar <= slash + 1)
                return name;
            outer = name.Left(size_t(dollar));
        }
        name = outer;
    }
    return TopLevelName(internalName);
}

void ReferenceMap::Add(const wxString& internalName) {
    Reference* reference = references.Get(internalName);
    if (reference != nullptr) {
        ++reference->count;
        return;
    }
    reference = new Reference();
    reference->name = internalName;
    references.Put(internalName, reference);
    // The owners of the short names depend only on the top-level classes: a further member
    // or anonymous class of a known one changes nothing.
    wxString topLevel = TopLevelOf(internalName);
    if (!topLevelNames.Contains(topLevel)) {
        topLevelNames.Put(topLevel, true);
        shortNamesValid = false;
    }
}

void ReferenceMap::AddDeclaredClass(const wxString& internalName) {
    if (declaredClasses.Contains(internalName))
        return;
    declaredClasses.Put(internalName, true);
    // Each "$" segment of a declared class hides that simple name; the owners built so far
    // only need that name cleared.
    int slash = internalName.Find(wxT('/'), true);
    size_t position = slash == wxNOT_FOUND ? 0 : size_t(slash) + 1;
    size_t dollar = internalName.find(wxT('$'), position);
    while (dollar != wxString::npos) {
        size_t next = internalName.find(wxT('$'), dollar + 1);
        wxString segment =
            internalName.Mid(dollar + 1, next == wxString::npos ? wxString::npos : next - dollar - 1);
        if (!segment.empty() && !hiddenNames.Contains(segment)) {
            hiddenNames.Put(segment, true);
            if (shortNamesValid)
                shortNameOwners.Put(segment, wxString());
        }
        dollar = next;
    }
}

wxString ReferenceMap::GetShortNameOwner(const wxString& simpleName, const wxString& outermostClass,
                                         const wxString& packageName) const {
    // The owners depend on the outermost class's top-level class only: the classes of one
    // unit share them.
    if (!shortNamesValid || shortNamesOutermost != TopLevelOf(outermostClass))
        BuildShortNameOwners(outermostClass, packageName);
    StringToValueMap<wxString>::Entry* entry = shortNameOwners.GetEntry(simpleName);
    return entry != nullptr ? entry->value : wxString();
}

bool ReferenceMap::MayWriteShort(const wxString& topLevelName, const wxString& outermostClass,
                                 const wxString& packageName) const {
    // The owners depend on the outermost class's top-level class only: the classes of one
    // unit share them.
    if (!shortNamesValid || shortNamesOutermost != TopLevelOf(outermostClass))
        BuildShortNameOwners(outermostClass, packageName);
    int slash = topLevelName.Find(wxT('/'), true);
    StringToValueMap<wxString>::Entry* entry =
        shortNameOwners.GetEntry(slash == wxNOT_FOUND ? topLevelName : topLevelName.Mid(slash + 1));
    return entry == nullptr || entry->value == topLevelName;
}

void ReferenceMap::BuildShortNameOwners(const wxString& outermostClass, const wxString& packageName) const {
    shortNameOwners.Clear();
    // A member class's simple name hides same-named top-level classes everywhere in the
    // unit (taken for the whole unit, which at worst qualifies a name that needed none);
    // hiddenNames holds those names.
    const StringToValueMap<bool>& hidden = hiddenNames;
    // Several top-level classes with one simple name: the unit's own outermost class wins,
    // then a single one of the own package (which an import would otherwise displace);
    // the rest are written qualified.
    StringToValueMap<uint32_t> claims;
    StringToValueMap<wxString> samePackage;
    auto claim = [&](const wxString& topLevel) {
        wxString simple = SimpleNameOf(topLevel);
        StringToValueMap<wxString>::Entry* owner = shortNameOwners.GetEntry(simple);
        if (owner == nullptr) {
            shortNameOwners.Put(simple, topLevel);
            claims.Put(simple, 1);
        } else if (owner->value != topLevel) {
            claims.Put(simple, claims.Get(simple) + 1);
        } else {
            return;
        }
        if (PackageOfName(topLevel) == packageName)
            samePackage.Put(simple, samePackage.Contains(simple) ? wxString() : topLevel);
    };
    wxString outermost = TopLevelOf(outermostClass);
    claim(outermost);
    topLevelNames.ForEach([&](const StringToValueMap<bool>::Entry& entry) { claim(entry.key); });
    shortNameOwners.ForEach([&](StringToValueMap<wxString>::Entry& entry) {
        if (hidden.Contains(entry.key)) {
            entry.value = wxString();
        } else if (claims.Get(entry.key) > 1) {
            if (SimpleNameOf(outermost) == entry.key)
                entry.value = outermost;
            else
                entry.value = samePackage.Contains(entry.key) ? samePackage.Get(entry.key) : wxString();
        }
    });
    hidden.ForEach([&](const StringToValueMap<bool>::Entry& entry) {
        if (!shortNameOwners.Contains(entry.key))
            shortNameOwners.Put(entry.key, wxString());
    });
    shortNamesValid = true;
    shortNamesOutermost = outermost;
}
