// The source printer driven the way the class writer drives it, rendered into a recorder.
#include "printer/JavaSourcePrinter.h"

#include "printer/JarSourcePrinter.h"
#include "printer/SourceRenderer.h"
#include "tests/printer/PrinterScript.h"
#include "tests/printer/RecordingTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

// Each test declares this before its printer, which is given pointers to both members, so that
// they outlive it.
struct Rendered {
    RecordingTarget target;
    PtrList<VkLinkInfo> links{10};
};

// The link texts, each as "text->target", in page order.
std::multiset<std::string> LinkTexts(const Rendered& r) {
    // The multiset sorts by text, so a comparison tells which links exist and how often, not where
    // they stand.
    std::multiset<std::string> result;
    for (uint32_t i = 0; i < r.links.GetCount(); ++i) {
        const VkLinkInfo* link = r.links.Get(i);
        EXPECT_LE(uint64_t(link->start) + link->length, r.target.text.size());
        EXPECT_EQ(0, link->lineNumber);
        // Start and length count bytes of the UTF-8 text, so they cut the name out directly.
        // substr throws for a start past the end, while a length that is too large is cut short.
        result.insert(r.target.text.substr(link->start, link->length) + "->" +
                      std::string(link->target.utf8_str()));
    }
    return result;
}

// A class as the class writer prints it when the class file has no line numbers.
void WriteClassWithoutLines(BasePrinter& printer) {
    // The script prints only tokens and the spaces between them. The line breaks, blank lines and
    // indentation in kClassWithoutLines come from the structure calls and from end().
    PrinterScript s{printer};
    printer.StartOfPackage();
    s.kw("package").t(" ").t("a.b").t(";").end();
    printer.EndOfPackage();
    printer.StartOfImports();
    printer.StartOfImport();
    s.kw("import").t(" ").type("java.util.List", "java/util/List.class").t(";").end();
    printer.EndOfImport();
    printer.StartOfImport();
    s.kw("import").t(" ").type("java.io.IOException", "java/io/IOException.class").t(";").end();
    printer.EndOfImport();
    printer.EndOfImports();

    printer.StartOfJavadoc();
    s.t("/** A thing. */");
    printer.EndOfJavadoc();
    printer.StartOfAnnotation();
    printer.StartOfAnnotationName();
    // The type is printed inside the annotation name, so it takes the annotation's style and yet
    // becomes a link.
    s.t("@").type("Deprecated", "java/lang/Deprecated.class");
    printer.EndOfAnnotationName();
    printer.EndOfAnnotation();

    // Names the class this document declares and gives its version. References to a/b/A.class are
    // therefore no links.
    printer.StartOfClass(wxS("a/b/A.class"), 52, 0);
    s.kw("public").t(" ").kw("class").t(" ").t("A");
    // The text before ends in "A" without a space; the one before "extends" comes from this call.
    // StartOfImplements instead opens a new line, indented by two.
    printer.StartOfExtends();
    s.kw("extends").t(" ").type("Base", "a/b/Base.class");
    printer.EndOfExtends();
    printer.StartOfImplements();
    s.kw("implements").t(" ").type("Runnable", "java/lang/Runnable.class");
    printer.EndOfImplements();
    printer.StartOfBlock();

    printer.StartOfField();
    s.kw("private").t(" ").kw("int").t(" ");
    printer.PrintFieldDeclarationName(0, wxS("x"));
    s.t(" = ");
    printer.PrintNumber(0, wxS("1"));
    s.t(";");
    printer.EndOfField();

    printer.StartOfMethod();
    s.kw("public").t(" ").kw("void").t(" ").t("run").t("()");
    // The throws clause gets its own line, two spaces deeper than the method header.
    printer.StartOfThrows();
    s.kw("throws").t(" ").type("IOException", "java/io/IOException.class");
    printer.EndOfThrows();
    // The lambda prints only statements; the braces around them come from body().
    s.body([](PrinterScript& b) {
        b.type("System", "java/lang/System.class").t(".");
        b.p.PrintStaticFieldName(0, wxS("out"));
        b.t(".println(");
        // The literal holds a real tab, which the page must show as the two characters \t.
        b.p.PrintStringLiteral(0, wxS("\"a\tb\""));
        b.t(");").end();
        b.type("A", "a/b/A.class").t(" a = ").kw("null").t(";").end();
        // No blank line is asked for here, though the page has one before this comment. The List
        // inside it is a type reference that must not become a link.
        b.p.StartOfComment();
        b.t("// see ").type("List", "java/util/List.class");
        b.p.EndOfComment();
        b.kw("return").t(";").end();
    });
    printer.EndOfMethod();
    printer.EndOfBlock();
    printer.EndOfClass();
}

