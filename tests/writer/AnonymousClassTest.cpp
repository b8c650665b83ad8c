// Anonymous classes written where their instances are created, and the source recompiled.
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(AnonymousClass, BodiesPrintAtTheCreationAndRecompile) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/anon/AnonymousClasses.class");
        // Interface and generic interface types, a class super type with the creation's own
        // arguments, captured values read under the captured local's name.
        for (const char* part : {"BY_LENGTH = new Comparator<String>()", "public int compare(String",
                                 "new Runnable()", "new AnonymousClasses.Counter()", "private int count;",
                                 "AnonymousClasses.this.total", "System.out.println(\"static\");"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        EXPECT_TRUE(Contains(text, "new AnonymousClasses.Base(")) << variant << "\n" << text;
        // No creation of a numbered class, no synthetic field, no second copy of a body.
        for (const char* absent : {"AnonymousClasses.1", "AnonymousClasses.4", "AnonymousClasses.6", "this$",
                                   "val$", "class 1", "// Byte code:"})
            EXPECT_FALSE(Contains(text, absent)) << variant << ": " << absent << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileWithJavac("fixtures/anon/AnonymousClasses.java", text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
}

// Past the nesting bound a body prints as a plain creation; the method around it survives.
TEST(AnonymousClass, NestingPastTheBoundFallsBackToAPlainCreation) {
    std::string text = DecompileFixture("g", "fixtures/anon/DeepAnonymous.class");
    EXPECT_TRUE(Contains(text, "public void outer()")) << text;
    EXPECT_FALSE(Contains(text, "// ERROR //")) << text;
    size_t inlined = 0;
    for (size_t at = text.find("new Runnable()"); at != std::string::npos;
         at = text.find("new Runnable()", at + 1))
        ++inlined;
    EXPECT_EQ(16u, inlined) << text;
    // The class past the bound keeps its own name, in a comment after the type it stands for.
    EXPECT_TRUE(Contains(text, "new Runnable /* anonymous class "
                               "fixtures.anon.DeepAnonymous$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1$1 */("))
        << text;
    EXPECT_FALSE(Contains(text, ".1")) << text;
}
