// The export printer: the same layout as the source page, as UTF-8 text in a stream.
#include "printer/JarSourcePrinter.h"

#include "printer/JavaSourcePrinter.h"
#include "tests/printer/RecordingTarget.h"
#include "tests/printer/SampleDocuments.h"

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs the script on a page printer and returns the recorder's text. Every link is checked to lie
// inside that text, with the sum widened to 64 bits so that it cannot wrap. A caller that also
// needs labels or margin passes `keep` and gets a copy of the whole recorder.
std::string PageText(const std::function<void(BasePrinter&)>& write, RecordingTarget* keep = nullptr) {
    RecordingTarget target;
    PtrList<VkLinkInfo> links;
    JavaSourcePrinter printer(&target, &links);
    printer.Start();
    write(printer);
    printer.End();
    EXPECT_TRUE(target.errors.empty());
    for (uint32_t i = 0; i < links.GetCount(); ++i)
        EXPECT_LE(uint64_t(links[i]->start) + links[i]->length, target.text.size());
    if (keep != nullptr)
        *keep = target;
    return target.text;
}

// The export counterpart of PageText: it runs the same script between Start and End, then returns
// the raw bytes of the stream. The inner scope ends the printer's life before the bytes are read.
std::string ExportText(const std::function<void(BasePrinter&)>& write) {
    wxMemoryOutputStream memory;
    {
        JarSourcePrinter printer(memory);
        printer.Start();
        write(printer);
        EXPECT_TRUE(printer.End());
    }
    // CopyTo fills a buffer the caller provides, so the string must have its full size first. For
    // an empty document &bytes[0] is still valid and nothing is copied.
    std::string bytes(memory.GetLength(), '\0');
    memory.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

} // namespace

// Both texts come from the same script on fresh printers. The first literal below is split because
// a \x escape takes every hex digit after it: an unsplit "\x9Fe" would be read as one escape.
TEST(JarSourcePrinter, ExportsTheSameTextAsTheSourcePage) {
    RecordingTarget page;
    std::string shown = PageText([](BasePrinter& p) { WriteNumberedClass(p); }, &page);
    std::string saved = ExportText([](BasePrinter& p) { WriteNumberedClass(p); });
    EXPECT_EQ(shown, saved);
    // The page really is a laid-out class: labels on the numbered lines, non-ASCII intact.
    EXPECT_NE(std::string::npos, saved.find("Gr\xC3\xBC\xC3\x9F"
                                            "e\\t"));
    EXPECT_NE(std::string::npos, saved.find("public int run(int n)\n    throws Exception"));
    EXPECT_NE(std::string::npos, saved.find("} else {"));
    EXPECT_NE(std::string::npos, saved.find("});"));
    EXPECT_NE("", page.Labels());
    // Two nines mean that the largest line number in the sample has two digits.
    EXPECT_EQ("99", page.margin);
}

TEST(JarSourcePrinter, OnePrinterWritesDocumentAfterDocument) {
    wxMemoryOutputStream memory;
    JarSourcePrinter printer(memory);
    printer.Start();
    printer.StartOfComment(); // left open: End must not carry it into the next document
    printer.Print(0, wxS("/* a"));
    // This also raises the indentation. Had End kept it, the lines of the second document would
    // start with spaces.
    printer.StartOfBlock();
    ASSERT_TRUE(printer.End());
    printer.Start();
    printer.StartOfImports();
    printer.PrintKeyword(0, wxS("import"));
    printer.Print(0, wxS(" x;"));
    // The line break asked for here appears only because "y" follows; after the last text of a
    // document none is written.
    printer.EndOfStatement();
    printer.Print(0, wxS("y"));
    ASSERT_TRUE(printer.End());
    std::string bytes(memory.GetLength(), '\0');
    memory.CopyTo(&bytes[0], bytes.size());
    EXPECT_EQ("/* a\n{import x;\ny", bytes);
}