// The expected page for the script above. Each block indents by two spaces, and nothing follows
// the last brace because a pending line break is written only when more text comes.
const char* const kClassWithoutLines = "package a.b;\n"
                                       "\n"
                                       "import java.util.List;\n"
                                       "import java.io.IOException;\n"
                                       "\n"
                                       "/** A thing. */\n"
                                       "@Deprecated\n"
                                       "public class A extends Base\n"
                                       "  implements Runnable\n"
                                       "{\n"
                                       "  private int x = 1;\n"
                                       "\n"
                                       "  public void run()\n"
                                       "    throws IOException\n"
                                       "  {\n"
                                       "    System.out.println(\"a\\tb\");\n"
                                       "    A a = null;\n"
                                       "\n" // a comment after a statement gets a blank line
                                       "    // see List\n"
                                       "    return;\n"
                                       "  }\n"
                                       "}";

} // namespace

// Besides the text, this pins what the target hears: the margin is set once and the page finished
// once per document. Without line numbers there are no labels and the margin text is empty.
TEST(JavaSourcePrinter, ClassWithoutLineNumbersGetsTheDefaultLayout) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    printer.Start();
    WriteClassWithoutLines(printer);
    printer.End();

    EXPECT_EQ(kClassWithoutLines, r.target.text);
    EXPECT_TRUE(r.target.errors.empty());
    EXPECT_EQ("", r.target.Labels());
    EXPECT_EQ(1, r.target.marginCalls);
    EXPECT_EQ("", r.target.margin); // margin width 0
    EXPECT_EQ(1, r.target.finishCalls);
    // The version is read after End, so End must not clear it.
    EXPECT_EQ(52, printer.GetMajorVersion());
}

// There is no Start here, since a new printer already stands at a document start. MarkedLine
// counts lines from 0 and puts the style number in brackets before each run, starting with the
// style of the line's first character.
TEST(JavaSourcePrinter, StylesEveryRoleOfText) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    WriteClassWithoutLines(printer);
    printer.End();

    const RecordingTarget& t = r.target;
    // In the marks below, 0 is plain text, 1 a keyword, 3 a declared field, 4 a static field, 6 a
    // number or string, 7 a type, 9 an annotation, 11 a comment and 12 a Javadoc.
    EXPECT_EQ("[1]package[0] a.b;", t.MarkedLine(0));
    EXPECT_EQ("[1]import[0] [7]java.util.List[0];", t.MarkedLine(2));
    EXPECT_EQ("[12]/** A thing. */", t.MarkedLine(5));
    EXPECT_EQ("[9]@Deprecated", t.MarkedLine(6));
    EXPECT_EQ("[1]public[0] [1]class[0] A [1]extends[0] [7]Base", t.MarkedLine(7));
    EXPECT_EQ("[0]  [1]implements[0] [7]Runnable", t.MarkedLine(8));
    EXPECT_EQ("[0]  [1]private[0] [1]int[0] [3]x[0] = [6]1[0];", t.MarkedLine(10));
    EXPECT_EQ("[0]    [1]throws[0] [7]IOException", t.MarkedLine(13));
    // The escape sequence belongs to the string's run, so the style does not change inside the
    // literal.
    EXPECT_EQ("[0]    [7]System[0].[4]out[0].println([6]\"a\\tb\"[0]);", t.MarkedLine(15));
    EXPECT_EQ("[0]    [11]// see List", t.MarkedLine(18));
    // The comment style ended; the line break after it joins the comment's run.
    EXPECT_EQ("[11]    [1]return[0];", t.MarkedLine(19));
    EXPECT_EQ("[0]  }", t.MarkedLine(20));
}

