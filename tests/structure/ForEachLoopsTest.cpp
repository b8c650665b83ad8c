// Enhanced for loops rebuilt from javac's iterator and index loops, recompiled by javac.
#include "support/RecompileSupport.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ForEachLoops, IteratorAndArrayLoopsPrintAsEnhancedForAndRecompile) {
    const char* fixture = "fixtures/foreach/ForEachLoops.class";
    for (const char* variant : {"g", "r8"}) {
        std::string text = writer_testing::DecompileFixture(variant, fixture);
        for (const char* part :
             {// An Iterator and an int[] that javac kept in one slot.
              "for (int x : xs)", "for (int i : new int[] { 1, 2 })",
              // continue and break keep their meaning in the rebuilt loops.
              "for (String p : parts)", "for (CharSequence c : more)", "break;",
              // Nested loops, and an Iterable whose type javac takes from the receiver.
              "for (long[] row : grid)", "for (long v : row)",
              "for (Map.Entry<String, List<String>> e : names.entrySet())", "for (String n : e.getValue())",
              // An array of a type variable's elements, which javac casts to the erasure.
              "for (E e : type.getEnumConstants())",
              // The source's own index loop stays one.
              "for (i = 0; i < xs.length; i++)",
              // Labelled loops, whose Iterator and array temporaries shared a slot.
              "label9: for (String x : xs)", "continue label9;", "for (int[] row : grid)"})
            EXPECT_TRUE(Contains(text, part)) << variant << ": " << part << "\n" << text;
        for (const char* temporary : {".iterator()", ".hasNext()", ".length; for"})
            EXPECT_FALSE(Contains(text, temporary)) << variant << ": " << temporary << "\n" << text;
        std::string log;
        EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, "fixtures/foreach/ForEachLoops.java",
                                                               text, log))
            << variant << "\n"
            << log << "\n"
            << text;
    }
    // Without a table the loop variables are named by their types.
    std::string text = writer_testing::DecompileFixture("gnone", fixture);
    for (const char* part :
         {"for (String str : paramArrayOfString)", "for (CharSequence localCharSequence : paramIterable)"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
}
