// Locals of class files without local-variable tables whose slots hold several classes:
// each variable takes a type that its stores and uses accept, and the source recompiles
// and runs as the original.
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RunMain(const std::string& classPath, const std::string& outPath) {
    std::system(("java -cp '" + classPath + "' fixtures.locals.SharedSlots > '" + outPath + "' 2>&1").c_str());
    return ReadAll(outPath);
}

} // namespace

TEST(SharedSlotTypes, VariablesTakeATypeEveryStoreAndUseAcceptsAndRecompile) {
    std::string text = writer_testing::DecompileFixture("gnone", "fixtures/locals/SharedSlots.class");
    ASSERT_EQ(std::string::npos, text.find("// ERROR //")) << text;
    struct Case {
        const char* what;
        const char* expected;
    };
    const Case cases[] = {
        // A slot reused by a later loop: the array and the iterator are variables of their own.
        {"reused slot", "String[] arrayOfString1 = \"a,bb,ccc\".split(\",\");"},
        {"iterator loop", "Iterator<Integer> localIterator = paramList.iterator();"},
        {"iterator slot reused", "StringBuilder localStringBuilder = new StringBuilder();"},
        // Two classes from the branches: the nearest supertype that has the calls.
        {"conditional classes", "AbstractList localAbstractList;"},
        {"conditional classes use", "localAbstractList.add(\"x\");"},
        {"shared interface", "CharSequence localCharSequence;"},
        // No class type fits a String and an Integer passed where Object is declared.
        {"no common type", "Object localObject;"},
        {"no common type return", "return ((Comparable<?>)localObject);"},
    };
    for (const Case& c : cases)
        EXPECT_NE(std::string::npos, text.find(c.expected)) << c.what << "\n" << text;
    EXPECT_EQ(std::string::npos, text.find("localObject.")) << text;
    EXPECT_NE(std::string::npos, text.find("describe(localObject)")) << text;

    std::string dir = testing_support::MakeTempDir();
    std::string source = dir + "/src/fixtures/locals/SharedSlots.java";
    std::system(("mkdir -p '" + dir + "/src/fixtures/locals' '" + dir + "/out'").c_str());
    std::ofstream(source) << text;
    int status = std::system(
        ("javac -nowarn -encoding UTF-8 -d '" + dir + "/out' '" + source + "' > '" + dir + "/javac.log' 2>&1")
            .c_str());
    EXPECT_EQ(0, status) << ReadAll(dir + "/javac.log") << "\n" << text;
    if (status == 0) {
        std::string original = RunMain(std::string(VORLEK_FIXTURE_DIR) + "/gnone", dir + "/original.txt");
        std::string recompiled = RunMain(dir + "/out", dir + "/recompiled.txt");
        EXPECT_NE(std::string::npos, original.find("9!")) << original;
        EXPECT_EQ(original, recompiled) << text;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}