// LinkTexts cuts each name out of the page at its start, so a start off by one byte gives a wrong
// name. IOException appears twice, once with its package from the import and once short from the
// throws clause.
TEST(JavaSourcePrinter, LinksGetAbsoluteStartsAndOwnClassesAreNotLinks) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    WriteClassWithoutLines(printer);
    printer.End();

    // A (declared here) and the List inside the comment are no links.
    std::multiset<std::string> expected = {
        "java.util.List->java/util/List.class",   "java.io.IOException->java/io/IOException.class",
        "Deprecated->java/lang/Deprecated.class", "Base->a/b/Base.class",
        "Runnable->java/lang/Runnable.class",     "IOException->java/io/IOException.class",
        "System->java/lang/System.class"};
    EXPECT_EQ(expected, LinkTexts(r));
}

// The reference to Inner is printed before Inner is declared, so whether it is a link cannot be
// settled when the reference arrives.
TEST(JavaSourcePrinter, InnerClassesDeclaredInTheDocumentAreNotLinksEither) {
    Rendered r;
    {
        JavaSourcePrinter printer(&r.target, &r.links);
        PrinterScript s{printer};
        printer.StartOfClass(wxS("p/Outer.class"), 61, 0);
        s.kw("class").t(" Outer");
        printer.StartOfBlock();
        printer.StartOfField();
        // Two references in one field: the first names a class declared further down, the second
        // one that is not declared here and so is the only link.
        s.type("Inner", "p/Outer$Inner.class").t(" i;").type("Other", "p/Other.class").t(" o;");
        printer.EndOfField();
        printer.StartOfClass(wxS("p/Outer$Inner.class"), 50, 0);
        s.kw("class").t(" Inner");
        printer.StartOfBlock();
        printer.EndOfBlock();
        printer.EndOfClass();
        printer.EndOfBlock();
        printer.EndOfClass();
        printer.End();
        EXPECT_EQ(61, printer.GetMajorVersion()); // the first class declared decides
    }
    EXPECT_EQ(std::multiset<std::string>{"Other->p/Other.class"}, LinkTexts(r));
    // No space follows "i;" because the script prints none. The blank line between the field and
    // the nested class comes from the printer.
    EXPECT_EQ("class Outer\n{\n  Inner i;Other o;\n\n  class Inner\n  {\n  }\n}", r.target.text);
}

// Runs one type reference in each context and compares style and link count. The member pointers
// name the calls that open and close the context; null means that there is none.
TEST(JavaSourcePrinter, TypeReferencesAreLinksOnlyInPlainTextAndAnnotations) {
    struct Case {
        const char* name;
        void (BasePrinter::*start)();
        void (BasePrinter::*finish)();
        const char* marked;
        bool link;
    };
    const Case cases[] = {
        {"plain", nullptr, nullptr, "[7]T", true},
        {"annotation", &BasePrinter::StartOfAnnotationName, &BasePrinter::EndOfAnnotationName, "[9]T", true},
        {"comment", &BasePrinter::StartOfComment, &BasePrinter::EndOfComment, "[11]T", false},
        {"javadoc", &BasePrinter::StartOfJavadoc, &BasePrinter::EndOfJavadoc, "[12]T", false},
        {"error", &BasePrinter::StartOfError, &BasePrinter::EndOfError, "[13]T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered r;
        JavaSourcePrinter printer(&r.target, &r.links);
        if (c.start != nullptr)
            (printer.*c.start)();
        printer.PrintTypeReference(0, wxS("T"), wxS("x/T.class"));
        if (c.finish != nullptr)
            (printer.*c.finish)();
        // Ending a comment or Javadoc also breaks the line, and that break keeps the comment's
        // style, so [0] stands after "\n". Annotation names and errors end without a break.
        printer.Print(0, wxS("u")); // the style before is back
        printer.End();
        EXPECT_EQ(std::string(c.marked) +
                      (c.finish == &BasePrinter::EndOfComment || c.finish == &BasePrinter::EndOfJavadoc
                           ? "\n[0]u"
                           : "[0]u"),
                  r.target.Marked());
        EXPECT_EQ(c.link ? 1u : 0u, r.links.GetCount());
    }
}

// The text before the link has 8 characters but 14 bytes in UTF-8, so counting characters or
// UTF-16 units would put the link too far left.
TEST(JavaSourcePrinter, LinkStartsCountUtf8Bytes) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    printer.Print(0, wxString::FromUTF8("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\" + "));
    printer.PrintTypeReference(0, wxString::FromUTF8("\xC3\x9C"), wxS("x/U.class"));
    printer.End();
    ASSERT_EQ(1u, r.links.GetCount());
    EXPECT_EQ(14u, r.links[0]->start); // quote 1, e-acute 2, euro 3, emoji 4, quote 1, " + " 3
    EXPECT_EQ(2u, r.links[0]->length);
    EXPECT_EQ(std::string("\xC3\x9C"), r.target.text.substr(14, 2));
    // The recorder keeps one style per byte, so both bytes of the two-byte name must carry the
    // type style.
    EXPECT_EQ(7, r.target.styles[14]);
    EXPECT_EQ(7, r.target.styles[15]);
    EXPECT_TRUE(r.target.errors.empty());
}

