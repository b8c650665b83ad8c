// The process-wide keyword set.
#include "writer/KeywordSet.h"

#include "util/StringToValueMap.h"

namespace {

// Answers whether a word is in a fixed list, by a lookup in a map that the first query builds from
// the list. A word added here takes part without any other change.
const wchar_t* const kKeywords[] = {
    L"@interface", L"abstract", L"boolean",    L"break",        L"byte",       L"case",   L"catch",
    L"char",       L"class",    L"continue",   L"default",      L"do",         L"double", L"else",
    L"enum",       L"extends",  L"false",      L"final",        L"finally",    L"float",  L"for",
    L"goto",       L"if",       L"implements", L"import",       L"instanceof", L"int",    L"interface",
    L"long",       L"new",      L"null",       L"package",      L"public",     L"return", L"short",
    L"static",     L"super",    L"switch",     L"synchronized", L"this",       L"throw",  L"throws",
    L"true",       L"try",      L"void",       L"while"};

// A function-local static is initialised exactly once even when the first calls race.
const StringToValueMap<bool>& GetKeywords() {
    // The map is never deleted, so it remains usable even while other static objects are being
    // destroyed at exit.
    static const StringToValueMap<bool>* keywords = [] {
        auto* map = new StringToValueMap<bool>();
        // Only the keys matter; the stored value is never read here.
        for (const wchar_t* word : kKeywords)
            map->Put(word, true);
        return map;
    }();
    return *keywords;
}

} // namespace

bool KeywordSet::Contains(const wxString& word) {
    return GetKeywords().Contains(word);
}
