// The class writer end to end: fixtures compiled by javac, decompiled through the export
// printer, checked against the declarations they must produce.
#include "writer/ClassWriter.h"

#include "tests/writer/WriterTestSupport.h"

#include <gtest/gtest.h>

using namespace writer_testing;

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Without line numbers the layout is the printer's default one, which the texts below show.
std::string Declarations(const std::string& variant = "gnone") {
    return DecompileFixture(variant, "fixtures/writer/Declarations.class");
}

} // namespace

TEST(ClassWriter, WritesPackageImportsAndGenericHeader) {
    std::string text = Declarations();
    EXPECT_EQ(0u, text.find("package fixtures.writer;\n\nimport java.io.IOException;\n")) << text;
    // Sorted by name; java.lang and the class's own package are not imported.
    EXPECT_TRUE(
        Contains(text, "import java.lang.reflect.Method;\nimport java.util.List;\nimport java.util.Map;\n"))
        << text;
    EXPECT_FALSE(Contains(text, "import java.lang.String")) << text;
    EXPECT_FALSE(Contains(text, "import fixtures.writer")) << text;
    EXPECT_TRUE(Contains(text,
                         "/**\n * @deprecated\n */\npublic abstract class Declarations<K, V extends Number>\n"
                         "  implements Comparable<Declarations<K, V>>, Cloneable\n{"))
        << text;
}

TEST(ClassWriter, WritesFieldsWithConstantValuesAsLiterals) {
    std::string text = Declarations();
    for (const char* line :
         {"  static final int FIVE = 5;\n", "  static final long LONG_FIVE = 5L;\n",
          "  static final boolean FLAG = true;\n", "  static final char LETTER = 'A';\n",
          "  static final float HALF = 0.5F;\n", "  static final double NAN = (0.0D / 0.0D);\n",
          "  static final String TEXT = \"a\\tb\";\n",
          "  protected volatile transient Map<K, ? extends Number> map;\n", "  int[][] grid;\n",
          "  Method method;\n", "  Helper.Nested nested;\n",
          // Moved out of the static initialiser.
          "  static int counter = compute();\n"})
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
}

TEST(ClassWriter, WritesMethodHeadersWithModifiersTypeParametersAndThrows) {
    std::string text = Declarations();
    for (const char* line :
         {"  public static void staticMethod(int paramInt, long paramLong, String paramString)\n  {\n  }\n",
          "  public abstract <T extends Comparable<T>> T max(List<? super T> arg1)\n"
          "    throws IOException, IllegalStateException;\n",
          "  native void nativeMethod();\n",
          // The type variable, not its erasure Exception, as the source declared it.
          "  <X extends Exception> void rethrow(Class<X> paramClass)\n    throws X, IOException\n",
          // super() and the final return are gone from the bodies.
          "  Declarations(int paramInt)\n  {\n    this.grid = new int[paramInt][paramInt];\n  }\n",
          "  static int compute()\n  {\n    return 1;\n  }\n"})
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
    // The public no-argument constructor that holds only super() stays: beside another
    // constructor it cannot be the compiler's own. The static initialiser that only
    // assigned counter is gone.
    EXPECT_TRUE(Contains(text, "  public Declarations()\n  {\n  }\n")) << text;
    EXPECT_FALSE(Contains(text, "\n  static\n")) << text;
}

TEST(ClassWriter, NamesParametersFromTheVariablesOrBySlot) {
    std::string text = Declarations("g");
    EXPECT_TRUE(Contains(text, "public static void staticMethod(int a, long b, String c)")) << text;
    EXPECT_TRUE(Contains(text, "public void instanceMethod(long a, int b)")) << text;
    // No code, no variables: named after the slot.
    EXPECT_TRUE(Contains(text, "public abstract void abstractPair(long arg1, int arg3);")) << text;
    EXPECT_TRUE(Contains(text, "static native void nativeTriple(int arg0, long arg1, String arg3);")) << text;
}

TEST(ClassWriter, WritesAnnotationsAndDeprecation) {
    std::string text = Declarations();
    EXPECT_TRUE(Contains(text, "  @Declarations.Marker(\"x\")\n  void annotatedOnce()\n")) << text;
    EXPECT_TRUE(Contains(text, "  @Declarations.Marker(value=\"y\", other=2)\n"
                               "  void annotatedTwice(@Declarations.Marker(\"p\") int paramInt)\n"))
        << text;
    // An annotation says it already; the comment is only for the bare attribute.
    EXPECT_TRUE(Contains(text, "  @Deprecated\n  void deprecatedByAnnotation()\n")) << text;
    EXPECT_TRUE(Contains(text, "  /**\n   * @deprecated\n   */\n  void deprecatedByTag()\n")) << text;

    std::string annotated = DecompileFixture("gnone", "fixtures/writer/Annotated.class");
    EXPECT_TRUE(Contains(annotated, "import java.net.URI;\nimport java.util.Set;\n"
                                    "import java.util.concurrent.TimeUnit;\n"))
        << annotated;
    EXPECT_TRUE(Contains(annotated,
                         "@Declarations.Marker(value=\"c\", other=3)\n"
                         "@Tag(type=TimeUnit.class, level=Level.HIGH, names={})\npublic class Annotated\n"))
        << annotated;
}