TEST(JavaSourcePrinter, CharactersWithoutUtf8FormBecomeReplacementCharacters) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    wxString text = wxS("a");
    text += wxUniChar(0xD800); // an unpaired surrogate from a class file constant
    text += wxS("b");
    printer.Print(0, text);
    printer.PrintTypeReference(0, wxS("T"), wxS("T.class"));
    printer.End();
    // The surrogate becomes U+FFFD, which is EF BF BD in UTF-8. The literal is split because "b"
    // is a hex digit and would join the escape.
    EXPECT_EQ(std::string("a\xEF\xBF\xBD"
                          "bT"),
              r.target.text);
    ASSERT_EQ(1u, r.links.GetCount());
    // One byte for "a", three for the replacement character and one for "b" put the type at 5. The
    // start has to count the bytes written, not the character that was replaced.
    EXPECT_EQ(5u, r.links[0]->start);
}

// The first and last characters are the delimiters and stay as they are. Inside, a quote is
// escaped only if it is the same as the delimiter, so '"' is unchanged while ''' becomes '\''.
TEST(JavaSourcePrinter, PrintStringLiteralEscapes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Control characters without a short escape are written in octal: 0x1F is 31, which gives \37.
    // Before a digit the escape takes three places, so 0x01 and "7" give \0017, not \17, which
    // would be one character. A lone quote and an empty text pass through unchanged.
    const Case cases[] = {
        {"\"a\tb\"", "\"a\\tb\""},
        {"'\"'", "'\"'"},
        {"\"'\"", "\"'\""},
        {"'''", "'\\''"},
        {"\"\"\"", "\"\\\"\""},
        {"\"\\\"", "\"\\\\\""},
        {"\"\b\f\n\r\"", "\"\\b\\f\\n\\r\""},
        {"\"\x01x\x1f\"", "\"\\1x\\37\""},
        {"\"\x01"
         "7\"",
         "\"\\0017\""}, // a digit after an octal escape must not join it
        {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
        // Invisible characters: a right-to-left override and a zero-width space (text that
        // reads other than it is), a private-use character, a noncharacter
        {"\"\xE2\x80\xAE" "a\xE2\x80\x8B\xEE\x80\x80\"", "\"\\u202Ea\\u200B\\uE000\""},
        {"'\xEF\xBF\xBF'", "'\\uFFFF'"},
        {"\"", "\""},
        {"\"\"", "\"\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        Rendered r;
        JavaSourcePrinter printer(&r.target, &r.links);
        printer.PrintStringLiteral(0, wxString::FromUTF8(c.in));
        printer.End();
        EXPECT_EQ(c.out, r.target.text);
        // The added backslashes and digits must have the literal's style too.
        for (int style : r.target.styles)
            EXPECT_EQ(6, style);
    }
}

// A null pointer records nothing, even with a line number or a positive count, so the buffer still
// counts as empty after the first two calls.
TEST(JavaSourcePrinter, NullAndCountedCharacterBuffers) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
    buffer->PrintString(1, nullptr);
    buffer->PrintBuffer(1, nullptr, 5);
    EXPECT_TRUE(buffer->End());
    // Takes only the first three characters. The text need not end where the count does.
    buffer->PrintBuffer(0, L"abcdef", 3);
    buffer->PrintString(0, L"xyz");
    // A negative count prints nothing rather than reading on to the terminator.
    buffer->PrintBuffer(0, L"ignored", -4);
    buffer->PrintNumberChar(0, L'7');
    // On a buffer, End only answers whether it holds something. It does not empty it: the append
    // that follows still delivers the text.
    EXPECT_FALSE(buffer->End());
    printer.AppendBuffer(buffer.get());
    EXPECT_TRUE(buffer->End()); // emptied by the append
    printer.End();
    EXPECT_EQ("abcxyz7", r.target.text);
}

// Recording a layout call is enough to make a buffer non-empty: StartOfBlock carries no text of
// its own, yet End returns false after it.
TEST(JavaSourcePrinter, BuffersStartEmptyAndEndTellsWhetherAnythingWasRecorded) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
    EXPECT_TRUE(buffer->End());
    buffer->Print(0, wxS("x"));
    EXPECT_FALSE(buffer->End());
    buffer->Start();
    EXPECT_TRUE(buffer->End());
    buffer->StartOfBlock();
    EXPECT_FALSE(buffer->End());
}