TEST(JarSourcePrinter, WritesEntriesOfARealZipArchive) {
    wxMemoryOutputStream memory;
    {
        // The archive is declared before the printer, so the printer, which writes to it, is
        // destroyed first.
        wxZipOutputStream zip(memory);
        JarSourcePrinter printer(zip);
        for (const char* name : {"p/One", "p/Two"}) {
            // The entry must be open before the printer writes. One printer serves both entries,
            // and what it writes up to End lands in the current one.
            ASSERT_TRUE(zip.PutNextEntry(wxString::FromUTF8(name) + wxS(".java")));
            printer.Start();
            WriteNumberedClass(printer, wxString::FromUTF8(name));
            ASSERT_TRUE(printer.End());
        }
        // Close writes the central directory, without which the archive is incomplete.
        ASSERT_TRUE(zip.Close());
    }
    // Both entries are compared with the text made for p/One, so the name handed to
    // WriteNumberedClass must not change the text.
    std::string expected = PageText([](BasePrinter& p) { WriteNumberedClass(p, wxS("p/One")); });

    wxMemoryInputStream input(memory);
    wxZipInputStream zip(input);
    int entries = 0;
    // GetNextEntry hands over ownership and returns null after the last entry; reset frees the
    // entry before.
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        std::string text;
        char chunk[512];
        // LastRead gives the size of the latest chunk, which may be less than 512, and 0 ends the
        // entry. Only that many bytes of the chunk are valid.
        while (zip.Read(chunk, sizeof chunk).LastRead() > 0)
            text.append(chunk, zip.LastRead());
        EXPECT_EQ(expected, text) << entry->GetName();
        ++entries;
    }
    // Without this count an archive with no entries would pass, since the loop body would not run.
    EXPECT_EQ(2, entries);
}

