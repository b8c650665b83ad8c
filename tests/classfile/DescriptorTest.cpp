// The descriptor and signature splitter on valid and malformed type strings.
#include "classfile/Descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One input and its expected split. For a malformed text, parameters and returned are fillers that
// the loop does not compare.
struct MethodCase {
    const char* text;
    Descriptor::Form form;
    bool valid;
    std::vector<std::string> parameters; ///< when valid
    const char* returned;                ///< when valid
};

const Descriptor::Form D = Descriptor::kDescriptor;
const Descriptor::Form S = Descriptor::kSignature;

} // namespace

TEST(Descriptor, SplitsMethodDescriptorsAndSignaturesAndRejectsMalformedOnes) {
    // The whole text must be used up, so a trailing space or a second V makes it malformed. V is
    // accepted as the return type but not as a parameter. In a signature a type argument has to be
    // a reference type, which is why List<I> fails while the wildcard bound [I, an array, passes.
    const std::vector<MethodCase> cases = {
        {"()V", D, true, {}, "V"},
        {"(IJ[Ljava/lang/String;[[D)Ljava/lang/Object;", D, true, {"I", "J", "[Ljava/lang/String;", "[[D"},
         "Ljava/lang/Object;"},
        {"(BCFSZ)[I", D, true, {"B", "C", "F", "S", "Z"}, "[I"},
        {"(La$b;)La;", D, true, {"La$b;"}, "La;"},
        // signatures: type parameters, wildcards, inner classes of parameterised types, throws
        {"<T:Ljava/lang/Object;>(TT;[TT;)TT;^Ljava/io/IOException;^TE;", S, true, {"TT;", "[TT;"}, "TT;"},
        {"<K::Ljava/lang/Comparable<-TK;>;V:Ljava/lang/Object;:Ljava/lang/Runnable;>(Ljava/util/Map<TK;*>;)V", S,
         true, {"Ljava/util/Map<TK;*>;"}, "V"},
        {"(Lp/Outer<TT;>.Inner<+[I>;)Lp/Outer<TT;>.Inner;", S, true, {"Lp/Outer<TT;>.Inner<+[I>;"},
         "Lp/Outer<TT;>.Inner;"},
        {"(I)V", S, true, {"I"}, "V"},
        // malformed in either form
        {"", D, false, {}, ""},
        {"I", D, false, {}, ""},
        {"(I", D, false, {}, ""},
        {"(I)", D, false, {}, ""},
        {"()", D, false, {}, ""},
        {"()X", D, false, {}, ""},
        {"(Q)V", D, false, {}, ""},
        {"(V)V", D, false, {}, ""},
        {"([)V", D, false, {}, ""},
        {"(L;)V", D, false, {}, ""},
        {"(Ljava/lang/String)V", D, false, {}, ""},
        {"(La//b;)V", D, false, {}, ""},
        {"(La/;)V", D, false, {}, ""},
        {"(La.b;)V", D, false, {}, ""},
        {"()VV", D, false, {}, ""},
        {"()V ", D, false, {}, ""},
        // what only a signature may hold is malformed in a descriptor
        {"(TT;)V", D, false, {}, ""},
        {"(Ljava/util/List<TT;>;)V", D, false, {}, ""},
        {"<T:Ljava/lang/Object;>()V", D, false, {}, ""},
        {"()V^Ljava/io/IOException;", D, false, {}, ""},
        // malformed signatures
        {"<>()V", S, false, {}, ""},
        {"<T>()V", S, false, {}, ""},
        {"<T:Ljava/lang/Object;()V", S, false, {}, ""},
        {"(T;)V", S, false, {}, ""},
        {"(TT)V", S, false, {}, ""},
        {"(Ljava/util/List<>;)V", S, false, {}, ""},
        {"(Ljava/util/List<TT;)V", S, false, {}, ""},
        {"(Ljava/util/List<I>;)V", S, false, {}, ""},
        {"(Lp/Outer<TT;>.;)V", S, false, {}, ""},
        {"()V^", S, false, {}, ""},
        {"()V^I", S, false, {}, ""},
    };
    for (const MethodCase& c : cases) {
        wxArrayString parameters;
        // Both outputs start with junk, so the checks below show that a failed split empties them
        // and that a successful one replaces them instead of appending.
        parameters.Add(wxS("left over"));
        wxString returned = wxS("left over");
        bool valid = Descriptor::SplitMethod(wxString::FromUTF8(c.text), c.form, parameters, returned);
        // Stops the test at the first wrong verdict, since the comparisons below depend on which
        // branch is right.
        ASSERT_EQ(c.valid, valid) << c.text;
        if (!valid) {
            EXPECT_TRUE(parameters.IsEmpty()) << c.text;
            EXPECT_TRUE(returned.empty()) << c.text;
            continue;
        }
        std::vector<std::string> got;
        for (const wxString& parameter : parameters)
            got.push_back(parameter.ToStdString());
        EXPECT_EQ(c.parameters, got) << c.text;
        EXPECT_EQ(std::string(c.returned), returned.ToStdString()) << c.text;
    }
}

