// Records and sealed hierarchies compiled by javac 17: written as the declarations the source
// has, without the members javac generates, and accepted by javac again.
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

// The check does not stop the calling test on failure, so later variants and units are still
// tried.
void ExpectRecompiles(const std::string& variant, const std::string& source, const std::string& text) {
    std::string log;
    EXPECT_EQ(0, testing_support::RecompileAgainstFixtures(variant, source, text, log)) << variant << "\n"
                                                                                        << log << "\n"
                                                                                        << text;
}

} // namespace

TEST(RecordWriter, RecordsHideTheMembersJavacGeneratesAndRecompile) {
    // Records cannot be compiled for release 8, so only these two variants are read.
    for (const char* variant : {"g", "gnone"}) {
        SCOPED_TRACE(variant);
        // The component names are expected from gnone as well: a record's class file lists its
        // components by name, apart from any variable table.
        std::string text = DecompileFixture(variant, "fixtures/java17/Records.class");
        // Point and Empty must come out without members, which means that constructor, accessors
        // and the three Object methods were all recognised as generated. Methods written by hand,
        // such as lo() and toString(), must stay.
        for (const char* part :
             {"  record Point(int x, int y)\n  {\n  }", "  record Empty()\n",
              "record Wide(long a, double b, TimeUnit unit)",
              "public record Pair<A, B extends Comparable<B>>(A first, List<B> second)",
              "implements Comparable<Records.Pair<A, B>>",
              "record Measured(@Records.Unit(\"m\") double length)",
              "record Values<T>(String name, T... items)",
              // A canonical constructor that does more than assign is kept; one that ends with
              // the assignments is written compact, without them.
              "    Range(int lo, int hi)\n", "this.lo = Math.min(lo, hi);", "    public Pair\n    {\n",
              "Objects.requireNonNull(first);", "static int arity()", "public String toString()",
              "public boolean equals(Object", "public int hashCode()", "public int lo()"})
            EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
        // Java does not allow extends Record in source, nor assignments to the fields in a compact
        // constructor. ObjectMethods is the bootstrap class behind the generated equals, hashCode
        // and toString, so its name would betray one that was not removed.
        for (const char* part : {"extends Record", "ObjectMethods", "private final", "public int x()",
                                 "this.x = x", "this.first = first", "public List<B> second()",
                                 "static record", "final record", "public double b()"})
            EXPECT_FALSE(Contains(text, part)) << part << "\n" << text;
        ExpectRecompiles(variant, "fixtures/java17/Records.java", text);
    }
}

TEST(RecordWriter, AMemberRecordOpenedOnItsOwnKeepsEveryConstructorParameter) {
    // Nested records are static: no parameter is an enclosing instance.
    std::string text = DecompileFixture("g", "fixtures/java17/Records$Range.class");
    // Were the first parameter taken for an outer instance, as in an inner class, lo would be
    // missing here.
    EXPECT_TRUE(Contains(text, "record Range(int lo, int hi)")) << text;
    EXPECT_TRUE(Contains(text, "Range(int lo, int hi)\n")) << text;
    EXPECT_TRUE(Contains(text, "Range(int n)")) << text;
    // A constructor other than the canonical one must begin by calling another constructor, here
    // with 0 for lo and n for hi.
    EXPECT_TRUE(Contains(text, "this(0, n);")) << text;
}

TEST(RecordWriter, SealedAndNonSealedTypesNameTheirPermittedSubclasses) {
    struct Unit {
        const char* entry;
        const char* source;
        std::vector<const char*> parts;
    };
    // No flag in the class file says non-sealed. It follows from a sealed direct supertype and a
    // class that is itself neither sealed nor final, so Free and Triangle need the word and the
    // final Square does not.
    const Unit units[] = {
        {"fixtures/java17/Shapes.class",
         "fixtures/java17/Shapes.java",
         {"sealed interface Shapes\n  permits Shapes.Circle, Shapes.Polygon, Square\n",
          "public static abstract sealed class Polygon\n  implements Shapes\n  permits Triangle, "
          "Shapes.Polygon.Free\n",
          "static non-sealed class Free extends Shapes.Polygon", "public record Circle(double r)"}},
        // The super class is another unit's member: the pipeline reads it to see it is sealed.
        {"fixtures/java17/Triangle.class",
         "fixtures/java17/Triangle.java",
         {"non-sealed class Triangle extends Shapes.Polygon"}},
        {"fixtures/java17/Square.class",
         "fixtures/java17/Square.java",
         {"final class Square\n  implements Shapes"}},
    };
    for (const Unit& unit : units) {
        for (const char* variant : {"g", "gnone"}) {
            // The trace names entry and variant for each failure below, including those raised
            // inside ExpectRecompiles.
            SCOPED_TRACE(std::string(unit.entry) + " " + variant);
            std::string text = DecompileFixture(variant, unit.entry);
            for (const char* part : unit.parts)
                EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
            // The two modifiers exclude each other, so a final subclass of a sealed type must not
            // get both.
            EXPECT_FALSE(Contains(text, "non-sealed final")) << text;
            ExpectRecompiles(variant, unit.source, text);
        }
    }
    // An enum whose constants have bodies is sealed by javac alone.
    std::string planets = DecompileFixture("g", "fixtures/polish/Planet.class");
    // Java does not allow sealed or permits on an enum declaration, so neither word may be taken
    // over from the class file.
    EXPECT_FALSE(Contains(planets, "sealed")) << planets;
    EXPECT_FALSE(Contains(planets, "permits")) << planets;
}
