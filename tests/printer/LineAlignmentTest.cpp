// Alignment of printed lines to the class file's line numbers, seen through rendered text
// and line labels, and the counting primitives on their own.
#include "printer/LineAlignment.h"

#include "printer/JavaSourcePrinter.h"
#include "tests/printer/PrinterScript.h"
#include "tests/printer/RecordingTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Scripts short runs of printer calls and compares the rendered text and line labels, to pin down
// how line breaks are taken or added so that code meets its source lines. Render feeds a script to
// a JavaSourcePrinter that writes into a RecordingTarget, and hands back what was recorded. A
// source line of 0, or none given, means that the piece has no line. Some later tests skip the
// printer: they build item lists by hand and call the counting, removing and adding steps of
// LineAlignment on index ranges.
struct Result {
    std::string text;
    std::string labels;
    // In the tests here it has as many nines as the highest source line has digits: 8 gives "9",
    // 40 gives "99".
    std::string margin;
};

Result Render(const std::function<void(PrinterScript&)>& script) {
    // The target and the links are declared before the printer because it is given their
    // addresses; destroyed in reverse order, they outlive it.
    RecordingTarget target;
    PtrList<VkLinkInfo> links;
    JavaSourcePrinter printer(&target, &links);
    PrinterScript s{printer};
    printer.Start();
    script(s);
    printer.End();
    // An EXPECT, since GoogleTest's fatal ASSERT macros can only be used in functions returning
    // void. A recorded error fails the calling test, but its text is still compared.
    EXPECT_TRUE(target.errors.empty());
    return Result{target.text, target.Labels(), target.margin};
}

// A method "void f()" whose header has no line, its body written through a buffer.
void Method(PrinterScript& s, const std::function<void(PrinterScript&)>& body) {
    s.p.StartOfMethod();
    s.kw("void").t(" f()");
    s.body(body);
    s.p.EndOfMethod();
}

} // namespace

TEST(LineAlignment, StatementsLandOnTheirLinesAndTheBraceJoinsTheCondition) {
    Result r = Render([](PrinterScript& s) {
        s.p.StartOfClass(wxS("A.class"), 52, 0);
        s.kw("class").t(" A");
        s.p.StartOfBlock();
        Method(s, [](PrinterScript& b) {
            b.t("a();", 3).end();
            b.kw("if", 4).t(" (x)", 4);
            b.p.StartOfBlock();
            b.t("b();", 5).end();
            b.p.EndOfBlock();
            b.t("c();", 8).end();
        });
        s.p.EndOfBlock();
    });
    EXPECT_EQ("class A\n"
              "{\n"
              "  void f()\n"
              "  {\n"
              "    a();\n"
              "    if (x) {\n" // the condition's line 4 has room for the brace
              "      b();\n"
              "    }\n"
              "\n"
              "    c();\n"
              "  }\n"
              "}",
              r.text);
    EXPECT_EQ("4:3 5:4 6:5 9:8", r.labels);
    EXPECT_EQ("9", r.margin);
}

TEST(LineAlignment, LineHandlingInsideOneBlock) {
    struct Case {
        const char* name;
        std::function<void(PrinterScript&)> script;
        const char* text;
        const char* labels;
    };
    // A joined line has a single label: "a(); b();" gives one pair, 0:5, for two statements. A gap
    // of four lines, from 5 to 9, still adds just one blank line, so the second statement lands
    // two lines below the first.
    const Case cases[] = {
        {"same source line joins with a space",
         [](PrinterScript& s) { s.t("a();", 5).end().t("b();", 5).end().t("c();", 6); }, "a(); b();\nc();",
         "0:5 1:6"},
        {"an expression over several lines continues two spaces deeper",
         [](PrinterScript& s) { s.t("x = ", 5).t("y +", 7).t("z;", 8); }, "x = \n  y +\n  z;", "0:5 1:7 2:8"},
        {"a gap inside a block becomes one blank line",
         [](PrinterScript& s) { s.t("a();", 5).end().t("b();", 9); }, "a();\n\nb();", "0:5 2:9"},
        {"a lower line after a pending break is a gap too",
         [](PrinterScript& s) { s.t("a();", 9).end().t("b();", 5); }, "a();\n\nb();", "0:9 2:5"},
        {"without line numbers every pending break is one line",
         [](PrinterScript& s) { s.t("a();").end().t("b();").end().end().t("c();"); }, "a();\nb();\nc();", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Render(c.script);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.labels, r.labels);
    }
}

