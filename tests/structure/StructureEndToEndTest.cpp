// Structured methods through the whole pipeline: decompiled text, its recompilation by
// javac, and its placement on the class file's line numbers.
#include "pipeline/Decompiler.h"
#include "loader/DirectoryLoader.h"
#include "printer/JavaSourcePrinter.h"
#include "support/TestSupport.h"
#include "tests/printer/RecordingTarget.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using writer_testing::DecompileFixture;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Strips leading spaces and nothing else, so trailing text still counts in a comparison. A line of
// spaces gives an empty string.
std::string Trim(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// javac's exit status for source written into a fresh directory, its output in log.
int Javac(const std::string& relativePath, const std::string& source, std::string& log) {
    std::string dir = testing_support::MakeTempDir();
    // The path follows the package of the class, so relativePath has to name the file as its
    // package and public class require.
    std::string path = dir + "/" + relativePath;
    std::string parent = path.substr(0, path.rfind('/'));
    // The directories are made first because opening a file for writing does not create its
    // parents.
    std::system(("mkdir -p '" + parent + "' '" + dir + "/out'").c_str());
    // The temporary stream is closed at the end of this statement, so the source is fully written
    // before javac starts.
    std::ofstream(path) << source;
    std::string logPath = dir + "/javac.log";
    // Standard output and error both go to the log. Callers compare the status with zero, which
    // means the compile succeeded.
    int status =
        std::system(("javac -nowarn -d '" + dir + "/out' '" + path + "' > '" + logPath + "' 2>&1").c_str());
    // The log must be read before the directory holding it is removed below.
    std::ifstream in(logPath);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::system(("rm -rf '" + dir + "'").c_str());
    return status;
}

TEST(StructureEndToEnd, ControlFlowDecompilesToJavaThatCompiles) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/structure/ControlFlow.class");
        EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
        // A goto in the text would mean a branch that found no Java statement, which javac would
        // also reject.
        EXPECT_FALSE(Contains(text, "goto")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, Javac("fixtures/structure/ControlFlow.java", text, log)) << variant << "\n"
                                                                              << log << "\n"
                                                                              << text;
    }
}

