// The source page with every statement on its source line: the margin's labels are the
// editor's own line numbers, and a stack frame's line always finds a line to mark.
#include "app/VkFrame.h"

#include "gui/GuiTestSupport.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLogPage.h"
#include "gui/VkRootNotebook.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>

using gui_testing::Pump;
using testing_support::FixturePath;

namespace {

class AlignedPageTest : public testing::Test {
protected:
    void Open(wxFileConfig* config) {
        frame = new VkFrame(config);
        frame->Show();
        Pump();
        ASSERT_EQ(frame->OpenFile(FixturePath("g", "fixtures/lines/Placed.class")), 0);
        page = dynamic_cast<VkJavaSourcePage*>(frame->GetRootNotebook()->GetPage(0));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        // Null when a test has already destroyed its frame or never opened one.
        if (frame != nullptr)
            frame->Destroy();
        // Destroy defers the deletion of a frame to idle time, so the events must run before the
        // next test starts.
        Pump();
    }

    VkFrame* frame = nullptr;
    VkJavaSourcePage* page = nullptr;
};

TEST_F(AlignedPageTest, EveryLabelIsTheEditorsOwnLineNumber) {
    Open(nullptr);
    int labelled = 0;
    for (int line = 0; line < page->GetLineCount(); ++line) {
        wxString label = page->MarginGetText(line);
        if (label.empty())
            continue;
        ++labelled;
        EXPECT_EQ(label, wxString::Format("%d", line + 1)) << page->GetLine(line);
    }
    // Without a minimum the loop above would also pass on a page that has no labels at all.
    EXPECT_GE(labelled, 14) << page->GetText();

    // The README's picture: the editor's own numbers beside the labels.
    const char* screenshot = std::getenv("VORLEK_LINES_SCREENSHOT");
    if (screenshot != nullptr) {
        frame->SetSize(0, 0, 640, 520);
        page->SetMarginType(1, wxSTC_MARGIN_NUMBER);
        page->SetMarginWidth(1, page->TextWidth(wxSTC_STYLE_LINENUMBER, "999") + 8);
        page->ScrollToLine(7);
        wxStopWatch watch;
        // The variable's value is a time in milliseconds; text that is not a number reads as 0 and
        // skips the loop.
        while (watch.Time() < std::atol(screenshot)) {
            Pump();
            wxMilliSleep(50);
        }
    }
}

TEST_F(AlignedPageTest, AStackFrameLineFindsItsCodeOrTheNextLabelledLine) {
    Open(nullptr);
    struct Case {
        uint16_t sourceLine;
        int editorLine;
        const char* what;
    };
    const Case cases[] = {
        {19, 18, "a labelled statement"},
        {47, 46, "a lambda's declaration, whose line also holds an entry of the lambda's body"},
        {56, 55, "a void method's implicit return, labelled at the closing brace"},
        {50, 52, "a line without code: the nearest labelled line after it"},
        {30, 35, "a line inside a gap of ten lines"},
    };
    for (const Case& c : cases) {
        page->GoToSourceLine(c.sourceLine);
        EXPECT_EQ(page->GetCurrentLine(), c.editorLine) << c.what;
        // MarkerGet returns a bit mask with one bit per marker number, so this tests marker 1.
        EXPECT_TRUE(page->MarkerGet(c.editorLine) & (1 << 1)) << c.what;
    }
}

TEST_F(AlignedPageTest, ALogFrameBetweenTwoLabelsMarksTheNextLabelledLine) {
    Open(nullptr);
    std::string dir = testing_support::MakeTempDir();
    // Line 50 closes a method: no code of its own; 53 is the next labelled line.
    gui_testing::WriteFile(dir + "/trace.log", "java.lang.IllegalStateException\n"
                                               "\tat fixtures.lines.Placed.later(Placed.java:50)\n");
    VkRootNotebook* root = frame->GetRootNotebook();
    ASSERT_EQ(frame->OpenFile(dir + "/trace.log"), 0);
    Pump();
    VkLogPage* log = dynamic_cast<VkLogPage*>(root->GetCurrentInnermostPage());
    ASSERT_NE(log, nullptr);
    log->RefreshLinks();
    log->LinkClicked(log->PositionFromLine(1) + 4);
    Pump();
    VkJavaSourcePage* source = dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostPage());
    // The click must return to the page already open, not open the class a second time.
    ASSERT_EQ(source, page);
    EXPECT_EQ(page->GetCurrentLine(), 52);
    EXPECT_TRUE(page->MarkerGet(52) & (1 << VkLogPage::kClickedLineMarker)) << page->GetLine(52);
    EXPECT_NE(page->GetLine(52).Find("total = 0"), wxNOT_FOUND) << page->GetLine(52);
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(AlignedPageTest, TheConfigurationCanKeepTheStructuralLayout) {
    std::string dir = testing_support::MakeTempDir();
    std::unique_ptr<wxFileConfig> config(new wxFileConfig("vorlek", wxEmptyString, dir + "/vorlek.cfg",
                                                          wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    config->Write("Decompilation/AlignLines", false);
    Open(config.get());
    int line = page->FindLabelledLine(36); // "return size + 2;" after the gap of ten lines
    ASSERT_GT(line, 0) << page->GetText();
    EXPECT_LT(line, 30) << "one blank line between members, however far apart their lines";
    frame->Destroy();
    // Keeps TearDown from destroying the same frame again.
    frame = nullptr;
    Pump();
    // The frame holds a plain pointer to the configuration, so the configuration goes only after
    // the frame's deletion has been pumped through.
    config.reset();
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

} // namespace