TEST(LineAlignment, OptionalBracesAreDroppedOrMadeNeeded) {
    struct Case {
        const char* name;
        uint16_t thenLine;
        uint16_t nextLine;
        const char* text;
        const char* labels;
    };
    const Case cases[] = {
        {"then-statement on the condition's line", 5, 6, "if (x) return;\ny();", "0:5 1:6"},
        {"then-statement on the next line", 6, 7, "if (x)\n  return;\ny();", "0:5 1:6 2:7"},
        {"a line to fill before the then-statement", 7, 9, "if (x)\n{\n  return;\n}\ny();", "0:5 2:7 4:9"},
        {"a line to fill after it: a blank line, braces dropped", 6, 8, "if (x)\n  return;\n\ny();",
         "0:5 1:6 3:8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Render([&c](PrinterScript& s) {
            s.kw("if", 5).t(" (x)", 5);
            s.p.StartOfSingleStatementBlock();
            s.kw("return", c.thenLine).t(";", c.thenLine).end();
            s.p.EndOfSingleStatementBlock();
            s.t("y();", c.nextLine).end();
        });
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.labels, r.labels);
    }
}

TEST(LineAlignment, ElseCatchAndFinallyStayOnTheClosingBraceLine) {
    auto ifElse = [](uint16_t base) {
        return [base](PrinterScript& s) {
            uint16_t l = base;
            s.kw("if", l).t(" (a)", l);
            s.p.StartOfBlock();
            s.t("b();", l ? l + 1 : 0).end();
            s.p.EndOfBlock();
            s.kw("else");
            s.p.StartOfBlock();
            s.t("c();", l ? l + 3 : 0).end();
            s.p.EndOfBlock();
        };
    };
    EXPECT_EQ("if (a)\n{\n  b();\n}\nelse\n{\n  c();\n}", Render(ifElse(0)).text);
    Result dense = Render(ifElse(3));
    EXPECT_EQ("if (a) {\n  b();\n} else {\n  c();\n}", dense.text);
    EXPECT_EQ("0:3 1:4 3:6", dense.labels);

    Result tryCatch = Render([](PrinterScript& s) {
        s.kw("try");
        s.p.StartOfBlock();
        s.t("a();", 4).end();
        s.p.EndOfBlock();
        s.kw("catch").t(" (E e)");
        s.p.StartOfBlock();
        s.t("b();", 6).end();
        s.p.EndOfBlock();
        s.kw("finally");
        s.p.StartOfBlock();
        s.t("c();", 8).end();
        s.p.EndOfBlock();
    });
    EXPECT_EQ("try\n{\n  a();\n} catch (E e) {\n  b();\n} finally {\n  c();\n}", tryCatch.text);
    EXPECT_EQ("2:4 4:6 6:8", tryCatch.labels);
}

TEST(LineAlignment, AClosingBraceKeepsAFollowingParenthesisOrSemicolon) {
    Result r = Render([](PrinterScript& s) {
        s.t("run(new R()");
        s.p.StartOfBlock();
        s.t("go();").end();
        s.p.EndOfBlock();
        s.t(")").t(";").end();
        s.t("next();");
    });
    EXPECT_EQ("run(new R()\n{\n  go();\n});\nnext();", r.text);
}

