// Locals of classes compiled without any debug information, for the Java 8 class files
// (StringBuilder concatenation) and the current ones (invokedynamic concatenation): each
// variable's declared type follows its stores and uses, and the source recompiles and runs
// as the original.
#include "loader/DirectoryLoader.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an exception, so a missing log or output
// shows up as empty text in the expectation that reads it.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hands back the raw status of std::system. Callers compare it with 0 only, because a non-zero
// value is a wait status on POSIX and not the plain exit code of the command.
int Shell(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

TEST(UntypedLocals, TypesFollowStoresAndUsesAndTheSourceRunsAsTheOriginal) {
    struct Case {
        const char* what;
        const char* expected;
    };
    // Each `expected` is searched as an exact substring of the whole source, so spacing, casts and
    // generated names such as c1 and c2 are part of the check. The same list has to hold for both
    // option sets.
    const Case cases[] = {
        {"boolean from a boolean call", "boolean bool = paramString.isEmpty();"},
        {"char from charAt", "char c1 = paramString.charAt(0);"},
        {"char converted back", "char c2 = (char)(c1 + 1);"},
        {"append(int) of a char", "localStringBuilder.append(((int)c1));"},
        {"char conditional to append(char)", "((paramString.length() > 2) ? 'B' : 'C')"},
        {"char passed as an int", "paramString.indexOf(((int)c))"},
        {"short accumulated", "short s = 3;"},
        {"byte converted", "byte b = (byte)paramArrayOfInt[0];"},
        {"list met by Object parameters", "List localList = (List)paramMap.get(paramString1);"},
        {"store of a later variable", "String str1 = null;"},
        {"counter after a for-each", "int k = 0;"},
        {"flag read after a loop", "boolean bool = false;"},
        {"element of the type variable", "for (E localObject : paramCollection)"},
        {"iterator of an Iterable<T>", "Iterator<T> localIterator1 = paramIterable1.iterator();"},
        {"entry of a field's map", "Map.Entry<K, List<V>> localEntry = "},
        {"iterator a superclass declares", "Iterator<K> localIterator = paramLinkedHashSet.iterator();"},
        {"raw where an Object meets a K parameter", "TreeSet localTreeSet = this.order;"},
        {"cast of this that erasure removed", "return ((UntypedLocals.Weights<K1, V>)this);"},
        {"conditional of two classes",
         "CharSequence localCharSequence = (paramBoolean) ? localStringBuilder.append(paramCharSequence) : \"plain\";"},
    };
    // Both sets pass -g:none, so the class carries no variable names or types to read back; only
    // the class file level, and with it the form of string concatenation, differs.
    const char* const configurations[] = {"--release 8 -g:none", "-g:none"};
    const std::string source =
        std::string(VORLEK_SOURCE_DIR) + "/tests/fixtures/fixtures/locals/UntypedLocals.java";
    for (const char* options : configurations) {
        // Both passes share the same cases, so a failure needs the options to tell which pass it
        // came from.
        SCOPED_TRACE(options);
        std::string dir = testing_support::MakeTempDir();
        ASSERT_EQ(
            0, Shell("mkdir -p '" + dir + "/original' '" + dir + "/src/fixtures/locals' '" + dir + "/out'"));
        ASSERT_EQ(0, Shell("javac -nowarn " + std::string(options) + " -d '" + dir + "/original' '" + source +
                           "'"));
        DirectoryLoader loader(wxString::FromUTF8(dir + "/original/"));
        std::string text = writer_testing::DecompileEntry(loader, "fixtures/locals/UntypedLocals.class");
        // Stops the test here, since a method listed as byte code would make the recompile and the
        // output comparison below pointless.
        ASSERT_EQ(std::string::npos, text.find("// ERROR //")) << text;
        for (const Case& c : cases)
            EXPECT_NE(std::string::npos, text.find(c.expected)) << c.what << "\n" << text;

        std::string recompiled = dir + "/src/fixtures/locals/UntypedLocals.java";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before javac reads it.
        std::ofstream(recompiled) << text;
        int status = Shell("javac -nowarn -encoding UTF-8 -d '" + dir + "/out' '" + recompiled + "' > '" +
                           dir + "/javac.log' 2>&1");
        EXPECT_EQ(0, status) << ReadAll(dir + "/javac.log") << "\n" << text;
        // Without a successful compile there is nothing to run, and a comparison would only bury
        // the javac log under a second failure.
        if (status == 0) {
            // Standard error goes into the same file, so a stack trace counts as output and takes
            // part in the comparison.
            Shell("java -cp '" + dir + "/original' fixtures.locals.UntypedLocals > '" + dir +
                  "/original.txt' 2>&1");
            Shell("java -cp '" + dir + "/out' fixtures.locals.UntypedLocals > '" + dir +
                  "/recompiled.txt' 2>&1");
            std::string expected = ReadAll(dir + "/original.txt");
            // Two runs that fail in the same way would also print equal text; this marker shows
            // that the original program really produced its results.
            EXPECT_NE(std::string::npos, expected.find("h104B:hi")) << expected;
            EXPECT_EQ(expected, ReadAll(dir + "/recompiled.txt")) << text;
        }
        Shell("rm -rf '" + dir + "'");
    }
}

// A class whose variables need the supertypes of classes the archive does not hold still
// decompiles with the types the byte code names, and the export's -v report says which
// classes were missing.
TEST(UntypedLocals, MissingClassesKeepTheDeclaredTypesAndAreReported) {
    std::string dir = testing_support::MakeTempDir();
    ASSERT_EQ(0, Shell("mkdir -p '" + dir + "/src/p' '" + dir + "/classes'"));
    // One source file declares four classes, but javac writes a class file for each. `b` receives
    // a Left or a Right, so finding their common type needs the supertypes of both, and those are
    // left out of the archive below.
    std::ofstream(dir + "/src/p/Uses.java") << "package p;\n"
                                               "class Base { int size() { return 1; } }\n"
                                               "class Left extends Base { }\n"
                                               "class Right extends Base { }\n"
                                               "public class Uses {\n"
                                               "  static int pick(boolean left) {\n"
                                               "    Base b;\n"
                                               "    if (left) b = new Left(); else b = new Right();\n"
                                               "    return b.size();\n"
                                               "  }\n"
                                               "}\n";
    ASSERT_EQ(0, Shell("javac -nowarn -g:none -d '" + dir + "/classes' '" + dir + "/src/p/Uses.java'"));
    // Only the class that uses the others goes into the archive.
    ASSERT_EQ(0, Shell("cd '" + dir + "/classes' && jar cf ../in.jar p/Uses.class"));
    std::string cli = std::string(VORLEK_BINARY_DIR) + "/vorlek-cli";
    // Runs the command line tool as its own process, with both output streams in one file, so the
    // report is found whichever stream it is written to.
    int status = Shell("'" + cli + "' export -v '" + dir + "/in.jar' '" + dir + "/out.src.zip' > '" + dir +
                       "/report.txt' 2>&1");
    std::string report = ReadAll(dir + "/report.txt");
    // Missing classes are reported but are no failure: the export still has to exit with 0.
    EXPECT_EQ(0, status) << report;
    EXPECT_NE(std::string::npos, report.find("'p/Uses.class': classes not found, declared types kept"))
        << report;
    EXPECT_NE(std::string::npos, report.find("p/Left")) << report;
    ASSERT_EQ(0, Shell("cd '" + dir + "' && unzip -q -o out.src.zip -d out"));
    std::string text = ReadAll(dir + "/out/p/Uses.java");
    EXPECT_EQ(std::string::npos, text.find("// ERROR //")) << text;
    // The source calls the parameter `left`, but -g:none dropped that name, so the generated one
    // is expected.
    EXPECT_NE(std::string::npos, text.find("static int pick(boolean paramBoolean)")) << text;
    Shell("rm -rf '" + dir + "'");
}