namespace {

// A stream that refuses every byte.
class FailingStream : public wxOutputStream {
protected:
    // Both results matter: the 0 says that nothing was accepted, and m_lasterror puts the stream
    // into its error state.
    size_t OnSysWrite(const void*, size_t) override {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
};

} // namespace

TEST(JarSourcePrinter, EndReportsAStreamThatFailed) {
    FailingStream stream;
    JarSourcePrinter printer(stream);
    printer.Print(0, wxS("class A {}"));
    EXPECT_FALSE(printer.End());
}

// End on a buffer returns true while nothing is recorded. One reference makes it false, and Start
// empties the buffer again.
TEST(JarSourcePrinter, BuffersAreOfTheExportFamily) {
    wxMemoryOutputStream memory;
    JarSourcePrinter printer(memory);
    std::unique_ptr<BufferPrinter> buffer(printer.CreateBuffer());
    EXPECT_TRUE(buffer->End());
    buffer->PrintTypeReference(0, wxS("T"), wxS("T.class"));
    EXPECT_FALSE(buffer->End());
    buffer->Start();
    EXPECT_TRUE(buffer->End());

    // Both families record alike, so a page buffer appended to an export document gives
    // its text (styles and links are dropped with the items).
    RecordingTarget target;
    PtrList<VkLinkInfo> links;
    JavaSourcePrinter page(&target, &links);
    std::unique_ptr<BufferPrinter> other(page.CreateBuffer());
    other->Print(0, wxS("x"));
    // The buffer still belongs to `other`; appending takes its items and leaves it empty, as the
    // next check shows.
    printer.AppendBuffer(other.get());
    EXPECT_TRUE(other->End());
    printer.End();
    EXPECT_EQ(1u, memory.GetLength());
}

namespace {

// One call of a random document, replayed identically on both families.
struct Call {
    // Selects the case in Replay, from 0 to kOpCount - 1.
    int op;
    // Zero stands for a call without a line number.
    uint16_t line;
    int text;
};

// Any text can meet any operation, so the empty string may also be printed as a keyword or a type
// name.
const wchar_t* const kTexts[] = {L";",        L")",     L"x",       L" ",  L"foo(", L"\u00e9\u20ac",
                                 L"\"a\tb\"", L"'\\''", L"",        L"do", L"try",  L"while",
                                 L"else",     L"catch", L"finally", L"int"};
const int kTextCount = sizeof kTexts / sizeof kTexts[0];
// Cases 0 to 42 plus the default, which 43 reaches. A new case needs a higher count, or it is
// never drawn.
const int kOpCount = 44;

// The top of the stack receives each call. The root lies at the bottom and buffers[i] is stack[i +
// 1], so both vectors must grow and shrink together.
void Replay(const std::vector<Call>& calls, BasePrinter& root) {
    std::vector<BasePrinter*> stack{&root};
    std::vector<std::unique_ptr<BufferPrinter>> buffers;
    for (const Call& c : calls) {
        // This refers to the printer itself, not to the vector slot, so the push in case 37 leaves
        // it valid. After case 38 or 39 the printer may be gone and `p` must not be used.
        BasePrinter& p = *stack.back();
        wxString text(kTexts[c.text]);
        switch (c.op) {
        case 0:
            p.Print(c.line, text);
            break;
        case 1:
            p.PrintKeyword(c.line, text);
            break;
        case 2:
            p.PrintStringLiteral(c.line, text);
            break;
        case 3:
            // Case 20 builds its class path the same way, so a document may both refer to a class
            // and declare it.
            p.PrintTypeReference(c.line, text, wxS("t/") + text + wxS(".class"));
            break;
        case 4:
            p.PrintNumber(c.line, text);
            break;
        case 5:
            p.PrintStaticFieldName(c.line, text);
            break;
        case 6:
            p.EndOfStatement();
            break;
        case 7:
            p.StartOfComment();
            break;
        case 8:
            p.EndOfComment();
            break;
        case 9:
            p.NewCommentLine();
            break;
        case 10:
            p.StartOfJavadoc();
            break;
        case 11:
            p.EndOfJavadoc();
            break;
        case 12:
            p.StartOfPackage();
            break;
        case 13:
            p.EndOfPackage();
            break;
        case 14:
            p.StartOfImports();
            break;
        case 15:
            p.EndOfImports();
            break;
        case 16:
            p.StartOfAnnotation();
            break;
        case 17:
            p.EndOfAnnotation();
            break;
        case 18:
            p.StartOfAnnotationName();
            break;
        case 19:
            p.EndOfAnnotationName();
            break;
        case 20:
            p.StartOfClass(wxS("t/") + text + wxS(".class"), 50, 0);
            break;
        case 21:
            p.StartOfExtends();
            break;
        case 22:
            p.StartOfImplements();
            break;
        case 23:
            p.StartOfField();
            break;
        case 24:
            p.EndOfField();
            break;
        case 25:
            p.StartOfMethod();
            break;
        case 26:
            p.EndOfMethod();
            break;
        case 27:
            p.StartOfThrows();
            break;
        case 28:
            p.StartOfBlock();
            break;
        case 29:
            p.EndOfBlock();
            break;
        case 30:
            p.StartOfSingleStatementBlock();
            break;
        case 31:
            p.EndOfSingleStatementBlock();
            break;
        case 32:
            p.Unindent();
            break;
        case 33:
            p.Indent();
            break;
        case 34:
            p.EndOfEnumValues();
            break;
        case 35:
            p.StartOfError();
            break;
        case 36:
            p.EndOfError();
            break;
        case 37:
            // `p` may itself be a buffer, so buffers nest to any depth.
            buffers.emplace_back(p.CreateBuffer());
            stack.push_back(buffers.back().get());
            break;
        case 38: // append the innermost buffer to its creator
        case 39: // or drop it, as a failed method body is dropped
            if (stack.size() > 1) {
                if (c.op == 38)
                    stack[stack.size() - 2]->AppendBuffer(buffers.back().get());
                buffers.pop_back();
                stack.pop_back();
            }
            break;
        case 40:
            if (stack.size() > 1)
                buffers.back()->Start();
            break;
        case 41:
            p.PrintPseudoKeyword(c.line, text);
            break;
        case 42:
            // The count is 1 whatever the text; for L"" the counted character is the terminating
            // null.
            p.PrintBuffer(c.line, kTexts[c.text], 1);
            break;
        default:
            p.PrintFieldDeclarationName(c.line, text);
            break;
        }
    }
    // Buffers still open are folded inwards to outwards: with root, A and B, B goes into A and
    // then A into the root.
    while (stack.size() > 1) {
        stack[stack.size() - 2]->AppendBuffer(buffers.back().get());
        buffers.pop_back();
        stack.pop_back();
    }
}

} // namespace

TEST(JarSourcePrinter, RandomCallSequencesRenderAlikeInBothFamilies) {
    // The seed is fixed and numbers are reduced with %, so each run draws the same documents; the
    // standard leaves the results of its distributions to the library.
    std::mt19937 random(20261222);
    for (int document = 0; document < 300; ++document) {
        std::vector<Call> calls;
        uint16_t line = 1;
        int length = 1 + int(random() % 300);
        for (int i = 0; i < length; ++i) {
            int roll = int(random() % 10);
            // Three rolls in ten give no line, five the current line and two a jump. Values past
            // 65535 wrap: 69999 becomes 4463.
            uint16_t callLine = roll < 3 ? 0 : roll < 8 ? line : uint16_t(random() % 70000);
            // The line moves on by 0 to 3 only after callLine was taken, so the step shows from
            // the next call on.
            if (roll >= 5 && roll < 8)
                line = uint16_t(line + random() % 4);
            // Braces evaluate left to right, so the order of the draws is fixed too.
            calls.push_back(Call{int(random() % kOpCount), callLine, int(random() % kTextCount)});
        }
        RecordingTarget page;
        std::string shown = PageText([&](BasePrinter& p) { Replay(calls, p); }, &page);
        std::string saved = ExportText([&](BasePrinter& p) { Replay(calls, p); });
        ASSERT_EQ(shown, saved) << "document " << document;
    }
}