TEST(StructureEndToEnd, ControlFlowShapesPrintAsJavaStatements) {
    // The parts name variables such as x and n, so they are checked on one variant, where those
    // names are printed.
    std::string text = DecompileFixture("g", "fixtures/structure/ControlFlow.class");
    // Each part includes its indentation and line breaks, so a changed brace, nesting level or
    // else placement fails even where the Java would mean the same.
    for (const char* part : {
             "    if (a)\n      x++;\n    else if (b)\n      x += 2;\n    else\n      x += 3;\n",
             "    if (!(a) && !(b))\n",
             "    if (a && (b || c))\n",
             "    if ((a || b) && (c || d))\n",
             "    if (a && b || c && !(d))\n",
             "    do\n      x++;\n    while (x < n);\n",
             "    for (int i = 0; i < n; i++)\n      x += 2;\n",
             "    for (int i = 0; i < n; ) {\n",
             "    while (true)\n      x++;\n",
             "      if (x > 10)\n        break;\n",
             "    label37: for (int i = 0; i < n; i++)\n",
             "          break label37;\n",
             "          continue label34;\n",
             "      if (x == 5)\n        continue;\n",
             "    if (a == 0)\n      return 1;\n",
             // The inner if without else keeps its braces, or the else would bind to it.
             "    if (a) {\n      if (b)\n        x++;\n    }\n    else {\n      x--;\n    }\n",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
}

// The assignments and temporaries of a && / || chain belong to its parts: the chain stays one
// condition of an if or a loop (it used to split into nested ifs, or the loop fell back to
// its byte code).
TEST(StructureEndToEnd, ConditionsThatAssignStayOneCondition) {
    for (const char* variant : {"g", "gnone", "r8"}) {
        std::string text = DecompileFixture(variant, "fixtures/structure/AssigningConditions.class");
        EXPECT_FALSE(Contains(text, "// ERROR //")) << variant << "\n" << text;
        // A leftover temporary would show that part of a condition was moved into a statement of
        // its own. Such text could still compile, so it is checked separately.
        EXPECT_FALSE(Contains(text, "tmp")) << variant << "\n" << text;
        std::string log;
        EXPECT_EQ(0, Javac("fixtures/structure/AssigningConditions.java", text, log)) << variant << "\n"
                                                                                      << log << "\n"
                                                                                      << text;
    }
    // The texts below depend on variable names, so the shape of the conditions is compared on the
    // "g" variant.
    std::string text = DecompileFixture("g", "fixtures/structure/AssigningConditions.class");
    for (const char* part : {
             "    if ((tab = this.table) != null && (n = tab.length) > 0 &&"
             " (first = tab[(n - 1 & h)]) != 0)\n      return first;\n",
             "    while ((tab = this.table) != null && n < tab.length)\n      n += 2;\n",
             "    for (int i = c.length - 1; (c[i] += 1) == 0 && i > 0; i--)\n",
             "    if (k >= names.length || (s = names[k]) == null || s.isEmpty())\n",
             "    while ((p = p.next) != null && d < 100);\n",
         })
        EXPECT_TRUE(Contains(text, part)) << part << "\n---\n" << text;
}

TEST(StructureEndToEnd, StatementsLandOnTheLinesOfTheirSource) {
    RecordingTarget target;
    PtrList<VkLinkInfo> links;
    JavaSourcePrinter printer(&target, &links);
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    Decompiler::DecompileClass(loader, printer, wxT("fixtures/structure/Lines.class"));
    std::vector<std::string> output = Lines(target.text);
    // The Java source is read from the source tree, so the expected line numbers follow the
    // fixture when it is edited.
    std::vector<uint8_t> bytes = testing_support::ReadFileBytes(
        std::string(VORLEK_SOURCE_DIR) + "/tests/fixtures/fixtures/structure/Lines.java");
    std::vector<std::string> source = Lines(std::string(bytes.begin(), bytes.end()));
    // Gives the one-based line of the first source line equal to the statement after trimming, or
    // 0 when there is none. A statement written twice would be found at its first place.
    auto sourceLine = [&](const std::string& statement) {
        for (size_t i = 0; i < source.size(); ++i)
            if (Trim(source[i]) == statement)
                return int(i + 1);
        return 0;
    };
    int checked = 0;
    // Source statements and their decompiled form (updates of a variable print as compound
    // assignments).
    const std::pair<const char*, const char*> statements[] = {{"int c = a + b;", "int c = a + b;"},
                                                              {"int d = c * 2;", "int d = c * 2;"},
                                                              {"d = d - a;", "d -= a;"},
                                                              {"int c = 0;", "int c = 0;"},
                                                              {"c = a - b;", "c = a - b;"},
                                                              {"c = b - a;", "c = b - a;"},
                                                              {"c = c * 3;", "c *= 3;"},
                                                              {"b = c + 1;", "b = c + 1;"},
                                                              {"return b;", "return b;"}};
    for (const auto& [statement, printed] : statements) {
        int expected = sourceLine(statement);
        // Zero means the fixture no longer holds the statement, and comparing labels with it would
        // be meaningless.
        ASSERT_NE(0, expected) << statement;
        // The search goes on after a match, so a statement printed twice is checked and counted
        // twice.
        for (size_t i = 0; i < output.size(); ++i) {
            if (Trim(output[i]) != printed)
                continue;
            // The label must be known to exist before the lookup below, so that a missing one is
            // reported as such and not as a wrong number.
            ASSERT_TRUE(target.labels.count(int(i))) << statement << "\n" << target.text;
            EXPECT_EQ(expected, target.labels[int(i)]) << statement << "\n" << target.text;
            ++checked;
        }
    }
    // There are nine pairs. A statement that is not printed causes no failure in the loop, but it
    // lowers this count.
    EXPECT_EQ(9, checked) << target.text;
}

TEST(StructureEndToEnd, MethodsThatCannotBeStructuredYetFallBackToTheirByteCode) {
    struct Case {
        const char* entry;
        const char* failing[3];
        const char* written;
    } cases[] = {
        {"fixtures/structure/ConditionalValues.class", {nullptr, nullptr, nullptr}, "    return (x + 1);\n"},
        {"fixtures/structure/Handlers.class", {nullptr, nullptr, nullptr}, "if (x > 0)\n      x--;\n"},
    };
    for (const Case& c : cases) {
        std::string text = DecompileFixture("g", c.entry);
        for (const char* header : c.failing) {
            // Null entries fill up the array of three and name no method.
            if (header == nullptr)
                continue;
            EXPECT_TRUE(Contains(text, std::string("// ERROR //\n  ") + header)) << header << "\n" << text;
        }
        // The text includes indentation and line breaks, so it shows how the statement is laid out
        // as well as that it was written.
        EXPECT_TRUE(Contains(text, c.written)) << text;
    }
}

} // namespace
