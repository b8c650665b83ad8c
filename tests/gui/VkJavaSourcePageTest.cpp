// The source page as the printer fills it: styles, line labels, margin, links, jumps.
#include "gui/VkJavaSourcePage.h"

#include "gui/GuiTestSupport.h"
#include "app/VkFrame.h"
#include "gui/VkRootNotebook.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cstring>

using gui_testing::Pump;

namespace {

// Drives a source page the way a printer would and reads the result back through its styled text
// calls. Each test gets a fresh frame with one page selected in the root notebook. Text goes in
// through the RenderTarget interface: append first, then style and label by the byte positions
// that came back, then Finish. Links wait in the page's pending list until RefreshLinks finds a
// loader that has their target. Jumps depend on the labels, so a line must be labelled before
// GoToSourceLine can reach it.
class SourcePageTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new VkFrame(nullptr);
        frame->Show();
        root = frame->GetRootNotebook();
        page = new VkJavaSourcePage(root, &frame->GetLoaderManager(), root, "/nowhere/|p/Shown.class", frame);
        root->AddPage(page, "Shown.class", true);
        Pump();
    }
    // Destroy on a top-level window defers the deletion, so the events are pumped before the next
    // test builds its own frame. The frame takes its child windows with it, which is why root and
    // page are not deleted here.
    void TearDown() override {
        frame->Destroy();
        Pump();
    }

    /// Appends text through the render target and returns where it starts.
    uint32_t Append(const char* text, int style = 0) {
        RenderTarget* target = page;
        // The length before appending is the position of the first new byte, so it has to be read
        // before AppendText.
        uint32_t start = target->GetLength();
        target->AppendText(text, static_cast<uint32_t>(std::strlen(text)));
        if (style != 0)
            target->SetStyle(start, static_cast<uint32_t>(std::strlen(text)), style);
        return start;
    }

    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
    VkJavaSourcePage* page = nullptr;
};

TEST_F(SourcePageTest, GivesEveryPrinterStyleItsLookAndAHighlightedTwin) {
    struct Look {
        int style;
        bool bold, italic, link;
        wxColour foreground;
    } looks[] = {
        {1, true, false, false, wxColour(127, 0, 85)},
        {3, false, false, false, wxColour(0, 0, 192)},
        {4, false, true, false, wxColour(0, 0, 192)},
        {6, false, false, false, wxColour(42, 0, 255)},
        {8, false, false, true, *wxBLACK},
        {10, false, false, true, wxColour(100, 100, 100)},
        {11, false, false, false, wxColour(63, 127, 95)},
        {12, true, false, false, wxColour(127, 159, 191)},
        {13, false, false, false, wxColour(255, 0, 0)},
    };
    for (const Look& look : looks) {
        // Adding 16 gives the highlighted twin: styles 8 and 24 must agree in font, colour and
        // hotspot, and differ in background, white against yellow.
        for (int style : {look.style, look.style + 16}) {
            EXPECT_EQ(page->StyleGetBold(style), look.bold) << style;
            EXPECT_EQ(page->StyleGetItalic(style), look.italic) << style;
            EXPECT_EQ(page->StyleGetUnderline(style), look.link) << style;
            EXPECT_EQ(page->StyleGetHotSpot(style), look.link) << style;
            EXPECT_EQ(page->StyleGetForeground(style), look.foreground) << style;
            EXPECT_EQ(page->StyleGetSize(style), 9) << style;
        }
        EXPECT_EQ(page->StyleGetBackground(look.style), wxColour(255, 255, 255));
        EXPECT_EQ(page->StyleGetBackground(look.style + 16), wxColour(255, 255, 0));
    }
    EXPECT_EQ(page->StyleGetForeground(wxSTC_STYLE_LINENUMBER), wxColour(136, 136, 136));
    // With the container lexer, Scintilla leaves styling to the application, so the styles set by
    // the printer stay as they were written.
    EXPECT_EQ(page->GetLexer(), wxSTC_LEX_CONTAINER) << "no lexer restyles the printer's text";
    EXPECT_NE(page->GetDropTarget(), nullptr) << "files dropped on a page are opened too";
}

