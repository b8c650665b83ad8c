// Deep nests of statements, compiled by javac at test time: 800 levels are structured and
// printed whole, as Java that compiles again.
#include "loader/DirectoryLoader.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

struct NestCase {
    const char* name;
    std::function<std::string(int)> open;  ///< The code that opens level i
    const char* innermost;                 ///< The statement inside the last level
    std::function<std::string(int)> close; ///< The code that closes level i
    const char* marker;                    ///< Text printed once for each level
};

std::string NestSource(const std::string& name, const NestCase& c, int levels) {
    std::string body;
    for (int i = 0; i < levels; ++i)
        body += c.open(i) + "\n";
    body += std::string(c.innermost) + "\n";
    for (int i = levels - 1; i >= 0; --i)
        body += c.close(i) + "\n";
    return "public class " + name + " {\n  static int m(int a, int[] values) {\n    int x = 0;\n" + body +
           "    return x;\n  }\n}\n";
}

// javac on every .java file of dir, into dir; it recurses over the nest, so with a large stack.
int CompileAll(const std::string& dir) {
    std::string command =
        "javac -J-Xss64m -g -nowarn -d '" + dir + "' '" + dir + "'/*.java > '" + dir + "/javac.log' 2>&1";
    return std::system(command.c_str());
}

std::string ReadLog(const std::string& dir) {
    std::ifstream in(dir + "/javac.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    const size_t count = sizeof(kCases) / sizeof(kCases[0]);
    // One javac run compiles every nest and one the decompiled sources: each run starts a JVM.
    std::string classes = testing_support::MakeTempDir();
    for (size_t k = 0; k < count; ++k) {
        std::string name = "Nest" + std::to_string(k);
        std::ofstream(classes + "/" + name + ".java") << NestSource(name, kCases[k], levels);
    }
    ASSERT_EQ(0, CompileAll(classes)) << ReadLog(classes);
    std::string sources = testing_support::MakeTempDir();
    DirectoryLoader loader(wxString::FromUTF8(classes + "/"));
    for (size_t k = 0; k < count; ++k) {
        std::string name = "Nest" + std::to_string(k);
        std::string text = writer_testing::DecompileEntry(loader, name + ".class");
        EXPECT_EQ(std::string::npos, text.find("// ERROR //")) << kCases[k].name << "\n"
                                                               << text.substr(0, 4000);
        EXPECT_EQ(size_t(levels), Count(text, kCases[k].marker)) << kCases[k].name;
        std::ofstream(sources + "/" + name + ".java") << text;
    }
    EXPECT_EQ(0, CompileAll(sources)) << ReadLog(sources);
    std::system(("rm -rf '" + classes + "' '" + sources + "'").c_str());
}

} // namespace
