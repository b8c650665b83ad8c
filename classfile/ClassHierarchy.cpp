// The supertypes of classes, read on demand from the headers of their class files.
#include "classfile/ClassHierarchy.h"

#include "classfile/ClassFile.h"
#include "classfile/ClassFileUtil.h"
#include "loader/Loader.h"
#include "util/ClassFileInput.h"
#include "util/Exception.h"

#include <wx/log.h>

#include <memory>

namespace {

// Answers questions about a class's supertypes and overloads from class files that are read when
// first asked for. The queries go through Find, which looks in a table and on a miss lets Read try
// the loaders in order; the result is stored even when it is null, so an unknown name is not
// searched for again. CollectSupertypes supplies the list that IsSubtype and OnlyObjectAt test,
// while CommonSuperclass follows superclass names alone. Loaders and shared headers must be set up
// before the first query, since stored answers are not revised.
const wxString kObject = wxS("java/lang/Object");

// Skips the attributes of a field, method or class; returns the UTF-8 constant its Signature
// attribute names, or 0.
uint16_t SkipAttributes(ClassFileInput& input, const ConstantPool& pool) {
    uint16_t signature = 0;
    uint16_t count = input.ReadUnsignedShort();
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t name = input.ReadUnsignedShort();
        uint32_t length = input.ReadUnsignedInt();
        // The two bytes read here are the attribute's whole body, so nothing is left to skip. A
        // Signature of another length is skipped like any other attribute.
        if (length == 2 && pool.GetConstantUtf8Text(name) == wxS("Signature")) {
            signature = input.ReadUnsignedShort();
            continue;
        }
        input.Skip(length);
    }
    return signature;
}

// The names, descriptors and generic signatures of the methods after the header, and the
// class's own generic signature; a class whose member lists do not read keeps its header,
// with no methods known.
void ReadMethods(ClassFileInput& input, const ConstantPool& pool, ClassHierarchy::TypeInfo& info) {
    try {
        uint16_t fields = input.ReadUnsignedShort();
        for (uint32_t i = 0; i < fields; ++i) {
            // Access flags, name index and descriptor index, two bytes each; the attributes
            // follow.
            input.Skip(6);
            SkipAttributes(input, pool);
        }
        uint16_t methods = input.ReadUnsignedShort();
        for (uint32_t i = 0; i < methods; ++i) {
            input.ReadUnsignedShort();
            uint16_t name = input.ReadUnsignedShort();
            uint16_t descriptor = input.ReadUnsignedShort();
            info.methods.Add(pool.GetConstantUtf8Text(name) + pool.GetConstantUtf8Text(descriptor));
            uint16_t signature = SkipAttributes(input, pool);
            // Adds an empty string for a method without a signature, so that both arrays keep the
            // same index for the same method.
            info.methodSignatures.Add(signature != 0 ? pool.GetConstantUtf8Text(signature) : wxString());
        }
        // Set before the class's own attributes are read: a failure there loses only the class
        // signature, while an earlier one clears both lists.
        info.methodsRead = true;
        uint16_t signature = SkipAttributes(input, pool);
        if (signature != 0)
            info.signature = pool.GetConstantUtf8Text(signature);
    } catch (Exception* exception) {
        std::unique_ptr<Exception> owned(exception);
        if (!info.methodsRead) {
            info.methods.Clear();
            info.methodSignatures.Clear();
        }
    }
}

// The parameter descriptors of a method descriptor "(...)R"; false when it does not parse.
bool SplitParameters(const wxString& descriptor, wxArrayString& parameters) {
    // For "(I[JLjava/lang/String;)V" this adds "I", "[J" and "Ljava/lang/String;". On false,
    // parameters may already hold the types split before the error.
    size_t i = descriptor.find(wxS('('));
    if (i == wxString::npos)
        return false;
    for (++i; i < descriptor.length() && descriptor[i] != wxS(')');) {
        size_t start = i;
        // Array dimensions stay part of the parameter's descriptor, since start is already fixed.
        while (i < descriptor.length() && descriptor[i] == wxS('['))
            ++i;
        if (i >= descriptor.length())
            return false;
        if (descriptor[i] == wxS('L')) {
            i = descriptor.find(wxS(';'), i);
            if (i == wxString::npos)
                return false;
        }
        ++i;
        parameters.Add(descriptor.Mid(start, i - start));
    }
    // False when the text ended before a closing parenthesis.
    return i < descriptor.length();
}

} // namespace