// A type parameter list is recorded in a buffer and then joined to an open class header. No line
// break may slip in between, and styles, links, label and version must come through the append.
TEST(JavaSourcePrinter, AppendedBufferTextJoinsTheCurrentBlock) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    PrinterScript s{printer};
    // Version 0 leaves the printer without one, so the 55.3 recorded in the buffer is taken over
    // by the append.
    printer.StartOfClass(wxS("C.class"), 0, 0);
    s.kw("class", 3).t(" ", 3).type("C", "C.class", 3);
    std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
    buffer->StartOfClass(wxS("D.class"), 55, 3); // versions come from the buffer when none yet
    PrinterScript b{*buffer};
    b.t("<", 3)
        .type("T", "x/T.class", 3)
        .t(" ")
        .kw("extends")
        .t(" ")
        .type("List", "java/util/List.class")
        .t(">");
    EXPECT_FALSE(buffer->End());
    printer.AppendBuffer(buffer.get());
    EXPECT_TRUE(buffer->End());
    // The buffer is destroyed before End renders the page, so the printer must not depend on it
    // after the append.
    buffer.reset();
    s.t(" {}");
    printer.End();

    EXPECT_EQ("class C<T extends List> {}", r.target.text);
    // C is the class declared here: it keeps the type style but is missing from the links below.
    EXPECT_EQ("[1]class[0] [7]C[0]<[7]T[0] [1]extends[0] [7]List[0]> {}", r.target.Marked());
    EXPECT_EQ(std::multiset<std::string>({"T->x/T.class", "List->java/util/List.class"}), LinkTexts(r));
    EXPECT_EQ("0:3", r.target.Labels());
    EXPECT_EQ(55, printer.GetMajorVersion());
    EXPECT_EQ(3, printer.GetMinorVersion());
}

TEST(JavaSourcePrinter, AFailedBufferIsDroppedUnseen) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    PrinterScript s{printer};
    s.kw("void").t(" f()");
    // The block opens in the document, not in the buffer, so it is still there to be closed after
    // the buffer is dropped.
    printer.StartOfBlock();
    {
        std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
        buffer->Print(5, wxS("half a statement"));
        buffer->PrintTypeReference(5, wxS("X"), wxS("X.class"));
    }
    printer.StartOfError();
    s.t("// ERROR //");
    printer.EndOfError();
    printer.EndOfBlock();
    printer.End();
    EXPECT_EQ("void f()\n{\n  // ERROR //\n}", r.target.text);
    EXPECT_EQ("[0]  [13]// ERROR //", r.target.MarkedLine(2));
    EXPECT_EQ(0u, r.links.GetCount());
    EXPECT_EQ("", r.target.margin);
}