TEST(ClassWriter, WritesEveryKindOfClassHeader) {
    struct Case {
        const char* entry;
        const char* header;
    } cases[] = {
        {"fixtures/writer/Level.class", "package fixtures.writer;\n\nenum Level\n{\n  LOW, HIGH;\n"},
        {"fixtures/writer/Plain.class", "package fixtures.writer;\n\nabstract interface Plain\n{\n"
                                        "  public abstract void run();\n}"},
        {"fixtures/writer/Tag.class", "\n@interface Tag\n{\n  Class<?> type() default Object.class;\n"},
        {"Unnamed.class", "import fixtures.writer.Helper;\n\npublic class Unnamed\n{\n  Helper helper;\n}"},
    };
    for (const Case& c : cases) {
        std::string text = DecompileFixture("gnone", c.entry);
        EXPECT_TRUE(Contains(text, c.header)) << c.entry << "\n" << text;
    }
    EXPECT_EQ(0u, DecompileFixture("gnone", "Unnamed.class").find("import ")) << "no package statement";
}

TEST(ClassWriter, WritesMemberClassesOnceInTheirDeclaringClass) {
    std::string text = Declarations();
    EXPECT_TRUE(
        Contains(text, "  abstract interface Shape extends Comparable<Declarations.Shape>, Cloneable\n"))
        << text;
    EXPECT_TRUE(Contains(text, "  protected enum Color\n  {\n    RED, GREEN, BLUE;\n\n    int code()\n"))
        << text;
    EXPECT_FALSE(Contains(text, "valueOf(")) << text;
    EXPECT_FALSE(Contains(text, "[] values()")) << text;
    EXPECT_TRUE(Contains(
        text, "  public @interface Marker\n  {\n    String value();\n\n    int other() default 1;\n"))
        << text;
    // A constructor with a parameter stays even when its body is empty.
    EXPECT_TRUE(Contains(text, "  static class StaticMember\n  {\n    StaticMember(String paramString)\n"))
        << text;
    // The outer instance of a non-static member class is not a parameter of the source.
    EXPECT_TRUE(Contains(text, "  public class Member\n  {\n    public Member(String paramString)\n"))
        << text;
}

TEST(ClassWriter, WritesMembersOfMembersOnlyInsideTheirOwnClass) {
    // Deep's InnerClasses attribute lists Deep$Middle$Innermost too, so the reader hands it
    // to Deep as well as to Deep$Middle; it must appear once, inside Middle.
    std::string text = DecompileFixture("gnone", "fixtures/writer/Deep.class");
    size_t first = text.find("class Innermost");
    ASSERT_NE(std::string::npos, first) << text;
    EXPECT_EQ(std::string::npos, text.find("class Innermost", first + 1)) << text;
    // The constructors that take only the enclosing instance are the compiler's own.
    EXPECT_TRUE(Contains(text, "\n    class Innermost\n    {\n    }\n")) << text;
    EXPECT_FALSE(Contains(text, "Middle()")) << text;
    EXPECT_LT(text.find("  class Middle\n"), first) << text;
}

TEST(ClassWriter, WritesAFailedMethodAsErrorAndListing) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/gnone"));
    auto prepared = Prepare(loader, "fixtures/writer/Declarations.class");
    for (Method* method : prepared->classFile.methods)
        if (prepared->classFile.constantPool.GetConstantUtf8Text(method->nameIndex) == wxT("compute") ||
            prepared->classFile.constantPool.GetConstantUtf8Text(method->nameIndex) == wxT("rethrow"))
            method->failed = 1;
    std::string text = prepared->Write();
    EXPECT_TRUE(Contains(text, "  // ERROR //\n  static int compute()\n  {\n    // Byte code:\n"
                               "    //   0: iconst_1\n    //   1: ireturn\n  }\n"))
        << text;
    // A header that starts with type parameters starts its own line after the marker.
    EXPECT_TRUE(Contains(text, "  // ERROR //\n  <X extends Exception> void rethrow(Class<X> paramClass)\n"))
        << text;
}

TEST(ClassWriter, MovesLeadingFieldAssignmentsIntoTheDeclarations) {
    for (const char* variant : {"gnone", "g"}) {
        std::string text = DecompileFixture(variant, "fixtures/writer/InitialValues.class");
        // Only the run of static assignments before the first other statement moves.
        for (const char* line : {"  static int a = 1;\n", "  static int b = 2;\n", "  static int c;\n",
                                 "  int x = 10;\n", "  String s = \"s\";\n", "  int y;\n"})
            EXPECT_TRUE(Contains(text, line)) << variant << ": " << line << "\n" << text;
        EXPECT_TRUE(Contains(text, "touch();")) << text;
        EXPECT_TRUE(Contains(text, "c = 3;")) << text;
        // Both constructors lose the copied assignments; the emptied public one stays, as
        // the class has another, which keeps its own statement.
        EXPECT_TRUE(Contains(text, "  public InitialValues()\n  {\n  }\n")) << variant << "\n" << text;
        EXPECT_FALSE(Contains(text, "this.x = 10")) << text;
        EXPECT_TRUE(Contains(text, "this.y = ")) << text;
    }
}

