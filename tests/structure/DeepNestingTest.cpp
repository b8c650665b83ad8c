// Deep nests of statements, compiled by javac at test time: 800 levels are structured and
// printed whole, as Java that compiles again.
#include "loader/DirectoryLoader.h"
#include "support/RecompileSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace {

struct NestCase {
    const char* name;
    std::function<std::string(int)> open;  ///< The code that opens level i
    const char* innermost;                 ///< The statement inside the last level
    std::function<std::string(int)> close; ///< The code that closes level i
    const char* marker;                    ///< Text printed once for each level
};

std::string NestSource(const NestCase& c, int levels) {
    std::string body;
    for (int i = 0; i < levels; ++i)
        body += c.open(i) + "\n";
    body += std::string(c.innermost) + "\n";
    for (int i = levels - 1; i >= 0; --i)
        body += c.close(i) + "\n";
    return "public class Nest {\n  static int m(int a, int[] values) {\n    int x = 0;\n" + body +
           "    return x;\n  }\n}\n";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

const NestCase kCases[] = {
    {"ifs", [](int i) { return "if (a > " + std::to_string(i) + ") { x += a;"; }, "x--;",
     [](int) { return std::string("}"); }, "if (a > "},
    {"if-else", [](int i) { return "if (a != " + std::to_string(i) + ") { x ^= a;"; }, "x--;",
     [](int i) { return "} else { x += " + std::to_string(i) + "; }"; }, "} else {"},
    {"for loops",
     [](int i) {
         std::string v = "i" + std::to_string(i);
         return "for (int " + v + " = 0; " + v + " < a; " + v + "++) {";
     },
     "x++;", [](int) { return std::string("}"); }, "for (int "},
    {"for-each and while",
     [](int i) {
         return i % 2 == 0 ? "for (int v" + std::to_string(i) + " : values) {"
                           : std::string("while (x < a) {");
     },
     "x += 2;", [](int) { return std::string("x++; }"); }, "x++;"},
};

TEST(DeepNesting, EightHundredLevelsPrintWholeAsJavaThatCompiles) {
    const int levels = 800;
    for (const NestCase& c : kCases) {
        std::string dir = testing_support::MakeTempDir();
        std::ofstream(dir + "/Nest.java") << NestSource(c, levels);
        // javac itself recurses over the nest.
        std::string command = "javac -J-Xss64m -g -nowarn -d '" + dir + "' '" + dir + "/Nest.java' > '" +
                              dir + "/javac.log' 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << c.name;
        DirectoryLoader loader(wxString::FromUTF8(dir + "/"));
        std::string text = writer_testing::DecompileEntry(loader, "Nest.class");
        std::system(("rm -rf '" + dir + "'").c_str());
        EXPECT_EQ(std::string::npos, text.find("// ERROR //")) << c.name << "\n" << text.substr(0, 4000);
        EXPECT_EQ(size_t(levels), Count(text, c.marker)) << c.name;
        std::string log;
        EXPECT_EQ(0, testing_support::RunJavac("Nest.java", text, "-J-Xss64m", log)) << c.name << "\n" << log;
    }
}

} // namespace