TEST(LineAlignment, DoWhileKeywordFollowsTheBraceOnlyWhenAlignmentTookItsLineBreaks) {
    auto doWhile = [](uint16_t conditionLine) {
        return [conditionLine](PrinterScript& s) {
            s.t("x = 0;", 3).end();
            s.kw("do");
            s.p.StartOfBlock();
            s.t("x++;", 4).end();
            s.p.EndOfBlock();
            s.kw("while").t(" (x < 9);", conditionLine).end();
        };
    };
    Result same = Render(doWhile(4));
    EXPECT_EQ("x = 0;\ndo { x++; } while (x < 9);", same.text);
    EXPECT_EQ("0:3 1:4", same.labels);
    Result next = Render(doWhile(5));
    EXPECT_EQ("x = 0;\ndo { x++; }\nwhile (x < 9);", next.text);
    EXPECT_EQ("0:3 1:4 2:5", next.labels);
    // Without line numbers the default layout puts everything on lines of its own.
    Result plain = Render([](PrinterScript& s) {
        s.t("x = 0;").end();
        s.kw("do");
        s.p.StartOfBlock();
        s.t("x++;").end();
        s.p.EndOfBlock();
        s.kw("while").t(" (x < 9);").end();
    });
    EXPECT_EQ("x = 0;\ndo\n{\n  x++;\n}\nwhile (x < 9);", plain.text);
}

TEST(LineAlignment, BlankLinesAbsorbLargeGapsButRenderAsOne) {
    Result r = Render([](PrinterScript& s) {
        s.p.StartOfClass(wxS("A.class"), 52, 0);
        s.kw("class").t(" A");
        s.p.StartOfBlock();
        Method(s, [](PrinterScript& b) { b.t("a();", 3).end(); });
        // From 3 to 40 there are 37 lines to bridge, yet this statement is rendered only five
        // lines below the first, on 9 instead of 4. The label still carries the true line, 40.
        Method(s, [](PrinterScript& b) { b.t("b();", 40).end(); });
        s.p.EndOfBlock();
    });
    EXPECT_EQ("class A\n{\n  void f()\n  {\n    a();\n  }\n\n  void f()\n  {\n    b();\n  }\n}", r.text);
    EXPECT_EQ("4:3 9:40", r.labels);
    EXPECT_EQ("99", r.margin);
}

TEST(LineAlignment, CodeGoingBackInTheSourceIsNotAligned) {
    Result r = Render([](PrinterScript& s) {
        s.t("a();", 10);
        s.p.StartOfBlock();
        s.t("b();", 4).end();
        s.p.EndOfBlock();
        s.t("c();", 5).end();
    });
    // b() lies before a(): its braces keep their default; c() follows b() by one line.
    EXPECT_EQ("a();\n{\n  b(); }\nc();", r.text);
    EXPECT_EQ("0:10 2:4 3:5", r.labels);
}

namespace {

using Items = PtrList<JavaSourceBufferBase>;

JavaSourceBufferBlock* AddBlock(Items& items, uint16_t line) {
    JavaSourceBufferBlock* block = new JavaSourceBufferBlock(line, wxString());
    block->text = wxS("x");
    items.Add(block);
    return block;
}

JavaSourceBufferVariableSize* AddItem(Items& items, uint16_t kind, uint16_t lineBreaks) {
    JavaSourceBufferVariableSize* item = new JavaSourceBufferVariableSize(kind, lineBreaks);
    items.Add(item);
    return item;
}

} // namespace

TEST(LineAlignment, CountLinesFollowsTheItemKinds) {
    Items items;
    AddBlock(items, 1);
    AddItem(items, ThrowsBreak, 1);                       // 1
    AddBlock(items, 0)->lineCount = 3;                    // 2
    AddItem(items, DoKeyword, 1);                         // 1 after a block
    AddItem(items, OpenBrace, 2);                         // 2: still after a block
    AddItem(items, CloseBrace, 2)->trailingBlankLine = 1; // 1 + 2 - 1
    AddItem(items, TryKeyword, 1);                        // 0, then counts as after a block
    AddItem(items, UnindentMark, 1);                      // 1
    AddBlock(items, 9);
    EXPECT_EQ(1 + 2 + 1 + 2 + 2 + 0 + 1, LineAlignment::CountLines(items, 0, items.GetCount() - 1));
    // Item 1 is the throws break, worth 1 in the sum above, yet the result is 0: the item at the
    // end index closes the range and is not counted.
    EXPECT_EQ(0, LineAlignment::CountLines(items, 0, 1));
}

