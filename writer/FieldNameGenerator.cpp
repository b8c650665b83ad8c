// New names for fields whose names collide within one class.
#include "writer/FieldNameGenerator.h"

#include "util/DepthLimits.h"
#include "classfile/AccessFlags.h"
#include "classfile/ClassFile.h"
#include "util/Exception.h"
#include "util/NumericToValueMap.h"
#include "util/StringToValueMap.h"
#include "writer/SignatureWriter.h"

namespace {


// A position past the end gives 0, which equals none of the characters tested for, so
// AppendTypeWords can look ahead in a truncated descriptor without a length check.
wxChar At(const wxString& text, uint32_t position) {
    return position < text.length() ? static_cast<wxChar>(text[position].GetValue()) : 0;
}

// Null tells AppendTypeWords that c is no one-character type, so it goes on to its own switch. The
// unbounded wildcard * shares the word X with the characters X and Y.
const wxChar* PrimitiveWord(wxChar c) {
    switch (c) {
    case wxT('B'):
        return wxT("Byte");
    case wxT('C'):
        return wxT("Char");
    case wxT('D'):
        return wxT("Double");
    case wxT('F'):
        return wxT("Float");
    case wxT('I'):
        return wxT("Int");
    case wxT('J'):
        return wxT("Long");
    case wxT('S'):
        return wxT("Short");
    case wxT('V'):
        return wxT("Void");
    case wxT('Z'):
        return wxT("Boolean");
    case wxT('*'):
    case wxT('X'):
    case wxT('Y'):
        return wxT("X");
    default:
        return nullptr;
    }
}

// A group of same-named fields, kept in an owning map.
struct FieldGroup {
    List<Field*> fields; ///< Not owned
};

// Name-and-type entries of one referenced class, grouped by field name.
struct NameGroup {
    List<uint32_t> nameAndTypes; ///< Distinct name-and-type indices
};
// The map finds a name's group during the scan; the array gives the renaming loop its order.
struct ClassGroup {
    StringToPtrMap<NameGroup> byName;
    wxArrayString names; ///< First-seen order
};

} // namespace

// Appends the words for the one type that starts at position and returns the position just after
// it, where the caller reads the next type argument. Wildcard bounds and type arguments recurse.
// An unknown character, or the end of the text, is not stepped over, and the type argument loop
// relies on that to notice that it must stop.
uint32_t FieldNameGenerator::AppendTypeWords(wxString& words, const wxString& descriptor, uint32_t position,
                                             uint32_t depth) {
    // Limits the recursion. Array dimensions are counted in a loop and do not add to the depth.
    if (depth > kMaxSignatureDepth)
        throw new SignatureFormatException(descriptor);
    uint32_t length = descriptor.length();
    uint32_t dimensions = 0;
    while (At(descriptor, position) == wxT('[')) {
        ++dimensions;
        ++position;
    }
    if (dimensions > 0) {
        words += wxT("Array");
        if (dimensions >= 2)
            words += wxString::Format(wxT("%ud"), dimensions);
        words += wxT("Of");
    }
    wxChar c = At(descriptor, position);
    if (const wxChar* word = PrimitiveWord(c)) {
        words += word;
        return position + 1;
    }
    switch (c) {
    case wxT('+'):
    case wxT('-'):
        words += c == wxT('+') ? wxT("_extends_") : wxT("_super_");
        return AppendTypeWords(words, descriptor, position + 1, depth + 1);
    case wxT('T'): {
        // Steps over the T, so TE; appends E. Without a semicolon the rest of the text is taken as
        // the name.
        uint32_t start = ++position;
        while (position < length && descriptor[position] != wxT(';'))
            ++position;
        words += descriptor.Mid(start, position - start);
        return position < length ? position + 1 : position;
    }
    case wxT('L'): {
        // Each pass reads one class name; the increment skips the L at first and later the dot
        // before a member class. For example, Lp/A<TT;>.B; gives A_of_T_B.
        for (;;) {
            uint32_t start = ++position;
            while (position < length && descriptor[position] != wxT(';') &&
                   descriptor[position] != wxT('<') && descriptor[position] != wxT('.'))
                ++position;
            wxString name = descriptor.Mid(start, position - start);
            words += SignatureWriter::GetSimpleClassName(name);
            if (At(descriptor, position) == wxT('<')) {
                words += wxT("_of");
                ++position;
                bool first = true;
                while (position < length && descriptor[position] != wxT('>')) {
                    if (!first)
                        words += wxT("_and");
                    first = false;
                    words += wxT("_");
                    uint32_t next = AppendTypeWords(words, descriptor, position, depth + 1);
                    // An argument that moves the position nowhere would repeat forever, so parsing
                    // ends here and the words appended so far stay.
                    if (next == position)
                        return position;
                    position = next;
                }
                if (position < length)
                    ++position;
            }
            if (At(descriptor, position) != wxT('.'))
                break;
            words += wxT("_");
        }
        if (At(descriptor, position) == wxT(';'))
            ++position;
        return position;
    }
    default:
        return position;
    }
}

