// The log page: its stack frame scanner, links with line numbers, opening log files and
// pasted logs, and the size bound.
#include "gui/VkLogPage.h"

#include "gui/VkJarNotebook.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLocation.h"
#include "gui/VkSimpleTextPageFixture.h"
#include "loader/LoaderManager.h"
#include "support/TestSupport.h"

#include <wx/clipbrd.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/menu.h>

using gui_testing::DialogCapture;
using gui_testing::Pump;
using testing_support::FixturePath;
using testing_support::Utf8;

namespace {

// Tests log pages from the scanner up to the jump into a class. The first fixture fills pages with
// literal traces and compares the links and styles that SetPageText leaves behind. The second
// opens log files and pasted text through the frame, where the links stay candidates until a
// loader has their class and the log page is selected again. A clicked link then opens the class
// page and marks the line in both the log and the source.
class LogPageTest : public resource_testing::ResourcePageTest {
protected:
    // The text is scanned within SetPageText, so the caller can read the pending links and styles
    // from the returned page at once. The text must be UTF-8.
    VkLogPage* Page(const char* text) {
        VkLogPage* page =
            Add(new VkLogPage(root, "memory|test.log", frame, &frame->GetLoaderManager(), root));
        page->SetPageText(wxString::FromUTF8(text));
        return page;
    }
    VkLogPage* LogPageAt(size_t index) { return dynamic_cast<VkLogPage*>(root->GetPage(index)); }
};

// A link covers the class and method name up to the parenthesis, while its target names the class
// file alone. In the first case the tab and "at " take 4 bytes, so the link starts at 4, and
// "com.x.Foo.bar" makes it 13 long. Four spaces instead of the tab move the start to 7. A line
// number that is absent, malformed or too big for 16 bits becomes 0, and the link is still made.
TEST_F(LogPageTest, ScansTheFrameLinesOfAStackTrace) {
    struct Case {
        const char* text;
        const char* target; ///< Null: no link
        uint32_t start;
        uint32_t length;
        uint16_t line;
    } cases[] = {
        {"\tat com.x.Foo.bar(Foo.java:42)", "com/x/Foo.class", 4, 13, 42},
        {"    at com.x.Foo.bar(Foo.java:42)\n", "com/x/Foo.class", 7, 13, 42},
        {" at a.B.c(B.java:7)", "a/B.class", 4, 5, 7},
        {"\tat com.x.Foo$1.run(Foo.java:10)", "com/x/Foo$1.class", 4, 15, 10},
        {"\tat a.B.<init>(B.java:3)", "a/B.class", 4, 10, 3},
        {"\tat java.lang.Thread.sleep(Native Method)", "java/lang/Thread.class", 4, 22, 0},
        {"\tat a.B.c(Unknown Source)", "a/B.class", 4, 5, 0},
        {"\tat a.B.c(B.java:99999)", "a/B.class", 4, 5, 0}, // above 65535
        {"\tat a.B.c(B.java:4x)", "a/B.class", 4, 5, 0},
        {"\tat a.B.c(B.java:)", "a/B.class", 4, 5, 0},
        {"\tat a.B.c(x:1:23)", "a/B.class", 4, 5, 23},   // the last colon counts
        {"\tat a.B.c(B.java:12", "a/B.class", 4, 5, 12}, // cut off at the end of the text
        {"\tat a.B.c(B.java:12\n)", nullptr, 0, 0, 0},   // a line end inside the parentheses
        {"\t\tat a.B.c(B.java:1)", nullptr, 0, 0, 0},    // two tabs
        {"\t at a.B.c(B.java:1)", nullptr, 0, 0, 0},     // a tab and a space
        {"at a.B.c(B.java:1)", nullptr, 0, 0, 0},        // no indentation
        {"\tat main(Main.java:1)", nullptr, 0, 0, 0},    // no class before the method
        {"\tat a.B.c (B.java:1)", nullptr, 0, 0, 0},     // the name must end at '('
        {"\tat a.B-c(B.java:1)", nullptr, 0, 0, 0},
        {"Caused by: java.lang.Error: x", nullptr, 0, 0, 0},
        {"\t... 5 more", nullptr, 0, 0, 0},
        {"java.lang.IllegalStateException: at a.B.c(B.java:1)", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VkLogPage* page = Page(c.text);
        PtrList<VkLinkInfo>& links = page->GetPendingLinks();
        if (c.target == nullptr) {
            EXPECT_EQ(links.GetCount(), 0u) << c.text;
            // Styles gives one digit for each byte of the page, so a line without a link must be
            // zeros from end to end.
            EXPECT_EQ(Styles(page), std::string(static_cast<size_t>(page->GetLength()), '0')) << c.text;
        } else if (links.GetCount() == 1) {
            VkLinkInfo* link = links.Get(0);
            EXPECT_EQ(Utf8(link->target), c.target) << c.text;
            EXPECT_EQ(link->start, c.start) << c.text;
            EXPECT_EQ(link->length, c.length) << c.text;
            EXPECT_EQ(link->lineNumber, c.line) << c.text;
            std::string styles = Styles(page);
            EXPECT_EQ(styles.substr(c.start, c.length), std::string(c.length, '1')) << c.text;
            // The first and last '1' must be the ends of the link, so no styling spills over. For
            // the first case these are 4 and 4 + 13 - 1 = 16.
            EXPECT_EQ(styles.find('1'), c.start) << c.text;
            EXPECT_EQ(styles.find_last_of('1'), c.start + c.length - 1) << c.text;
        } else {
            // A wrong link count is reported here rather than read through Get(0), so the
            // remaining cases still run.
            ADD_FAILURE() << c.text << ": " << links.GetCount() << " links";
        }
        // Each case drops its page, so the notebook does not fill up with pages of the same
        // location.
        root->DeletePage(root->GetPageIndex(page));
    }
}

// Windows, old Mac and Unix line ends are mixed on purpose: the lone '\r' after the second frame
// must end its line, or "Caused by" would run into it. Of the four frame lines, three give links.
TEST_F(LogPageTest, ScansEveryLineOfAWholeTraceWhateverItsLineEnds) {
    VkLogPage* page = Page("java.lang.IllegalStateException: failed\r\n"
                           "\tat a.B.fail(B.java:6)\r\n"
                           "    at a.B$1.run(B.java:12)\r"
                           "Caused by: java.lang.Error\n"
                           "\tat \xc3\xa9.C.d(C.java:2)\n" // a non-ASCII package is not read as a name
                           "\tat a.C.d(C.java:2)\n"
                           "\t... 3 more\n");
    PtrList<VkLinkInfo>& links = page->GetPendingLinks();
    // Stops the test on a wrong count, since the lines below index up to link 2.
    ASSERT_EQ(links.GetCount(), 3u);
    EXPECT_EQ(Utf8(links.Get(0)->target), "a/B.class");
    EXPECT_EQ(links.Get(0)->lineNumber, 6);
    EXPECT_EQ(Utf8(links.Get(1)->target), "a/B$1.class");
    EXPECT_EQ(links.Get(1)->lineNumber, 12);
    EXPECT_EQ(Utf8(links.Get(2)->target), "a/C.class");
    // Positions are editor positions: bytes of the UTF-8 text, after the two-byte letter.
    EXPECT_EQ(page->GetTextRange(links.Get(2)->start, links.Get(2)->start + links.Get(2)->length), "a.C.d");
}

class LogFileTest : public resource_testing::ResourcePageTest {
protected:
    void SetUp() override {
        ResourcePageTest::SetUp();
        dir = testing_support::MakeTempDir();
    }
    // Undoes SetUp in reverse order, so the temporary directory outlasts what the base class takes
    // down.
    void TearDown() override {
        ResourcePageTest::TearDown();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }
    // Null when the current page is of another kind, so callers assert on the result before using
    // it.
    VkLogPage* CurrentLog() { return dynamic_cast<VkLogPage*>(root->GetCurrentInnermostPage()); }

    std::string dir;
};

// The tests address the frames by editor line: 0 is the exception and 1 to 4 are the frames. The
// Thread frame names a class the fixtures do not supply, and the last frame has a file name but no
// line number.
const char kTrace[] = "java.lang.IllegalStateException: failed\n"
                      "\tat logs.Thrower.fail(Thrower.java:9)\n"
                      "\tat logs.Thrower$Task.run(Thrower.java:17)\n"
                      "\tat java.lang.Thread.run(Native Method)\n"
                      "\tat logs.Thrower.task(Thrower.java)\n";

TEST_F(LogFileTest, FramesBecomeLinksThatOpenTheClassAtTheLabelledLine) {
    // Captures message boxes for the whole test, so the last check can tell that no step reported
    // an error.
    DialogCapture dialogs;
    std::string logPath = dir + "/trace.log";
    gui_testing::WriteFile(logPath, kTrace);
    ASSERT_EQ(frame->OpenFile(logPath), 0);
    ASSERT_EQ(root->GetPageCount(), 1u);
    EXPECT_EQ(root->GetPageText(0), "trace.log");
    wxString loaderLocation = VkLocation::LoaderPart(root->GetPageLocation(0));
    EXPECT_EQ(root->GetPageToolTip(0), "Location: " + loaderLocation + "trace.log");
    VkLogPage* log = CurrentLog();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->GetReadOnly());
    EXPECT_EQ(log->GetCurrentPos(), 0);
    EXPECT_EQ(log->GetPendingLinks().GetCount(), 4u) << "no loader has the classes yet";
    // The frame's tab and "at " take 4 bytes, so adding 4 to the line start gives the first byte
    // of the link.
    int failLink = log->PositionFromLine(1) + 4;
    int runLink = log->PositionFromLine(2) + 4;
    EXPECT_EQ(log->GetStyleAt(failLink), VkLogPage::kCandidateStyle);

    // Opening the class's directory lets the log's links to it become active when the log
    // page is current again; the JDK's Thread stays plain.
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "logs/Thrower.class")), 0);
    ASSERT_EQ(root->GetPageCount(), 2u);
    // Selecting the log page is what retries its pending links; opening the class alone made its
    // loader available.
    root->SetSelection(0);
    Pump();
    EXPECT_EQ(log->GetStyleAt(failLink), VkLogPage::kLinkStyle);
    EXPECT_EQ(log->GetStyleAt(log->PositionFromLine(3) + 4), VkLogPage::kCandidateStyle);
    // The three Thrower frames have left the pending list, and the Thread frame remains.
    EXPECT_EQ(log->GetPendingLinks().GetCount(), 1u);

    // The member class's frame opens the outer class and marks the line labelled 17.
    wxStyledTextEvent click(wxEVT_STC_HOTSPOT_CLICK, log->GetId());
    click.SetEventObject(log);
    // Any position inside the link will do; 8 bytes in is still within the class name.
    click.SetPosition(runLink + 8);
    // Sends the event the editor would raise for a real click, so the page's event binding is
    // tested along with LinkClicked.
    log->GetEventHandler()->ProcessEvent(click);
    Pump();
    VkJavaSourcePage* source = dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostPage());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(root->GetPageText(static_cast<size_t>(root->GetSelection())), "Thrower.class");
    int line17 = source->FindLabelledLine(17);
    ASSERT_GT(line17, 0) << source->GetText();
    EXPECT_NE(source->GetLine(line17).Find("runs += 1"), wxNOT_FOUND) << source->GetLine(line17);
    EXPECT_TRUE(source->MarkerGet(line17) & (1 << VkLogPage::kClickedLineMarker));
    // Compares the whole mask, so the clicked line must carry this marker and no other.
    EXPECT_EQ(log->MarkerGet(2), 1 << VkLogPage::kClickedLineMarker);

    // The outer frame moves both marks; a frame without a line opens the class, no jump.
    root->SetSelection(0);
    Pump();
    // Calls the handler directly, as the event path has been covered above.
    log->LinkClicked(failLink);
    Pump();
    int line9 = source->FindLabelledLine(9);
    ASSERT_GT(line9, 0);
    EXPECT_NE(source->GetLine(line9).Find("count * 2"), wxNOT_FOUND) << source->GetLine(line9);
    EXPECT_TRUE(source->MarkerGet(line9) & (1 << VkLogPage::kClickedLineMarker));
    EXPECT_FALSE(source->MarkerGet(line17) & (1 << VkLogPage::kClickedLineMarker));
    EXPECT_EQ(log->MarkerGet(1), 1 << VkLogPage::kClickedLineMarker);
    EXPECT_EQ(log->MarkerGet(2), 0);
    root->SetSelection(0);
    Pump();
    log->LinkClicked(log->PositionFromLine(4) + 4);
    Pump();
    EXPECT_EQ(root->GetCurrentInnermostPage(), source);
    EXPECT_EQ(log->MarkerGet(4), 1 << VkLogPage::kClickedLineMarker);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LogFileTest, PastedTextOpensAsALogPageInMemory) {
    // AddText stores the text and returns the entry name it chose, and that name joined to
    // "memory" is the location to open.
    wxString name = frame->GetLoaderManager().GetMemoryLoader().AddText(wxString::FromUTF8(kTrace));
    root->OpenLocation(VkLocation::Join("memory", name));
    ASSERT_EQ(root->GetPageCount(), 1u);
    EXPECT_EQ(root->GetPageLocation(0), "memory|" + name);
    EXPECT_EQ(root->GetPageText(0), name);
    EXPECT_EQ(root->GetPageToolTip(0), "Location: Memory");
    ASSERT_NE(CurrentLog(), nullptr);
    EXPECT_EQ(Utf8(CurrentLog()->GetText()), kTrace);
    EXPECT_EQ(CurrentLog()->GetPendingLinks().GetCount(), 4u);
    EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(wxID_FIND));
}