// Builds the same key as ReadMethods stores, such as "add" and "(I)V" giving "add(I)V", and uses
// its position in methods to index methodSignatures.
wxString ClassHierarchy::TypeInfo::GetMethodSignature(const wxString& name, const wxString& descriptor) const {
    wxString key = name + descriptor;
    for (size_t i = 0; i < methods.GetCount() && i < methodSignatures.GetCount(); ++i)
        if (methods[i] == key)
            return methodSignatures[i];
    return wxString();
}

bool ClassHierarchy::OnlyObjectAt(const wxString& owner, const wxString& name, uint32_t parameterCount,
                                  uint32_t position) {
    wxArrayString types;
    // Constructors are not inherited; every other method may be.
    if (name == wxS("<init>"))
        types.Add(owner);
    else
        CollectSupertypes(owner, types);
    if (position >= parameterCount)
        return false;
    for (const wxString& type : types) {
        const TypeInfo* info = Find(type);
        // An unread method list could hide a narrower overload, so one such type settles the
        // answer as false.
        if (info == nullptr || !info->methodsRead)
            return false;
        for (const wxString& method : info->methods) {
            // The parenthesis ends the name, so that "add" does not match "addAll(...)".
            if (!method.StartsWith(name + wxS("(")))
                continue;
            wxArrayString parameters;
            if (!SplitParameters(method.Mid(name.length()), parameters))
                return false;
            // Overloads with another parameter count do not matter. For one parameter at position
            // 0, "add(Ljava/lang/Object;)Z" passes, "add(I)V" gives false and
            // "add(ILjava/lang/Object;)V" is ignored. The count test comes first and keeps
            // position within the array.
            if (parameters.GetCount() == parameterCount && parameters[position] != wxS("Ljava/lang/Object;"))
                return false;
        }
    }
    // Also reached when no method matched at all.
    return true;
}

// Names already looked up, unknown ones included, are answered from the table and never reach a
// loader added later.
void ClassHierarchy::AddLoader(Loader* loader) {
    loaders.Add(loader);
}

ClassHierarchy::TypeInfo* ClassHierarchy::Read(const wxString& internalName) {
    wxString entryPath = internalName + wxS(".class");
    for (Loader* loader : loaders) {
        if (!loader->CanLoad(entryPath))
            continue;
        ClassFile classFile;
        try {
            wxInputStream* stream = loader->Load(entryPath);
            if (stream == nullptr)
                continue;
            // Deletes the stream on every way out of the block, also when reading throws.
            std::unique_ptr<wxInputStream> owned(stream);
            ClassFileInput input(stream);
            // Leaves the input just behind the interfaces, where ReadMethods has to start.
            ClassFileUtil::DeserializeClassHeader(input, classFile);
            const ConstantPool& pool = classFile.constantPool;
            // A file stored under another class's name says nothing about this one.
            if (pool.GetConstantClassName(classFile.thisClass) != internalName)
                continue;
            std::unique_ptr<TypeInfo> info(new TypeInfo);
            info->name = internalName;
            info->superName = pool.GetConstantClassName(classFile.superClass);
            info->accessFlags = classFile.accessFlags;
            for (uint32_t index : classFile.interfaces)
                info->interfaces.Add(pool.GetConstantClassName(index));
            ReadMethods(input, pool, *info);
            return info.release();
        } catch (Exception* exception) {
            // Exceptions are thrown as pointers and deleted here. The loop then goes on, so an
            // unreadable copy in one loader does not hide a good one in a later loader.
            std::unique_ptr<Exception> owned(exception);
            wxLogDebug(wxS("ClassHierarchy::Read: '%s' in '%s': %s"), entryPath, loader->GetLocation(),
                       exception->GetMessage());
        }
    }
    return nullptr;
}

void ClassHierarchy::UseShared(Shared* headers, const wxString& view, const wxString& name) {
    // Past this many headers the table starts afresh, so that a worker's memory stays bounded
    // whatever the archive (the answers are the same, only read again).
    constexpr uint32_t kMaxSharedHeaders = 8192;
    // The size is checked only here, so the table can grow past the limit while a hierarchy is
    // using it. A count of 8192 is kept, 8193 is cleared.
    if (headers->view != view || headers->known.GetCount() > kMaxSharedHeaders) {
        headers->known.Clear();
        headers->view = view;
    }
    // From here on Find bypasses known except for ownName, and GetMissing reports from missing
    // alone, so lookups made earlier would drop out of both.
    shared = headers;
    ownName = name;
}