TEST(JavaSourcePrinter, ABufferOfAnotherFamilyIsRefused) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    // A BufferPrinter outside the printer's own family. It must override every pure virtual method
    // to be created at all, so a new one in the interface needs an empty body here too.
    struct Foreign : BufferPrinter {
        void AppendBuffer(BufferPrinter*) override {}
        void Print(uint16_t, const wxString&) override {}
        void PrintBuffer(uint16_t, const wchar_t*, int) override {}
        void PrintString(uint16_t, const wchar_t*) override {}
        void PrintKeyword(uint16_t, const wxString&) override {}
        void PrintPseudoKeyword(uint16_t, const wxString&) override {}
        void PrintFieldDeclarationName(uint16_t, const wxString&) override {}
        void PrintStaticFieldName(uint16_t, const wxString&) override {}
        void PrintStaticMethodName(uint16_t, const wxString&) override {}
        void PrintNumber(uint16_t, const wxString&) override {}
        void PrintNumberChar(uint16_t, wchar_t) override {}
        void PrintStringLiteral(uint16_t, const wxString&) override {}
        void PrintTypeReference(uint16_t, const wxString&, const wxString&) override {}
        void EndOfStatement() override {}
        void StartOfComment() override {}
        void EndOfComment() override {}
        void NewCommentLine() override {}
        void StartOfJavadoc() override {}
        void EndOfJavadoc() override {}
        void NewJavadocLine() override {}
        void StartOfPackage() override {}
        void EndOfPackage() override {}
        void StartOfImports() override {}
        void EndOfImports() override {}
        void StartOfImport() override {}
        void EndOfImport() override {}
        void StartOfAnnotation() override {}
        void EndOfAnnotation() override {}
        void StartOfAnnotationName() override {}
        void EndOfAnnotationName() override {}
        void StartOfClass(const wxString&, uint16_t, uint16_t) override {}
        void EndOfClass() override {}
        void StartOfExtends() override {}
        void EndOfExtends() override {}
        void StartOfImplements() override {}
        void EndOfImplements() override {}
        void StartOfField() override {}
        void EndOfField() override {}
        void StartOfMethod() override {}
        void EndOfMethod() override {}
        void StartOfThrows() override {}
        void EndOfThrows() override {}
        void StartOfBlock() override {}
        void EndOfBlock() override {}
        void StartOfSingleStatementBlock() override {}
        void EndOfSingleStatementBlock() override {}
        void Unindent() override {}
        void Indent() override {}
        void StartOfEnumValues() override {}
        void EndOfEnumValues() override {}
        void StartOfError() override {}
        void EndOfError() override {}
        BufferPrinter* CreateBuffer() override { return nullptr; }
        void Start() override {}
        bool End() override { return true; }
    } foreign;
    // The exception is thrown as a pointer, so it has to be caught as one, and the unique_ptr
    // deletes it. FAIL runs only if AppendBuffer returns normally.
    try {
        printer.AppendBuffer(&foreign);
        FAIL() << "no exception";
    } catch (Exception* e) {
        std::unique_ptr<Exception> owned(e);
        EXPECT_NE(wxString::npos, e->GetMessage().find(wxS("AppendBuffer")));
    }
}

// Two documents go through one printer into one recorder. The first leaves a comment and a block
// open, and End has to drop both the style and the indentation.
TEST(JavaSourcePrinter, EndResetsToADocumentStart) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    PrinterScript s{printer};
    printer.StartOfComment();
    s.t("/* open");
    printer.StartOfBlock();
    printer.End();
    // The brace has style 0 although the comment was never closed, because a block is not drawn in
    // the comment's style.
    EXPECT_EQ("[11]/* open[0]\n{", r.target.Marked());

    // The same printer again: no style, indentation or blank line is left over.
    printer.StartOfImports(); // after a document start: no blank line
    s.kw("import").t(" x;").end().t("y");
    printer.End();
    // The recorder keeps the first text, so the second document follows right after the brace. "y"
    // has no mark since plain style goes on from " x;", and it starts at column 0.
    EXPECT_EQ("[11]/* open[0]\n{[1]import[0] x;\ny", r.target.Marked());
    // One finish for each End, so the target is told about every document.
    EXPECT_EQ(2, r.target.finishCalls);
}

