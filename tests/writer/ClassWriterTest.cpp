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

std::string Declarations(const std::string& variant = "g") {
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
          "  Method method;\n", "  Helper.Nested nested;\n", "  static int counter;\n"})
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
}

TEST(ClassWriter, WritesMethodHeadersWithModifiersTypeParametersAndThrows) {
    std::string text = Declarations();
    for (const char* line :
         {"  public static void staticMethod(int a, long b, String c)\n  {\n  }\n",
          "  public void instanceMethod(long a, int b)\n",
          "  public abstract <T extends Comparable<T>> T max(List<? super T> arg1)\n"
          "    throws IOException, IllegalStateException;\n",
          "  native void nativeMethod();\n",
          // The type variable, not its erasure Exception, as the source declared it.
          "  <X extends Exception> void rethrow(Class<X> type)\n    throws X, IOException\n",
          "  Declarations(int size)\n  {\n  }\n"})
        EXPECT_TRUE(Contains(text, line)) << line << "\n" << text;
    // The public no-argument constructor that held only super() is the compiler's own.
    EXPECT_FALSE(Contains(text, "public Declarations()")) << text;
}

TEST(ClassWriter, NamesParametersBySlotWithoutDebugInformation) {
    std::string text = Declarations("gnone");
    EXPECT_TRUE(Contains(text, "public static void staticMethod(int arg0, long arg1, String arg3)")) << text;
    EXPECT_TRUE(Contains(text, "public void instanceMethod(long arg1, int arg3)")) << text;
}

TEST(ClassWriter, WritesAnnotationsAndDeprecation) {
    std::string text = Declarations();
    EXPECT_TRUE(Contains(text, "  @Declarations.Marker(\"x\")\n  void annotatedOnce()\n")) << text;
    EXPECT_TRUE(Contains(text, "  @Declarations.Marker(value=\"y\", other=2)\n"
                               "  void annotatedTwice(@Declarations.Marker(\"p\") int p)\n"))
        << text;
    // An annotation says it already; the comment is only for the bare attribute.
    EXPECT_TRUE(Contains(text, "  @Deprecated\n  void deprecatedByAnnotation()\n")) << text;
    EXPECT_TRUE(Contains(text, "  /**\n   * @deprecated\n   */\n  void deprecatedByTag()\n")) << text;

    std::string annotated = DecompileFixture("g", "fixtures/writer/Annotated.class");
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
        {"fixtures/writer/Tag.class", "\n@interface Tag\n{\n  public abstract Class<?> type();\n"},
        {"Unnamed.class", "import fixtures.writer.Helper;\n\npublic class Unnamed\n{\n  Helper helper;\n}"},
    };
    for (const Case& c : cases) {
        std::string text = DecompileFixture("g", c.entry);
        EXPECT_TRUE(Contains(text, c.header)) << c.entry << "\n" << text;
    }
    EXPECT_EQ(0u, DecompileFixture("g", "Unnamed.class").find("import ")) << "no package statement";
}

TEST(ClassWriter, WritesMemberClassesOnceInTheirDeclaringClass) {
    std::string text = Declarations();
    EXPECT_TRUE(Contains(
        text, "  static abstract interface Shape extends Comparable<Declarations.Shape>, Cloneable\n"))
        << text;
    EXPECT_TRUE(
        Contains(text, "  protected static enum Color\n  {\n    RED, GREEN, BLUE;\n\n    int code()\n"))
        << text;
    EXPECT_FALSE(Contains(text, "valueOf")) << text;
    EXPECT_FALSE(Contains(text, "values()")) << text;
    EXPECT_TRUE(
        Contains(text, "  public static @interface Marker\n  {\n    public abstract String value();\n"))
        << text;
    // A constructor with a parameter stays even when its body is empty.
    EXPECT_TRUE(Contains(text, "  static class StaticMember\n  {\n    StaticMember(String name)\n")) << text;
    // The outer instance of a non-static member class is not a parameter of the source.
    EXPECT_TRUE(Contains(text, "  public class Member\n  {\n    public Member(String name)\n")) << text;
}

TEST(ClassWriter, WritesMembersOfMembersOnlyInsideTheirOwnClass) {
    // Deep's InnerClasses attribute lists Deep$Middle$Innermost too, so the reader hands it
    // to Deep as well as to Deep$Middle; it must appear once, inside Middle.
    std::string text = DecompileFixture("g", "fixtures/writer/Deep.class");
    size_t first = text.find("class Innermost");
    ASSERT_NE(std::string::npos, first) << text;
    EXPECT_EQ(std::string::npos, text.find("class Innermost", first + 1)) << text;
    EXPECT_TRUE(Contains(text, "\n    class Innermost\n    {\n      Innermost()\n")) << text;
    EXPECT_LT(text.find("  class Middle\n"), first) << text;
}

TEST(ClassWriter, WritesAFailedMethodAsErrorAndListing) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    auto prepared = Prepare(loader, "fixtures/writer/Declarations.class");
    for (Method* method : prepared->classFile.methods)
        if (prepared->classFile.constantPool.GetConstantUtf8Text(method->nameIndex) == wxT("compute"))
            method->failed = 1;
    std::string text = prepared->Write();
    EXPECT_TRUE(Contains(text, "  // ERROR //\n  static int compute()\n  {\n    // Byte code:\n"
                               "    //   0: iconst_1\n    //   1: ireturn\n  }\n"))
        << text;
}
