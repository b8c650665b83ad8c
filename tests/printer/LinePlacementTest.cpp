// Exact placement of rendered lines on their source lines: the placement rules on their own,
// and a fixture compiled by javac decompiled through the export printer.
#include "printer/LineAlignment.h"
#include "support/TestSupport.h"
#include "writer/WriterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using writer_testing::Text;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A line of a placement case: its label and text, as the renderer would see them.
struct Line {
    uint16_t label;
    const char* text;
};

/// The editor lines PlaceLines gives to lines, 1-based, "-" for a dropped blank line.
std::string Place(const std::vector<Line>& input) {
    List<PlacedLine> lines(uint32_t(input.size()));
    for (const Line& line : input) {
        std::string text = line.text;
        // Cuts off a line comment, and then trailing spaces, so that a row such as "if (x) { //
        // note" still counts as opening a block. Without a comment find gives npos and substr
        // keeps the whole text.
        std::string trimmed = text.substr(0, text.find("//"));
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        PlacedLine placed;
        placed.label = line.label;
        placed.blank = text.find_first_not_of(' ') == std::string::npos;
        // The test for a blank row has to come first: on a row of spaces find_first_not_of gives
        // npos, which must not be used as an index.
        placed.closesBlock = !placed.blank && text[text.find_first_not_of(' ')] == '}';
        placed.opensBlock = !trimmed.empty() && trimmed.back() == '{';
        placed.braceOnly = text == "{";
        // A plain search that knows nothing of string literals, so the rows of a case may hold two
        // slashes only as a comment.
        placed.lineComment = text.find("//") != std::string::npos;
        lines.Add(placed);
    }
    // Sets editorLine on the entries in place. They keep their order, so the string built below
    // has one word for each input row.
    LineAlignment::PlaceLines(lines);
    std::string result;
    for (const PlacedLine& line : lines) {
        if (!result.empty())
            result += " ";
        result += line.editorLine == LineAlignment::kDroppedLine ? std::string("-")
                                                                 : std::to_string(line.editorLine + 1);
    }
    return result;
}