// The label is as wide as the largest line number has digits: 9 gives "9", 10 gives "99" and 65535
// gives "99999". For 0, meaning no lines, it is empty and the margin has no width.
TEST(JavaSourcePrinter, MarginLabelIsTheSmallestRunOfNinesNotBelowTheLargestLine) {
    struct Case {
        uint16_t line;
        const char* label;
    };
    const Case cases[] = {{0, ""},      {1, "9"},       {9, "9"},        {10, "99"},
                          {120, "999"}, {1000, "9999"}, {65535, "99999"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.label, SourceRenderer::WidestLineLabel(c.line)) << c.line;

    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    printer.Print(12, wxS("a();"));
    printer.EndOfStatement();
    printer.Print(140, wxS("b();"));
    printer.End();
    EXPECT_EQ("999", r.target.margin);
}

// Covers layout that no block call gives: Indent after a case label both breaks the line and moves
// two spaces in, so the script calls no end() after the label.
TEST(JavaSourcePrinter, EnumValuesAndSwitchLabels) {
    Rendered r;
    JavaSourcePrinter printer(&r.target, &r.links);
    PrinterScript s{printer};
    printer.StartOfClass(wxS("E.class"), 52, 0);
    s.kw("enum").t(" E");
    printer.StartOfBlock();
    printer.StartOfEnumValues();
    printer.PrintStaticFieldName(0, wxS("A"));
    s.t(", ");
    printer.PrintStaticFieldName(0, wxS("B"));
    s.t(";");
    printer.EndOfEnumValues();
    printer.StartOfMethod();
    s.kw("void").t(" f(int x)");
    s.body([](PrinterScript& b) {
        b.kw("switch").t(" (x)");
        // The switch stands at column 4, its labels at 6 and their statements at 8. Each Indent
        // must be matched by an Unindent before the next label or the closing brace, or what
        // follows stays too deep.
        b.p.StartOfBlock();
        b.kw("case").t(" 1:");
        b.p.Indent();
        b.t("a();").end();
        b.kw("break").t(";").end();
        // Goes back to the label column, so that "default" lines up with "case".
        b.p.Unindent();
        b.kw("default").t(":");
        b.p.Indent();
        b.t("b();").end();
        b.p.Unindent();
        b.p.EndOfBlock();
    });
    printer.EndOfMethod();
    printer.EndOfBlock();
    printer.End();
    EXPECT_EQ("enum E\n"
              "{\n"
              "  A, B;\n"
              "\n"
              "  void f(int x)\n"
              "  {\n"
              "    switch (x)\n"
              "    {\n"
              "      case 1:\n"
              "        a();\n"
              "        break;\n"
              "      default:\n"
              "        b();\n"
              "    }\n"
              "  }\n"
              "}",
              r.target.text);
    // Enum constants are printed as static fields and take style 4; commas and the semicolon stay
    // plain.
    EXPECT_EQ("[0]  [4]A[0], [4]B[0];", r.target.MarkedLine(2));
}

TEST(JavaSourcePrinter, DoTryAndUnnumberedWhileBecomeKeywordItemsWithoutLines) {
    struct Case {
        const char* keyword;
        uint16_t line;
        const char* labels;
    };
    // A keyword item has no line: a do or try keeps none even when the call gives one.
    const Case cases[] = {
        {"do", 7, ""}, {"try", 7, ""}, {"while", 0, ""}, {"while", 7, "0:7"}, {"if", 7, "0:7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        Rendered r;
        JavaSourcePrinter printer(&r.target, &r.links);
        printer.PrintKeyword(c.line, wxString::FromUTF8(c.keyword));
        printer.End();
        EXPECT_EQ(std::string("[1]") + c.keyword, r.target.Marked());
        EXPECT_EQ(c.labels, r.target.Labels());
        EXPECT_EQ(c.line != 0 && c.labels[0] != 0 ? "9" : "", r.target.margin);
    }
}

// end() leaves a line break pending in the document, and the first line recorded in the appended
// buffer decides what becomes of it.
TEST(JavaSourcePrinter, AppendedBufferStartsOnTheNewLineThatWasPending) {
    struct Case {
        const char* name;
        uint16_t before;
        uint16_t after;
        const char* text;
    };
    // Equal line numbers turn the break into a space, and the next number gives a plain new line.
    // A gap, here from 3 to 9, gives one blank line, not five. Without numbers the break is
    // written as it is.
    const Case cases[] = {
        {"without lines", 0, 0, "a();\nb();"},
        {"next line", 3, 4, "a();\nb();"},
        {"same line", 3, 3, "a(); b();"},
        {"a gap", 3, 9, "a();\n\nb();"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered r;
        JavaSourcePrinter printer(&r.target, &r.links);
        PrinterScript s{printer};
        s.t("a();", c.before).end();
        std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
        // The script is a temporary that goes away after this statement; what it printed stays
        // recorded in the buffer.
        PrinterScript{*buffer}.t("b();", c.after);
        printer.AppendBuffer(buffer.get());
        // The buffer is gone before End, as with a caller that frees it straight after the append.
        buffer.reset();
        printer.End();
        EXPECT_EQ(c.text, r.target.text);
    }
}