wxString FieldNameGenerator::GenerateFieldName(const wxString& name, const wxString& descriptor) {
    wxString words = wxT("vkField_") + name + wxT("_of_type_");
    AppendTypeWords(words, descriptor, 0, 0);
    return words;
}

// Works in two passes: the first groups the fields by name, the second renames the groups of two
// or more. No name changes until all groups are complete.
void FieldNameGenerator::ResolveDuplicateFieldNames(ClassFile& classFile) {
    ConstantPool& pool = classFile.constantPool;
    StringToPtrMap<FieldGroup> groups;
    wxArrayString names;
    // Runs from the last field to the first; counting down to 1 and indexing with i - 1 keeps the
    // unsigned counter from wrapping when there are no fields.
    for (uint32_t i = classFile.fields.GetSize(); i > 0; --i) {
        Field* field = classFile.fields[i - 1];
        // Public and protected fields are not counted either, so a private field that shares its
        // name only with a public one keeps it.
        if (field == nullptr || (field->accessFlags & (kAccPublic | kAccProtected)) != 0)
            continue;
        const wxString& name = pool.GetConstantUtf8Text(field->nameIndex);
        FieldGroup* group = groups.Get(name);
        if (group == nullptr) {
            group = new FieldGroup();
            groups.Put(name, group);
            names.Add(name);
        }
        group->fields.Add(field);
    }
    for (const wxString& name : names) {
        FieldGroup* group = groups.Get(name);
        if (group->fields.GetCount() < 2)
            continue;
        // Each field is pointed at another constant instead of having the text of the old one
        // changed, because other pool entries may use that same text.
        for (Field* field : group->fields)
            field->nameIndex =
                pool.FindOrAddUtf8(GenerateFieldName(name, pool.GetConstantUtf8Text(field->descriptorIndex)));
    }
}

// Scans the pool for field references, then changes the name index inside the name-and-type
// entries themselves, so every reference that uses such an entry takes the new name.
void FieldNameGenerator::ResolveDuplicateFieldReferenceNames(ClassFile& classFile) {
    ConstantPool& pool = classFile.constantPool;
    NumericToPtrMap<uint32_t, ClassGroup> classes;
    // Records the classes as the scan first meets them, so the renaming order follows the pool and
    // not the map.
    List<uint32_t> classOrder;
    uint32_t count = pool.GetCount();
    // Entry 0 of a constant pool is unused, so the scan starts at 1. Nothing is added to the pool
    // during this loop, so count stays valid.
    for (uint32_t i = 1; i < count; ++i) {
        const Constant* constant = pool.GetConstant(i);
        if (constant == nullptr || constant->tag != Constant::kFieldref)
            continue;
        const auto* fieldref = static_cast<const ConstantFieldref*>(constant);
        const ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(fieldref->nameAndTypeIndex);
        if (nameAndType == nullptr)
            continue;
        ClassGroup* classGroup = classes.Get(fieldref->classIndex);
        if (classGroup == nullptr) {
            classGroup = new ClassGroup();
            classes.Put(fieldref->classIndex, classGroup);
            classOrder.Add(fieldref->classIndex);
        }
        const wxString& name = pool.GetConstantUtf8Text(nameAndType->nameIndex);
        NameGroup* nameGroup = classGroup->byName.Get(name);
        if (nameGroup == nullptr) {
            nameGroup = new NameGroup();
            classGroup->byName.Put(name, nameGroup);
            classGroup->names.Add(name);
        }
        // Several references may share one entry. Adding it once keeps them from looking like a
        // collision, which needs two different entries under one name.
        if (nameGroup->nameAndTypes.IndexOf(fieldref->nameAndTypeIndex) < 0)
            nameGroup->nameAndTypes.Add(fieldref->nameAndTypeIndex);
    }
    // A name-and-type shared by several classes' references is renamed once.
    NumericToValueMap<uint32_t, bool> renamed;
    for (uint32_t classIndex : classOrder) {
        ClassGroup* classGroup = classes.Get(classIndex);
        for (const wxString& name : classGroup->names) {
            NameGroup* nameGroup = classGroup->byName.Get(name);
            if (nameGroup->nameAndTypes.GetCount() < 2)
                continue;
            for (uint32_t nameAndTypeIndex : nameGroup->nameAndTypes) {
                if (renamed.Contains(nameAndTypeIndex))
                    continue;
                renamed.Put(nameAndTypeIndex, true);
                // Not null, because the scan kept only indices that resolved to an entry.
                ConstantNameAndType* nameAndType = pool.GetConstantNameAndType(nameAndTypeIndex);
                nameAndType->nameIndex = pool.FindOrAddUtf8(
                    GenerateFieldName(name, pool.GetConstantUtf8Text(nameAndType->descriptorIndex)));
            }
        }
    }
}
