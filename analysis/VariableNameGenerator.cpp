// Name generation for unnamed local variables and parameters.
#include "analysis/VariableNameGenerator.h"

#include "classfile/ClassFile.h"

#include <wx/wxcrt.h>

// The class's field names are collected once here, through the constant pool, since a field holds
// only the index of its name.
VariableNameGenerator::VariableNameGenerator(const ClassFile& classFile) {
    for (Field* field : classFile.fields)
        if (field != nullptr)
            fieldNames.Put(classFile.constantPool.GetConstantUtf8Text(field->nameIndex), 1);
}

// The returned name is recorded in localNames, so asking twice with the same candidate gives two
// names: "str" then "str1" with tryPlainFirst, "str1" then "str2" without it.
wxString VariableNameGenerator::GenerateName(const wxString& candidate, bool tryPlainFirst) {
    wxString base = candidate;
    // The first letter is lowered before any lookup, so "Foo" and "foo" share one number sequence
    // in nextNumbers. The emptiness test guards base[0].
    if (!base.IsEmpty() && wxIsupper(base[0]))
        base[0] = wxTolower(base[0]);
    if (tryPlainFirst && !IsTaken(base)) {
        localNames.Put(base, 1);
        return base;
    }
    // Names are only added within a method, so the numbers below the one last given for a
    // base stay taken: the search goes on from there instead of from 1 each time.
    auto* next = nextNumbers.GetEntry(base);
    for (uint32_t number = next != nullptr ? next->GetValue() : 1;; ++number) {
        wxString name = base;
        name << number;
        if (!IsTaken(name)) {
            localNames.Put(name, 1);
            // Stores the number to try next: if "str1" is taken, "str2" is returned and 3 is kept
            // for "str".
            nextNumbers.Put(base, number + 1);
            return name;
        }
    }
}

// Tries i, j, k and l in turn, then falls back to numbered names.
wxString VariableNameGenerator::GenerateIntName() {
    static const wxChar* const kNames[4] = {wxS("i"), wxS("j"), wxS("k"), wxS("l")};
    for (const wxChar* name : kNames) {
        if (!IsTaken(name)) {
            localNames.Put(name, 1);
            return name;
        }
    }
    // Plain "i" was already found taken by the loop, so the search goes straight to "i1".
    return GenerateName(wxS("i"), false);
}

// Reduces a class descriptor to its last name part: "Ljava/util/Map$Entry;" loses its first and
// last characters, then everything up to the "$", leaving "Entry".
wxString VariableNameGenerator::GetSimpleClassName(const wxString& descriptor) {
    if (descriptor.length() < 2)
        return wxString();
    wxString name = descriptor.Mid(1, descriptor.length() - 2);
    // Type arguments must go first, because they contain slashes of their own: in
    // "java/util/List<Ljava/lang/String;>" the last slash would otherwise lead to "String;>"
    // instead of "List".
    int generic = name.Find(wxS('<'));
    if (generic != wxNOT_FOUND)
        name = name.Left(size_t(generic));
    // Searches from the end, so the innermost class counts. "Outer$1" gives "1", which becomes
    // usable as an identifier only behind a prefix such as "local".
    int dollar = name.Find(wxS('$'), true);
    if (dollar != wxNOT_FOUND)
        name = name.Mid(size_t(dollar) + 1);
    int slash = name.Find(wxS('/'), true);
    if (slash != wxNOT_FOUND)
        name = name.Mid(size_t(slash) + 1);
    // The name can be empty here, as when the class name ends in "$".
    if (!name.IsEmpty())
        name[0] = wxToupper(name[0]);
    return name;
}

wxString VariableNameGenerator::GetTypeName(const wxString& descriptor) {
    if (descriptor.IsEmpty())
        return wxS("?");
    switch (static_cast<wxChar>(descriptor[0])) {
    case wxS('B'):
        return wxS("Byte");
    case wxS('C'):
        return wxS("Char");
    case wxS('D'):
        return wxS("Double");
    case wxS('F'):
        return wxS("Float");
    case wxS('I'):
        return wxS("Int");
    case wxS('J'):
        return wxS("Long");
    case wxS('S'):
        return wxS("Short");
    case wxS('Z'):
        return wxS("Boolean");
    case wxS('['):
        return wxS("Array");
    case wxS('L'):
        return GetSimpleClassName(descriptor);
    case wxS('T'):
        // Strips the "T" and the ";", so "TKey;" gives "Key".
        return descriptor.length() >= 2 ? descriptor.Mid(1, descriptor.length() - 2) : wxString(wxS("?"));
    default:
        return wxS("?");
    }
}

namespace {

// Drops all leading brackets, so int[] and int[][] both lead to "arrayOfInt" and are told apart
// only by number.
wxString ElementType(const wxString& signature) {
    size_t i = 0;
    while (i < signature.length() && signature[i] == wxS('['))
        ++i;
    return signature.Mid(i);
}

} // namespace

// "I" gives the base "paramInt" and "[Ljava/lang/String;" gives "paramArrayOfString".
wxString VariableNameGenerator::GenerateParameterName(const wxString& signature, bool tryPlainFirst) {
    if (signature.StartsWith(wxS("[")))
        return GenerateName(wxS("paramArrayOf") + GetTypeName(ElementType(signature)), tryPlainFirst);
    return GenerateName(wxS("param") + GetTypeName(signature), tryPlainFirst);
}

// The "?" results are returned without being recorded, so unlike generated names they can repeat.
wxString VariableNameGenerator::GenerateLocalVariableName(const wxString& signature, bool tryPlainFirst) {
    if (signature.IsEmpty())
        return wxS("?");
    switch (static_cast<wxChar>(signature[0])) {
    case wxS('B'):
        return GenerateName(wxS("b"), tryPlainFirst);
    case wxS('C'):
        return GenerateName(wxS("c"), tryPlainFirst);
    case wxS('D'):
        return GenerateName(wxS("d"), tryPlainFirst);
    case wxS('F'):
        return GenerateName(wxS("f"), tryPlainFirst);
    case wxS('J'):
        return GenerateName(wxS("l"), tryPlainFirst);
    case wxS('S'):
        return GenerateName(wxS("s"), tryPlainFirst);
    case wxS('Z'):
        return GenerateName(wxS("bool"), tryPlainFirst);
    // tryPlainFirst has no effect for int.
    case wxS('I'):
        return GenerateIntName();
    case wxS('L'): {
        wxString simple = GetSimpleClassName(signature);
        // Compares the simple name only, so a class called String in any package gets "str".
        if (simple == wxS("String"))
            return GenerateName(wxS("str"), tryPlainFirst);
        return GenerateName(wxS("local") + simple, tryPlainFirst);
    }
    case wxS('['):
        return GenerateName(wxS("arrayOf") + GetTypeName(ElementType(signature)), tryPlainFirst);
    // "TT;" gives "localT"; a signature of two characters or fewer has no room for a name.
    case wxS('T'):
        // A value of a type variable (an element of a T[] without a table): named like a class.
        if (signature.length() > 2)
            return GenerateName(wxS("local") + GetTypeName(signature), tryPlainFirst);
        return wxS("?");
    default:
        return wxS("?");
    }
}