const ClassHierarchy::TypeInfo* ClassHierarchy::Find(const wxString& internalName) {
    StringToPtrMap<TypeInfo>& table = shared != nullptr && internalName != ownName ? shared->known : known;
    TypeInfo* info = nullptr;
    // Tests for an entry, not for a value: a null value means the loaders were already searched in
    // vain.
    if (auto* entry = table.GetEntry(internalName)) {
        info = entry->GetValue();
    } else {
        // The empty name is what follows java/lang/Object in a chain; it is stored as null without
        // asking a loader.
        info = internalName.empty() ? nullptr : Read(internalName);
        table.Put(internalName, info);
    }
    // Recorded also when the null came from the table, because an earlier hierarchy may have put
    // it there and this one must still report the name.
    if (info == nullptr && shared != nullptr && !internalName.empty())
        missing.Put(internalName, true);
    return info;
}

bool ClassHierarchy::IsSubtype(const wxString& sub, const wxString& super) {
    if (sub == super || super == kObject)
        return true;
    wxArrayString supertypes;
    CollectSupertypes(sub, supertypes);
    // A supertype is listed before its own header is looked up, so a class that extends an unknown
    // class still counts as its subtype.
    return supertypes.Index(super) != wxNOT_FOUND;
}

wxString ClassHierarchy::CommonSuperclass(const wxString& a, const wxString& b) {
    // a's superclass chain, then the first class of b's chain that is on it.
    wxArrayString chain;
    wxString name = a;
    // The search in chain ends a cyclic hierarchy at the first repeated name.
    for (uint32_t i = 0; i < kMaxChainLength && !name.empty() && chain.Index(name) == wxNOT_FOUND; ++i) {
        chain.Add(name);
        const TypeInfo* info = Find(name);
        name = info == nullptr ? wxString() : info->superName;
    }
    name = b;
    wxArrayString seen;
    for (uint32_t i = 0; i < kMaxChainLength && !name.empty() && seen.Index(name) == wxNOT_FOUND; ++i) {
        // With a's chain C, B, java/lang/Object and b's chain D, B, java/lang/Object, D is not
        // found and B is returned.
        if (chain.Index(name) != wxNOT_FOUND)
            return name;
        seen.Add(name);
        const TypeInfo* info = Find(name);
        name = info == nullptr ? wxString() : info->superName;
    }
    return kObject;
}

void ClassHierarchy::CollectSupertypes(const wxString& name, wxArrayString& supertypes) {
    // The caller's array may already hold names. They count as seen, but not towards the limit on
    // interfaces below.
    size_t start = supertypes.size();
    wxArrayString interfaces;
    wxString current = name;
    for (uint32_t i = 0; i < kMaxChainLength && !current.empty() && supertypes.Index(current) == wxNOT_FOUND;
         ++i) {
        supertypes.Add(current);
        const TypeInfo* info = Find(current);
        if (info == nullptr)
            break;
        // Collected along the whole superclass chain, so the interfaces of the nearest class come
        // first.
        for (const wxString& iface : info->interfaces)
            interfaces.Add(iface);
        current = info->superName;
    }
    // Interfaces breadth first; each is read once, and a cycle ends at the names seen.
    for (size_t next = 0; next < interfaces.size() && supertypes.size() - start < 64 * kMaxChainLength;
         ++next) {
        // Refers into the array that the loop below appends to, which may move its elements; do
        // not use iface after that loop.
        const wxString& iface = interfaces[next];
        if (supertypes.Index(iface) != wxNOT_FOUND)
            continue;
        supertypes.Add(iface);
        const TypeInfo* info = Find(iface);
        // An unknown interface stays in the result, but contributes no parents of its own.
        if (info != nullptr)
            for (const wxString& super : info->interfaces)
                interfaces.Add(super);
    }
}

wxArrayString ClassHierarchy::GetMissing() const {
    wxArrayString names;
    if (shared != nullptr) {
        // The shared table also holds unknown names that other hierarchies asked for, so only this
        // hierarchy's own record is used.
        missing.CopyKeysTo(names);
    } else {
        known.ForEach([&](const StringToValueMap_MapEntry<TypeInfo*>& entry) {
            if (entry.GetValue() == nullptr && !entry.GetKey().empty())
                names.Add(entry.GetKey());
        });
    }
    names.Sort();
    return names;
}
