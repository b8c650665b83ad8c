// Values whose erased types differ from the generic types they are returned or stored as:
// the decompiled source casts them, and javac accepts it again.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const char kFixture[] = "fixtures/generics/GenericCasts.class";
const char kSource[] = "fixtures/generics/GenericCasts.java";

} // namespace

TEST(GenericCasts, ErasedValuesAreCastToTheirGenericTargetsAndRecompile) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, kFixture);
        for (const char* part : {// A field of a type variable, assigned an Object.
                                 "this.left = (L)NO_INIT;",
                                 // A String returned as a type variable.
                                 "return ((T)", "String",
                                 // The compiler's cast to a bound written as the type variable.
                                 "return ((T)", ".cast(",
                                 // Other type arguments of the same class, from fields with generic types.
                                 "return ((GenericCasts<A, B>[])EMPTY);", "return ((List<L>)this.items);",
                                 // A call's erased Object result returned as a type variable.
                                 "return ((V)",
                                 // An argument to a method of the class taking a type variable.
                                 "setRight(((R)",
                                 // A static call without arguments as a receiver infers Object: only the
                                 // erasure converts it.
                                 "Iterator<Class<?>> classes = (Iterator)Collections.emptySet().iterator();",
                                 "return ((Iterator)Collections.emptyList().iterator());",
                                 // Nor does it take an argument of a generic type; other receivers stay bare.
                                 "((Stream)Stream.empty()).collect(", "Thread.currentThread().setName(",
                                 // Values already of the declared type take no cast.
                                 "return this.left;", "return left();", "this.right = ", "return null;"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        EXPECT_FALSE(Contains(text, "this.right = (R)")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, kSource, text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

TEST(GenericCasts, LocalsAreDeclaredWithTheirGenericTypes) {
    for (const char* variant : {"g", "r8"}) {
        std::string text = DecompileFixture(variant, kFixture);
        for (const char* part : {"T t = (T)o;", "return t;", "T[] copy = (T[])Array.newInstance(",
                                 "return copy;", "List<L> copy = list;",
                                 // A call on getClass()'s result answers a Class<?>.
                                 "Class<E> type = (Class)array.getClass().getComponentType();"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
    }
    // Without the tables the locals have their erased types, and the returns cast them.
    std::string text = DecompileFixture("gnone", kFixture);
    for (const char* part :
         {"return ((T)paramObject);", "Object[] arrayOfObject = (Object[])Array.newInstance(",
          "return ((T[])arrayOfObject);"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
}

// The casts are decided by their pass before writing; the writer prints what the model holds
// and decides none itself: without the pass, the same code prints with no cast at all, the
// checkcast the compiler emitted kept as it is.
TEST(GenericCasts, ArePrintedOnlyAsThePassDecidedThem) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    wxArrayString skipped;
    skipped.Add(wxT("generic-casts"));
    DecompileOptions options;
    options.skippedPasses = &skipped;
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    Decompiler::DecompileClass(loader, printer, wxString::FromUTF8(kFixture), options);
    std::string text = Text(stream);
    for (const char* cast : {"(L)NO_INIT", "return ((T)", "((GenericCasts<A, B>[])EMPTY)", "((List<L>)this.items)",
                             "setRight(((R)", "(Iterator)Collections", "((Stream)Stream.empty())"})
        EXPECT_FALSE(Contains(text, cast)) << cast << "\n" << text;
    for (const char* bare : {"return this.items;", "return EMPTY;", "Collections.emptyList().iterator();",
                             "Stream.empty().collect(", "return ((Throwable)type.cast(", "(Object[])Array.newInstance("})
        EXPECT_TRUE(Contains(text, bare)) << bare << "\n" << text;
    EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
}