TEST(Descriptor, SkipsOneFieldTypeAndStopsAtTheFirstMalformedOne) {
    // The types start at 0, 1, 4 and 9 and the text is 14 long: I, then [[J, then La/B; and
    // finally Lc.D;. SkipFieldType returns the index just past the type, so 1 leads to 4. It
    // returns the start unchanged when no valid type begins there.
    const wxString text = wxS("I[[JLa/B;Lc.D;");
    EXPECT_EQ(1u, Descriptor::SkipFieldType(text, 0, D));
    EXPECT_EQ(4u, Descriptor::SkipFieldType(text, 1, D));
    EXPECT_EQ(9u, Descriptor::SkipFieldType(text, 4, D));
    EXPECT_EQ(9u, Descriptor::SkipFieldType(text, 9, D)); // an inner-class suffix: not a descriptor
    EXPECT_EQ(text.length(), Descriptor::SkipFieldType(text, 9, S));
    EXPECT_EQ(text.length(), Descriptor::SkipFieldType(text, text.length(), S)); // at the end
    // V is refused unless the last argument allows it, which keeps void out of field and parameter
    // types.
    EXPECT_EQ(0u, Descriptor::SkipFieldType(wxS("V"), 0, D));
    EXPECT_EQ(1u, Descriptor::SkipFieldType(wxS("V"), 0, D, true));
    EXPECT_TRUE(Descriptor::IsFieldType(wxS("[Ljava/lang/Object;"), D));
    // One valid type at the front is not enough; IsFieldType wants the text to end right after it.
    EXPECT_FALSE(Descriptor::IsFieldType(wxS("Ljava/lang/Object;I"), D));
    EXPECT_FALSE(Descriptor::IsFieldType(wxS(""), S));
    EXPECT_EQ(2u, Descriptor::SlotCount(wxS("J")));
    EXPECT_EQ(2u, Descriptor::SlotCount(wxS("D")));
    // An array is a reference and takes one slot, whatever its element type; a long or double by
    // itself takes two.
    EXPECT_EQ(1u, Descriptor::SlotCount(wxS("[D")));
}

TEST(Descriptor, RefusesNestingPastItsBoundAndTooManyDimensions) {
    // Hostile nesting ends in a clean refusal, not a stack overflow.
    std::string deep = "(";
    // Builds 100000 nested type arguments and closes each one below, so the text is well formed
    // and depth is the sole reason to refuse it.
    for (int i = 0; i < 100000; ++i)
        deep += "La<";
    deep += "TT;";
    for (int i = 0; i < 100000; ++i)
        deep += ">;";
    deep += ")V";
    wxArrayString parameters;
    wxString returned;
    EXPECT_FALSE(Descriptor::SplitMethod(wxString::FromUTF8(deep), S, parameters, returned));
    // The same shape with two levels must pass, which shows that the refusal above is about depth
    // and not about the syntax.
    std::string shallow = "(La<La<TT;>;>;)V";
    EXPECT_TRUE(Descriptor::SplitMethod(wxString::FromUTF8(shallow), S, parameters, returned));
    // The JVM allows at most 255 array dimensions, so 255 brackets pass and one more fails.
    EXPECT_TRUE(Descriptor::IsFieldType(wxString(255, wxT('[')) + wxS("I"), D));
    EXPECT_FALSE(Descriptor::IsFieldType(wxString(256, wxT('[')) + wxS("I"), D));
}