TEST(LineAlignment, RemoveLinesTakesThrowsThenOpeningThenClosingBraces) {
    Items items;
    AddBlock(items, 1);
    JavaSourceBufferVariableSize* throwsBreak = AddItem(items, ThrowsBreak, 1);
    AddBlock(items, 0);
    JavaSourceBufferVariableSize* open = AddItem(items, OpenBrace, 2);
    AddBlock(items, 0);
    JavaSourceBufferVariableSize* close = AddItem(items, CloseBrace, 2);
    JavaSourceBufferVariableSize* kept = AddItem(items, CloseBrace, 2);
    kept->keepOnLine = true;
    JavaSourceBufferVariableSize* blank = AddItem(items, BlankLines, 2);
    AddBlock(items, 20);
    uint32_t last = items.GetCount() - 1;
    uint16_t current = LineAlignment::CountLines(items, 0, last);

    // Two lines must go. The throws break gives up its only one and the opening brace drops from 2
    // to 1, which is enough, so the closing brace is not touched.
    EXPECT_EQ(current - 2u, LineAlignment::RemoveLines(items, 0, last, current - 2, current));
    EXPECT_EQ(0, throwsBreak->lineBreaks);
    EXPECT_EQ(1, open->lineBreaks);
    EXPECT_EQ(2, close->lineBreaks);

    // Asking for nothing at all takes every brace down to 0 and never touches blank lines.
    uint32_t reached = LineAlignment::RemoveLines(items, 0, last, 0, current - 2);
    EXPECT_EQ(0, open->lineBreaks);
    EXPECT_EQ(0, kept->lineBreaks);
    EXPECT_EQ(0, close->lineBreaks);
    EXPECT_EQ(2, blank->lineBreaks);
    EXPECT_EQ(LineAlignment::CountLines(items, 0, last), reached);
}

TEST(LineAlignment, AddLinesSpreadsAGapOverBlankLinesFromTheEnd) {
    Items items;
    AddBlock(items, 1);
    JavaSourceBufferVariableSize* first = AddItem(items, BlankLines, 2);
    AddBlock(items, 0);
    JavaSourceBufferVariableSize* second = AddItem(items, BlankLines, 2);
    JavaSourceBufferVariableSize* close = AddItem(items, CloseBrace, 2);
    AddBlock(items, 30);
    uint32_t last = items.GetCount() - 1;
    uint16_t current = LineAlignment::CountLines(items, 0, last);
    // Five extra breaks are dealt out one at a time, last item first: second, first, second,
    // first, second. That makes 3 for the later item and 2 for the earlier.
    EXPECT_EQ(current + 5u, LineAlignment::AddLines(items, 0, last, current + 5, current));
    EXPECT_EQ(2 + 3, second->lineBreaks); // the sweeps start at the end
    EXPECT_EQ(2 + 2, first->lineBreaks);
    EXPECT_EQ(0, close->trailingBlankLine); // braces wait until no blank line is left
    EXPECT_EQ(current + 5, LineAlignment::CountLines(items, 0, last));
}

TEST(LineAlignment, NeedMarksBothOptionalBracesOfAPair) {
    JavaSourceBufferStartSingleStatementCurlyBracket open;
    JavaSourceBufferEndSingleStatementCurlyBracket close;
    open.partner = &close;
    close.partner = &open;
    EXPECT_TRUE(open.Need()); // the closing brace went from 1 to 2 line breaks
    EXPECT_TRUE(open.needed);
    EXPECT_TRUE(close.needed);
    EXPECT_EQ(2, close.lineBreaks);
    // The return value tells whether line breaks changed, not whether the braces are needed: by
    // now the pair is marked and there is nothing left to change.
    EXPECT_FALSE(close.Need());

    JavaSourceBufferEndSingleStatementCurlyBracket alone;
    alone.lineBreaks = 0;
    EXPECT_FALSE(alone.Need());
    EXPECT_TRUE(alone.needed);
}