TEST_F(SourcePageTest, RendersTextStylesAndLabelsThroughTheRenderTarget) {
    RenderTarget* target = page;
    Append("package p;\n");
    uint32_t keyword = Append("class", 1);
    Append(" Shown {\n  int f = ");
    uint32_t literal = Append("42", 6);
    Append(";\n}\n");
    target->LabelLine(7, literal);
    target->LabelLine(3, keyword);
    target->LabelLine(120, keyword + 1); // a later label of the same line wins
    target->SetLineNumberMargin("999");
    target->Finish();

    EXPECT_EQ(page->GetText(), "package p;\nclass Shown {\n  int f = 42;\n}\n");
    EXPECT_EQ(page->GetStyleAt(keyword), 1);
    EXPECT_EQ(page->GetStyleAt(keyword + 4), 1);
    EXPECT_EQ(page->GetStyleAt(keyword + 5), 0);
    EXPECT_EQ(page->GetStyleAt(literal), 6);
    EXPECT_TRUE(page->GetReadOnly());
    EXPECT_EQ(page->GetCurrentPos(), 0);

    EXPECT_EQ(page->MarginGetText(1), "120");
    EXPECT_EQ(page->MarginGetText(2), "7");
    EXPECT_EQ(page->MarginGetText(0), "");
    EXPECT_EQ(page->GetMarginType(0), wxSTC_MARGIN_RTEXT);
    // The margin is as wide as the widest label given, measured in the line number style, plus 11
    // pixels.
    EXPECT_EQ(page->GetMarginWidth(0), page->TextWidth(wxSTC_STYLE_LINENUMBER, "999") + 11);
    EXPECT_EQ(page->FindLabelledLine(7), 2);
    EXPECT_EQ(page->FindLabelledLine(120), 1);
    // The result 0 doubles as "not found", so a replaced label and the number 0 both give it.
    EXPECT_EQ(page->FindLabelledLine(3), 0) << "replaced label";
    EXPECT_EQ(page->FindLabelledLine(0), 0);

    target->SetLineNumberMargin("");
    EXPECT_EQ(page->GetMarginWidth(0), 0) << "a class without line numbers has no margin";
}

TEST_F(SourcePageTest, LabelsLinesBeyondTheInitialCapacity) {
    std::string text;
    for (int i = 0; i < 450; ++i)
        text += "x\n";
    Append(text.c_str());
    RenderTarget* target = page;
    target->LabelLine(9, 2 * 101);
    target->LabelLine(400, 2 * 449);
    EXPECT_EQ(page->FindLabelledLine(9), 101);
    EXPECT_EQ(page->FindLabelledLine(400), 449);
}

TEST_F(SourcePageTest, GoesToALabelledSourceLine) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line\n";
    Append(text.c_str());
    RenderTarget* target = page;
    target->LabelLine(5, 0); // the first editor line can never be a jump target
    target->LabelLine(77, 5 * 150);
    target->Finish();

    page->GoToSourceLine(77);
    EXPECT_EQ(page->GetCurrentLine(), 150);
    // MarkerGet returns a bit mask, so 1 << 1 tests for marker number 1.
    EXPECT_TRUE(page->MarkerGet(150) & (1 << 1));
    int visible = page->GetFirstVisibleLine();
    EXPECT_LE(visible, 150);
    EXPECT_GT(visible + page->LinesOnScreen(), 150);

    page->GoToSourceLine(5);
    EXPECT_FALSE(page->MarkerGet(150) & (1 << 1)) << "the old mark goes";
    EXPECT_EQ(page->MarkerNext(0, 1 << 1), -1) << "line 0 means not found";
    EXPECT_EQ(page->GetCurrentLine(), 150);
}

TEST_F(SourcePageTest, ActivatesLinksOnceALoaderCanSupplyTheirTargets) {
    Append("import ");
    uint32_t typeLink = Append("Other", 7);
    Append(";\n");
    uint32_t annotationLink = Append("@Marked", 9);
    Append("\nclass ");
    uint32_t absent = Append("Missing", 7);
    Append(" {}\n");
    page->Finish();
    page->GetPendingLinks().Add(new VkLinkInfo(typeLink, 5, "q/Other.class"));
    // The style covers "@Marked", but the link starts one byte later and is 6 long, so the '@' is
    // not part of it.
    page->GetPendingLinks().Add(new VkLinkInfo(annotationLink + 1, 6, "q/Marked.class"));
    page->GetPendingLinks().Add(new VkLinkInfo(absent, 7, "q/Missing.class"));

    page->RefreshLinks();
    EXPECT_EQ(page->GetStyleAt(typeLink), 7) << "no loader yet";
    EXPECT_EQ(page->GetActiveLink(typeLink), nullptr);

    std::string dir = testing_support::MakeTempDir();
    wxFileName::Mkdir(dir + "/q", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Four magic bytes are enough here, because a link becomes active when a loader has the entry,
    // before the class is opened.
    gui_testing::WriteFile(dir + "/q/Other.class", "\xca\xfe\xba\xbe");
    gui_testing::WriteFile(dir + "/q/Marked.class", "\xca\xfe\xba\xbe");
    // Asking for the loader also registers it with the manager, and the next RefreshLinks relies
    // on that.
    ASSERT_NE(frame->GetLoaderManager().GetLoader(dir + "/"), nullptr);

    page->RefreshLinks();
    // Activation moves a link to the next style number, 7 to 8 for a type and 9 to 10 for an
    // annotation, and takes it off the pending list. Of three links, the missing class is the one
    // left.
    EXPECT_EQ(page->GetStyleAt(typeLink), 8);
    EXPECT_EQ(page->GetStyleAt(typeLink + 4), 8);
    EXPECT_EQ(page->GetStyleAt(typeLink + 5), 0);
    EXPECT_EQ(page->GetStyleAt(annotationLink + 1), 10);
    EXPECT_EQ(page->GetStyleAt(absent), 7);
    ASSERT_NE(page->GetActiveLink(typeLink), nullptr);
    EXPECT_EQ(page->GetActiveLink(typeLink)->target, "q/Other.class");
    EXPECT_EQ(page->GetActiveLink(absent), nullptr);
    EXPECT_EQ(page->GetPendingLinks().GetCount(), 1u);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