// Names count up from 1, so the tenth text is clipboard-10.log at index 9. Opening the first
// location again selects its page instead of adding an eleventh.
TEST_F(LogFileTest, EveryPastedTextGetsItsOwnPage) {
    MemoryLoader& memory = frame->GetLoaderManager().GetMemoryLoader();
    for (int i = 1; i <= 10; ++i)
        root->OpenLocation(VkLocation::Join("memory", memory.AddText(wxString::Format("text %d", i))));
    ASSERT_EQ(root->GetPageCount(), 10u);
    EXPECT_EQ(root->GetPageText(9), "clipboard-10.log");
    ASSERT_NE(CurrentLog(), nullptr);
    EXPECT_EQ(CurrentLog()->GetText(), "text 10");
    root->OpenLocation("memory|clipboard-1.log");
    EXPECT_EQ(root->GetSelection(), 0);
    EXPECT_EQ(root->GetPageCount(), 10u);
}

TEST_F(LogFileTest, PasteLogTakesTheClipboardsText) {
    if (!wxTheClipboard->Open())
        GTEST_SKIP() << "no clipboard on this display";
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(kTrace)));
    // Closed before PasteLog, which has to get at the clipboard itself.
    wxTheClipboard->Close();
    frame->PasteLog();
    // The same text pasted twice still makes a second entry and a second page, since pages are
    // matched by location and not by content.
    frame->PasteLog();
    ASSERT_EQ(root->GetPageCount(), 2u);
    EXPECT_EQ(root->GetPageText(0), "clipboard-1.log");
    EXPECT_EQ(root->GetPageText(1), "clipboard-2.log");
    ASSERT_NE(CurrentLog(), nullptr);
    EXPECT_EQ(Utf8(CurrentLog()->GetText()), kTrace);
}

TEST_F(LogFileTest, ALogAboveTheSizeBoundIsRefusedWithAMessage) {
    DialogCapture dialogs;
    std::string logPath = dir + "/huge.log";
    {
        // The inner scope closes the file before it is opened as a log.
        wxFile file(logPath, wxFile::write);
        ASSERT_TRUE(file.IsOpened());
        // Sparse: the size is what counts, not what the disk holds.
        ASSERT_NE(file.Seek(static_cast<wxFileOffset>(VkJarNotebook::kMaxTextSize)), wxInvalidOffset);
        // One byte written at offset kMaxTextSize makes the file kMaxTextSize + 1 bytes long, just
        // over the bound.
        ASSERT_EQ(file.Write("\n", 1), 1u);
    }
    // The return value 0 says the file passed the input check. The refusal comes later, as a
    // message and a missing page.
    ASSERT_EQ(frame->OpenFile(logPath), 0);
    EXPECT_EQ(root->GetPageCount(), 0u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Can not load 'huge.log' file.");
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
}

} // namespace