TEST(LineAlignment, ALongRunOfBlocksEndingWithoutALineStopsAligningInsteadOfHanging) {
    // Every "if (...)" ends with a ")" that has no line, so no block ends on a line and
    // every step would reach back to "a();". Early ones are aligned, the rest keep the
    // default layout; the text is complete either way.
    const int kCount = 20000;
    Result r = Render([](PrinterScript& s) {
        s.t("a();", 1);
        s.p.StartOfBlock();
        s.p.EndOfBlock();
        for (int i = 0; i < kCount; ++i) {
            // The highest line is 2 + 19999 = 20001, which fits in 16 bits. A larger kCount must
            // keep this sum below 65536, or the cast would wrap round to 0, which means no line.
            s.kw("if", uint16_t(2 + i))
                .t(wxString::Format(wxS(" (x%d"), i).utf8_str(), uint16_t(2 + i))
                .t(")");
            s.p.StartOfBlock();
            s.p.EndOfBlock();
        }
    });
    // A position of 0 ties the match to the start of the text: the early ifs are aligned, with the
    // brace joined to the condition. The last if shows the default layout instead.
    EXPECT_EQ(0u, r.text.find("a(); {  }\nif (x0) { \n}\nif (x1) { \n}\n"));
    EXPECT_NE(std::string::npos, r.text.find("\nif (x19999)\n{\n}"));
    size_t ifs = 0;
    for (size_t at = r.text.find("if (x"); at != std::string::npos; at = r.text.find("if (x", at + 1))
        ++ifs;
    EXPECT_EQ(size_t(kCount), ifs);
}

TEST(LineAlignment, NothingLandsOnTheLineOfALineComment) {
    // A listing whose comment lines have no source line, between numbered code: the
    // alignment would take the closing brace's line break, and a brace or text after a
    // "//" would be commented out.
    struct Case {
        const char* name;
        std::function<void(PrinterScript&)> script;
        const char* text;
    };
    auto listing = [](PrinterScript& b) {
        b.p.StartOfComment();
        b.t("// Byte code:");
        b.p.NewCommentLine();
        b.t("//   15: ").t("areturn");
        b.p.EndOfComment();
    };
    const Case cases[] = {
        {"closing brace after a listing",
         [&](PrinterScript& s) {
             s.t("a();", 3).end();
             // The numbered code around the method leaves one break between 3 and 4. The opening
             // brace gives up its breaks, but the closing brace must keep the one that parts it
             // from the comment.
             Method(s, listing);
             s.t("b();", 4).end();
         },
         "a();\n"
         "\n"
         "void f() { // Byte code:\n"
         "  //   15: areturn\n"
         "}\n"
         "b();"},
        {"text of the same line after a comment in one block",
         [](PrinterScript& s) { s.t("a(); // why", 3).end().t("b();", 3); }, "a(); // why\nb();"},
        {"a comment goes on after its first print",
         [](PrinterScript& s) {
             s.p.StartOfComment();
             s.t("// see ").type("List", "java/util/List.class");
             s.p.EndOfComment();
             s.t("c();", 3);
         },
         "// see List\nc();"},
        {"text printed right after a comment, without a break",
         [](PrinterScript& s) { s.t("// ERROR //").t("static", 3); }, "// ERROR //\nstatic"},
        {"opening brace after a comment",
         [](PrinterScript& s) {
             // The slashes arrive inside ordinary text, with no StartOfComment, so they have to be
             // noticed in the text itself.
             s.t("x(); //", 3);
             s.p.StartOfBlock();
             s.t("y();", 3).end();
             s.p.EndOfBlock();
         },
         "x(); //\n{\n  y();\n}"},
        {"string literal holding two slashes is no comment",
         [](PrinterScript& s) {
             s.t("u = ", 3);
             s.p.PrintStringLiteral(3, wxS("\"http://x\""));
             s.t(";", 3).end().t("v();", 3);
         },
         "u = \"http://x\"; v();"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, Render(c.script).text);
    }
}