TEST(LinePlacement, LinesMoveOntoTheirLabelsByJoiningOrPadding) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        const char* expected;
    };
    const Case cases[] = {
        {"a closing brace joins the line before, the next header the statement after",
         {{10, "return x;"}, {0, "}"}, {0, "void g() {"}, {11, "g();"}},
         "10 10 11 11"},
        {"a gap of ten lines goes where the document had its blank line",
         {{3, "return x;"}, {0, "}"}, {0, ""}, {0, "void g() {"}, {15, "g();"}},
         "3 4 - 14 15"},
        {"the package, imports and class header are compressed before the first statement",
         {{0, "package p;"}, {0, ""}, {0, "import a.B;"}, {0, "import a.C;"}, {0, ""},
          {0, "public class D"}, {0, "{"}, {0, "void f() {"}, {3, "f();"}},
         "1 - 1 1 - 2 2 3 3"},
        {"the header is spread when the first statement lies further down",
         {{0, "package p;"}, {0, ""}, {0, "class D {"}, {0, "void f() {"}, {9, "f();"}},
         "1 - 7 8 9"},
        {"nothing is joined after a line comment: the brace joins the statement instead",
         {{5, "a(); // note"}, {0, "}"}, {6, "b();"}},
         "5 6 6"},
        {"nor after a comment that leaves no other way: the statement lands one line late",
         {{5, "a(); // note"}, {6, "b(); // more"}, {0, "}"}, {6, "c();"}},
         "5 6 7 7"},
        {"code going back keeps its label on the next line, the rest stays aligned",
         {{5, "a();"}, {6, "b();"}, {2, "back();"}, {8, "c();"}, {9, "d();"}},
         "5 6 7 8 9"},
        {"an opening brace alone joins the line before it, even with lines to spare",
         {{2, "a();"}, {0, "}"}, {0, ""}, {0, "int g()"}, {0, "{"}, {0, "try"}, {0, "{"}, {9, "g();"}},
         "2 3 - 7 7 8 8 9"},
        {"two lines of one source line share an editor line",
         {{4, "if (x)"}, {4, "return;"}, {6, "y();"}},
         "4 4 6"},
        {"lines after the last statement keep their layout",
         {{2, "a();"}, {0, "}"}, {0, ""}, {0, "}"}},
         "2 3 4 5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Place(c.lines), c.expected) << c.what;
}

/// The fixture's source as the export printer places it, with its label listing.
std::string PlacedSource(const std::string& entry, bool place) {
    DirectoryLoader loader(wxString::FromUTF8(std::string(VORLEK_FIXTURE_DIR) + "/g"));
    wxMemoryOutputStream stream;
    JarSourcePrinter printer(stream);
    printer.SetLinePlacement(place);
    printer.SetLabelListing(true);
    Decompiler::DecompileClass(loader, printer, wxString::FromUTF8(entry));
    return Text(stream);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline and adds no empty line after a final one, so back() is the label
    // listing when the text ends with it.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LinePlacement, EveryStatementOfAFixtureLandsOnItsLineAndHasALabel) {
    std::string text = PlacedSource("fixtures/lines/Placed.class", true);
    std::vector<std::string> lines = Lines(text);
    ASSERT_FALSE(lines.empty());
    std::string listing = lines.back();
    ASSERT_EQ(listing.rfind("// line labels:", 0), 0u) << text;
    struct Case {
        int line;
        const char* code;
        const char* what;
    };
    const Case cases[] = {
        {9, "NAMES = new ArrayList", "a field whose value javac moved into the static initialiser"},
        {12, "NAMES.add(\"first\")", "a static initialiser's statement"},
        {19, "this.size = size", "a constructor's statement after an initialiser javac moved into it"},
        {23, "this.size + 1", "the method before a gap of ten lines"},
        {36, "this.size + 2", "the method after the gap"},
        {40, "String.join", "a call whose arguments run over several lines"},
        {47, "supplier", "a lambda whose body is on the next line"},
        {48, "toUpperCase", "the lambda's body"},
        {49, "return supplier", "the statement after the lambda"},
        {53, "total = 0", "a declaration printed without a line of its own"},
        {54, "total +=", "a compound assignment"},
        {55, "println", "a call"},
        {56, "}", "a void method's implicit return at its closing brace"},
        {62, "Integer.parseInt", "a statement in a try block"},
        {63, "catch (NumberFormatException", "a catch clause"},
        {64, "return -1", "a statement in a catch block"},
    };
    for (const Case& c : cases) {
        // Strictly less, so that the index is in range and the line read is not the last one,
        // which is the listing and not code.
        ASSERT_LT(size_t(c.line), lines.size()) << text;
        EXPECT_NE(lines[c.line - 1].find(c.code), std::string::npos)
            << c.what << ": line " << c.line << " is '" << lines[c.line - 1] << "'\n" << text;
        std::string label = " " + std::to_string(c.line) + "=" + std::to_string(c.line);
        EXPECT_NE((listing + " ").find(label), std::string::npos) << c.what << "\n" << listing;
    }
    // A field initialiser that javac moved into the constructor is written at its field,
    // on its line, although the field is declared after the constructor; the constructor
    // keeps its own statements and its closing brace's label.
    EXPECT_NE(lines[57].find("private int counter = 3;"), std::string::npos) << text;
    EXPECT_EQ(text.find("this.counter"), std::string::npos) << text;
    EXPECT_NE(listing.find(" 20=20 "), std::string::npos) << listing;
}

TEST(LinePlacement, StaticAndInstanceInitialisersStandAtTheirFieldsBetweenMethods) {
    std::string text = PlacedSource("fixtures/lines/Interleaved.class", true);
    std::vector<std::string> lines = Lines(text);
    // The highest line read below is 99, at index 98, so having more than 99 lines keeps the
    // access in range and leaves the listing out of it. A case further down needs a higher bound.
    ASSERT_GT(lines.size(), 99u) << text;
    struct Case {
        int line;
        const char* code;
        const char* what;
    };
    const Case cases[] = {
        {13, "late = 5;", "an assignment after a read of its field stays in the static block"},
        {20, "static final String AFTER = String.valueOf(first());",
         "a static field initialiser after a method, split out of the static initialiser"},
        {23, "int n = LOG.size();", "the next static block, on its own line"},
        {24, "count = 3;", "an assignment whose block's variable is read after it stays in the block"},
        {25, "LOG.add(", "the block's last statement"},
        {43, "private int extra = LOG.size() * 10;",
         "an instance initialiser after the constructors, one of which calls this()"},
        {51, "for (int value : values) {", "a loop whose jump back has a line of its own"},
        {52, "sum += value;", "the loop's only statement"},
        {53, "}", "the loop's closing brace, on the jump's line"},
        {54, "return sum;", "the statement after the loop"},
        {58, "LOW,", "an enum constant on its line"},
        {59, "HIGH, HIGHER", "two enum constants of one line"},
        {62, "static class Checked {",
         "a class header on the line of the default constructor and assertion flag javac gave it"},
        {72, "return 0;", "the body of an enum constant on its lines, the comma after it"},
        {75, "SQUARE;", "the constant after that body"},
        {85, "enum Kind {", "the member of an interface without code of its own"},
        {90, "class Part {",
         "an inner class whose constructor javac added, written after that interface, which goes by "
         "its member's lines"},
        {99, "Sizes() {", "an empty constructor beside another is written, on its line"},
    };
    for (const Case& c : cases)
        EXPECT_NE(lines[c.line - 1].find(c.code), std::string::npos)
            << c.what << ": line " << c.line << " is '" << lines[c.line - 1] << "'\n" << text;
    // An initialiser written at its field must not be left in a constructor as well, or the field
    // would be set twice.
    EXPECT_EQ(text.find("this.extra ="), std::string::npos) << text;
    EXPECT_EQ(text.find("Part()"), std::string::npos) << text;
    EXPECT_NE(lines.back().find(" 53=53 "), std::string::npos) << lines.back();
    // The static block before the method is a block of its own, ended before first().
    EXPECT_LT(text.find("late = 5;"), text.find("static int first()")) << text;
}

TEST(LinePlacement, RecompiledPlacedSourceRunsAndReportsTheOriginalLines) {
    // Placed's main prints the lines stack traces report; Interleaved's the order its
    // initialisers ran in. Compiled again from the placed source, each prints the same.
    struct Case {
        const char* name;
        const char* output;
    };
    const Case cases[] = {
        {"Placed", "5 6 -1\na,b,c PLACED\n69 77\n"},
        {"Interleaved", "[late 0, n 1 1] 35 30\n"},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        std::string text = PlacedSource("fixtures/lines/" + name + ".class", true);
        std::string dir = testing_support::MakeTempDir();
        std::string source = dir + "/src/fixtures/lines/" + name + ".java";
        std::system(("mkdir -p '" + dir + "/src/fixtures/lines' '" + dir + "/out'").c_str());
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before javac opens it.
        std::ofstream(source) << text;
        // The -g option puts line numbers into the class, which the printed stack trace lines
        // depend on. Errors are redirected to where standard output already goes, so the log holds
        // both.
        int status = std::system(("javac -g -nowarn -encoding UTF-8 -d '" + dir + "/out' '" + source + "' > '" + dir +
                                  "/javac.log' 2>&1")
                                     .c_str());
        // Fatal, as there would be nothing to run. It returns from the test before the removal at
        // the end, so the folder with the log stays behind.
        ASSERT_EQ(0, status) << ReadAll(dir + "/javac.log") << "\n" << text;
        // Runs the class's main from the given class path and returns what it printed. Errors are
        // merged in, so an exception shows up as a difference in the text.
        auto run = [&](const std::string& classPath, const std::string& output) {
            std::system(("java -cp '" + classPath + "' fixtures.lines." + name + " > '" + dir + "/" + output +
                         "' 2>&1")
                            .c_str());
            return ReadAll(dir + "/" + output);
        };
        std::string original = run(std::string(VORLEK_FIXTURE_DIR) + "/g", "original.txt");
        std::string recompiled = run(dir + "/out", "recompiled.txt");
        // Two checks, so that a failure tells its cause: this one means that the fixture does not
        // print what the table says, the next that the recompiled class behaves differently.
        // Neither is fatal, so the temporary folder is still removed.
        EXPECT_EQ(original, c.output) << "the fixture's own output";
        EXPECT_EQ(original, recompiled) << text;
        std::system(("rm -rf '" + dir + "'").c_str());
    }
}

TEST(LinePlacement, WithoutPlacementTheLayoutStaysAsItWas) {
    std::string text = PlacedSource("fixtures/lines/Placed.class", false);
    // The structural alignment alone: one blank line between members however far apart
    // their lines are, braces on lines of their own where it adds lines, members in the
    // class file's order (the static initialiser last).
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  int gapAfter()\n  {\n"), std::string::npos) << text;
    EXPECT_GT(text.find("static {"), text.find("int parse(")) << text;
}

} // namespace
