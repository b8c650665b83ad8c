// Type signatures as the analysis reads them to give variables generic types: substitution of
// type arguments (where a wildcard may stand and where not) and malformed input.
#include "analysis/GenericLocalTypes.h"

#include <gtest/gtest.h>

namespace {

wxArrayString Strings(std::initializer_list<const char*> items) {
    wxArrayString result;
    for (const char* item : items)
        result.Add(wxString::FromUTF8(item));
    return result;
}

} // namespace

TEST(GenericLocalTypes, SubstitutesTypeArgumentsWhereTheyCanStand) {
    struct Case {
        const char* type;
        const char* argument; // for the variable E (K is always Ljava/lang/String;)
        const char* expected; // empty: the type cannot be given
    };
    const Case cases[] = {
        {"Ljava/util/Iterator<TE;>;", "Ljava/lang/Integer;", "Ljava/util/Iterator<Ljava/lang/Integer;>;"},
        {"Ljava/util/Map$Entry<TK;Ljava/util/List<TE;>;>;", "TV;",
         "Ljava/util/Map$Entry<Ljava/lang/String;Ljava/util/List<TV;>;>;"},
        // An outermost type argument keeps the wildcard; the value itself takes its upper bound.
        {"Ljava/util/Iterator<TE;>;", "+TT;", "Ljava/util/Iterator<+TT;>;"},
        {"TE;", "+TT;", "TT;"},
        {"TE;", "-TT;", ""},
        {"TE;", "*", ""},
        // Deeper down a wildcard would be a capture: Set<Entry<K, capture>> is no Set<Entry<K, ?>>.
        {"Ljava/util/Set<Ljava/util/Map$Entry<TK;TE;>;>;", "*", ""},
        {"Ljava/util/List<+TE;>;", "+TT;", ""},
        // A variable the receiver does not bind (the method's own) gives no type.
        {"Ljava/util/List<TX;>;", "Ljava/lang/Integer;", ""},
        // Malformed signatures.
        {"Ljava/util/List<TE;", "Ljava/lang/Integer;", ""},
        {"Ljava/util/List<TE;>;extra", "Ljava/lang/Integer;", ""},
        {"T;", "Ljava/lang/Integer;", ""},
        {"", "Ljava/lang/Integer;", ""},
    };
    for (const Case& c : cases) {
        wxString result = GenericLocalTypes::Substitute(wxString::FromUTF8(c.type), Strings({"K", "E"}),
                                                        Strings({"Ljava/lang/String;", c.argument}));
        EXPECT_EQ(std::string(c.expected), std::string(result.utf8_str())) << c.type << " with E = " << c.argument;
    }
}

TEST(GenericLocalTypes, ReadsTypeParametersAndClassTypes) {
    wxArrayString names;
    wxArrayString bounds;
    ASSERT_TRUE(GenericLocalTypes::GetTypeParameters(
        wxS("<K::Ljava/lang/Comparable<-TK;>;V:TK;>Ljava/lang/Object;"), names, bounds));
    EXPECT_EQ(Strings({"K", "V"}), names);
    EXPECT_EQ(Strings({"Ljava/lang/Comparable<-TK;>;", "TK;"}), bounds);
    wxArrayString none;
    EXPECT_FALSE(GenericLocalTypes::GetTypeParameters(wxS("<K:"), none, none));

    wxString name;
    wxArrayString arguments;
    ASSERT_TRUE(GenericLocalTypes::SplitClassType(wxS("Ljava/util/Map<TK;*>;"), name, arguments));
    EXPECT_EQ(wxString(wxS("java/util/Map")), name);
    EXPECT_EQ(Strings({"TK;", "*"}), arguments);
    // A member type of a parameterised class is not read.
    wxArrayString ignored;
    EXPECT_FALSE(GenericLocalTypes::SplitClassType(wxS("La/Outer<TE;>.Inner;"), name, ignored));
}