TEST(ClassWriter, ImportsTheTypesMethodBodiesName) {
    std::string text = DecompileFixture("gnone", "fixtures/writer/BodyTypes.class");
    EXPECT_TRUE(Contains(text, "import java.util.ArrayList;\nimport java.util.concurrent.TimeUnit;\n"))
        << text;
    EXPECT_TRUE(Contains(text, "TimeUnit.SECONDS")) << text;
}

TEST(ClassWriter, AListingEndsOnItsOwnLineWhenTheClassHasLineNumbers) {
    // Aligned to line numbers, the listing's comment lines have none: the closing brace must
    // still not join the last of them, where it would be commented out.
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/r8"));
    auto prepared = Prepare(loader, "fixtures/polish/Planet.class");
    for (Method* method : prepared->classFile.methods)
        if (prepared->classFile.constantPool.GetConstantUtf8Text(method->nameIndex) == wxT("label"))
            method->failed = 1;
    std::string text = prepared->Write();
    EXPECT_TRUE(Contains(text, ": areturn\n  }")) << text;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t comment = line.find("//");
        if (comment != std::string::npos) {
            EXPECT_EQ(std::string::npos, line.find_first_of("{}", comment)) << line;
        }
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

TEST(ClassWriter, WritesAnnotationElementsWithTheirDefaults) {
    std::string text = DecompileFixture("g", "fixtures/polish/Defaults.class");
    const char* expected[] = {
        "  String value() default \"x\";\n",
        "  int count() default 3;\n",
        "  long big() default 4L;\n",
        "  char letter() default 'q';\n",
        "  boolean flag() default true;\n",
        "  Class<?> type() default String.class;\n",
        "  ElementType where() default ElementType.FIELD;\n",
        "  String[] names() default {\"a\", \"b\"};\n",
        "  Retention meta() default @Retention(RetentionPolicy.CLASS);\n",
        "  int required();\n",
    };
    for (const char* part : expected)
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    EXPECT_FALSE(Contains(text, "abstract")) << text;
}

TEST(ClassWriter, WritesAPackageInfoAsItsAnnotatedPackageDeclaration) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        SCOPED_TRACE(variant);
        EXPECT_EQ("@Deprecated\n"
                  "@Defaults(required=7, value=\"pkg\")\n"
                  "package fixtures.polish.pkg;\n"
                  "\n"
                  "import fixtures.polish.Defaults;",
                  DecompileFixture(variant, "fixtures/polish/pkg/package-info.class"));
    }
}

TEST(ClassWriter, WritesEnumConstantsWithArgumentsAndBodies) {
    // javac fills the values array in a synthetic $values(), so the constants come from the
    // enum fields' creations; the compiler's own members and arguments stay hidden.
    EXPECT_TRUE(Contains(DecompileFixture("gnone", "fixtures/polish/Planet.class"),
                         "public enum Planet\n"
                         "{\n"
                         "  MERCURY(1, \"m\"),\n"
                         "  VENUS(2, \"v\")\n"
                         "  {\n"
                         "    String label()\n"
                         "    {\n"
                         "      return \"evening star\";\n"
                         "    }\n"
                         "  },\n"
                         "  EARTH(3, null);\n"
                         "\n"
                         "  private final int order;\n"));
    EXPECT_EQ("package fixtures.polish;\n"
              "\n"
              "enum Op\n"
              "{\n"
              "  PLUS\n"
              "  {\n"
              "    int apply(int paramInt1, int paramInt2)\n"
              "    {\n"
              "      return (paramInt1 + paramInt2);\n"
              "    }\n"
              "  },\n"
              "  MINUS\n"
              "  {\n"
              "    int apply(int paramInt1, int paramInt2)\n"
              "    {\n"
              "      return (paramInt1 - paramInt2);\n"
              "    }\n"
              "  };\n"
              "\n"
              "  abstract int apply(int arg1, int arg2);\n"
              "}",
              DecompileFixture("gnone", "fixtures/polish/Op.class"));
    for (const char* variant : {"g", "gnone", "r8"}) {
        SCOPED_TRACE(variant);
        std::string text = DecompileFixture(variant, "fixtures/polish/Planet.class");
        for (const char* part :
             {"MERCURY(1, \"m\"),\n", "EARTH(3, null);\n", "HOME = EARTH;", "private Planet(int "})
            EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
        for (const char* hidden : {"$values", "values()", "valueOf", "MERCURY =", "\"MERCURY\"",
                                   "Planet(String", "$VALUES", "class Planet$1", "Planet.1"})
            EXPECT_FALSE(Contains(text, hidden)) << hidden << "\n" << text;
        std::string op = DecompileFixture(variant, "fixtures/polish/Op.class");
        EXPECT_TRUE(Contains(op, "PLUS")) << op;
        EXPECT_EQ(std::string::npos, op.find("PLUS", op.find("PLUS") + 1)) << op;
    }
}
