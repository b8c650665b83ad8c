// Erasures and generic-ness of type signatures, as the writer decides casts by them.
#include "writer/GenericTypes.h"

#include <gtest/gtest.h>

TEST(GenericTypes, ErasesTypeVariablesToTheirFirstBound) {
    struct Case {
        const char* type;
        const char* methodSignature;
        const char* classSignature;
        const char* erasure;
    } cases[] = {
        {"TT;", "<T:Ljava/lang/Throwable;>(Ljava/lang/Class<TT;>;)TT;", "", "Ljava/lang/Throwable;"},
        {"[[TT;", "<T:Ljava/lang/Object;>()[[TT;", "", "[[Ljava/lang/Object;"},
        // No class bound: the first interface bound.
        {"TT;", "<T::Ljava/lang/Comparable<-TT;>;:Ljava/io/Serializable;>()TT;", "",
         "Ljava/lang/Comparable;"},
        // The method's type parameter hides the class's of the same name.
        {"TE;", "<E:Ljava/lang/Number;>()TE;", "<E:Ljava/lang/String;>Ljava/lang/Object;",
         "Ljava/lang/Number;"},
        {"TE;", "", "<K:Ljava/lang/Object;E:Ljava/lang/Enum<TE;>;>Ljava/lang/Object;", "Ljava/lang/Enum;"},
        // A bound that is another type variable.
        {"[TT;", "<U:Ljava/lang/Number;T:TU;>()V", "", "[Ljava/lang/Number;"},
        // Declared by an enclosing class, or bounded in a cycle: Object.
        {"TX;", "<T:Ljava/lang/Object;>()V", "<E:Ljava/lang/Object;>Ljava/lang/Object;",
         "Ljava/lang/Object;"},
        {"TA;", "<A:TB;B:TA;>()V", "", "Ljava/lang/Object;"},
        {"Lp/Outer<TT;>.Inner<Ljava/util/List<TT;>;>;", "", "", "Lp/Outer$Inner;"},
        {"[Ljava/util/Map<**>;", "", "", "[Ljava/util/Map;"},
        {"I", "", "", "I"},
        // Malformed: an unterminated variable and bounds.
        {"TT", "", "", "Ljava/lang/Object;"},
        {"TT;", "<T:Ljava/util/List<>()V", "", "Ljava/lang/Object;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GenericTypes::GetErasure(c.type, c.methodSignature, c.classSignature), wxString(c.erasure))
            << c.type << " in " << c.methodSignature;
}

TEST(GenericTypes, TellsGenericTypesAndReturnTypes) {
    EXPECT_TRUE(GenericTypes::IsGeneric("TT;"));
    EXPECT_TRUE(GenericTypes::IsGeneric("[Ljava/util/List<*>;"));
    EXPECT_FALSE(GenericTypes::IsGeneric("Ljava/util/List;"));
    EXPECT_FALSE(GenericTypes::IsGeneric("[I"));
    EXPECT_TRUE(GenericTypes::IsTypeVariable("[[TE;"));
    EXPECT_FALSE(GenericTypes::IsTypeVariable("Ljava/util/List<TE;>;"));
    EXPECT_EQ(GenericTypes::GetReturnType("<T:Ljava/lang/Object;>(TT;)[TT;^Ljava/io/IOException;"),
              wxString("[TT;"));
    EXPECT_EQ(GenericTypes::GetReturnType("(I)V"), wxString("V"));
    EXPECT_EQ(GenericTypes::GetReturnType("no parameters"), wxString());
    wxArrayString types;
    ASSERT_TRUE(
        GenericTypes::GetParameterTypes("<T:Ljava/lang/Object;>(I[TT;Ljava/util/Map<TK;*>;J)V", types));
    ASSERT_EQ(types.GetCount(), 4u);
    EXPECT_EQ(types[1], wxString("[TT;"));
    EXPECT_EQ(types[2], wxString("Ljava/util/Map<TK;*>;"));
    types.Clear();
    EXPECT_FALSE(GenericTypes::GetParameterTypes("(I", types));
    EXPECT_FALSE(GenericTypes::GetParameterTypes("(Q)V", types));
}
