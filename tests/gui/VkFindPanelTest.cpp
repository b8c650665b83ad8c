// The find panel in the frame: highlighting while typing, Next and Previous with
// wrap-around, the case check box, the history, the keys and switching pages.
#include "gui/VkFindPanel.h"

#include "gui/VkLocation.h"
#include "gui/VkLogPage.h"
#include "gui/VkSimpleTextPageFixture.h"
#include "support/TestSupport.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>

using gui_testing::Pump;
using testing_support::Utf8;

namespace {

// Drives the frame's find panel over log pages added to the root notebook, and reads the outcome
// from the text control's style bytes, its selection and the entries of the panel's combo box.
// Typing is what highlights the current page. Next and Previous move the selection and record the
// text in the history. Text and button events are handled at once, so tests look at the result
// straight after Type or Click; showing, closing and real key presses need Pump first.
class FindPanelTest : public resource_testing::ResourcePageTest {
protected:
    // The frame comes from the base fixture, so its SetUp has to run before the panel can be
    // fetched.
    void SetUp() override {
        ResourcePageTest::SetUp();
        panel = frame->GetFindPanel();
        combo = panel->GetComboBox();
    }

    // The text is set directly, so a location such as "memory|a.log" serves as the page's name and
    // nothing is read from it.
    VkTextPage* Page(const wxString& location, const char* text) {
        VkTextPage* page = Add(new VkLogPage(root, location, frame, &frame->GetLoaderManager(), root));
        page->SetPageText(wxString::FromUTF8(text));
        // Comes after the text, since a read-only Scintilla control refuses changes.
        page->SetReadOnly(true);
        return page;
    }
    /// 'h' for every highlighted position, '.' for the others.
    static std::string Highlights(wxStyledTextCtrl* page) {
        // One character per position, so an index in the result is also a position in the page.
        // Bit 16 marks a highlight on top of whatever style the page gave: style 3 yields '.',
        // style 19 yields 'h'.
        std::string result;
        for (int i = 0; i < page->GetLength(); ++i)
            result.push_back((page->GetStyleAt(i) & 16) != 0 ? 'h' : '.');
        return result;
    }
    void Type(const char* text) { combo->SetValue(text); } // sends the text event like typing
    // The event starts at the button's own handler and, being a command event, climbs to its
    // parents until handled. A missing button ends only this helper, because ASSERT_NE returns
    // from the function it stands in.
    void Click(int id) {
        wxWindow* button = panel->FindWindow(id);
        ASSERT_NE(button, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // The end is exclusive: "ab" at position 5 reads "5-7". Equal numbers mean that nothing is
    // selected.
    std::string Selected(wxStyledTextCtrl* page) {
        return std::to_string(page->GetSelectionStart()) + "-" + std::to_string(page->GetSelectionEnd());
    }
    // Entries from the top of the drop-down list to the bottom.
    std::vector<std::string> History() {
        std::vector<std::string> entries;
        for (unsigned int i = 0; i < combo->GetCount(); ++i)
            entries.push_back(Utf8(combo->GetString(i)));
        return entries;
    }

    VkFindPanel* panel = nullptr;
    VkFindPanelComboBox* combo = nullptr;
};

TEST_F(FindPanelTest, TheFindCommandShowsThePanelBelowTheNotebook) {
    Page("memory|a.log", "text");
    EXPECT_FALSE(panel->IsShown());
    wxCommandEvent find(wxEVT_MENU, wxID_FIND);
    frame->GetEventHandler()->ProcessEvent(find);
    Pump();
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetId(), 6007);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(combo->GetName(), "comboBox");
    // GetPosition is relative to the parent, so this comparison relies on panel and notebook
    // having the same one.
    EXPECT_GE(panel->GetPosition().y, root->GetPosition().y + root->GetSize().y);
    EXPECT_GT(panel->GetSize().y, 0);
    Click(VkFindPanel::kCloseId);
    Pump();
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(root->GetSize().y, root->GetParent()->GetClientSize().y) << "the notebook takes the space back";
}

TEST_F(FindPanelTest, TypingHighlightsEveryOccurrenceAndOneLetterClearsThem) {
    // "ab" in any case starts at 0, 3, 7 and 16. Position 16 is the A of "a.AB" in the stack trace
    // line, which already carries a style of the page's own.
    VkTextPage* page = Page("memory|a.log", "ab Ab xab\n\tat a.AB.c(X:1)");
    std::string plain = Highlights(page);
    Type("a");
    EXPECT_EQ(Highlights(page), plain);
    Type("ab");
    EXPECT_EQ(Highlights(page), "hh.hh..hh.......hh.......");
    EXPECT_EQ(page->GetStyleAt(16), VkLogPage::kCandidateStyle | 16) << "the twin of the page's own style";
    // SetValue on a check box sends no event, so the event a user's click would cause is sent by
    // hand. The panel must then search again without new typing: "Ab" at 3 and "AB" at 16 drop
    // out.
    panel->GetCaseCheckBox()->SetValue(true);
    wxCommandEvent check(wxEVT_CHECKBOX, VkFindPanel::kCaseId);
    check.SetEventObject(panel->GetCaseCheckBox());
    panel->GetCaseCheckBox()->GetEventHandler()->ProcessEvent(check);
    EXPECT_EQ(Highlights(page), "hh.....hh................");
    Type("a");
    EXPECT_EQ(Highlights(page), plain);
    // Clearing takes away bit 16 and leaves the page's own style as it was.
    EXPECT_EQ(page->GetStyleAt(16), VkLogPage::kCandidateStyle);
}

TEST_F(FindPanelTest, NextAndPreviousWrapAroundTheEnds) {
    VkTextPage* page = Page("memory|a.log", "ab x ab y ab");
    Type("ab");
    std::vector<std::string> next;
    for (int i = 0; i < 4; ++i) {
        Click(VkFindPanel::kNextId);
        next.push_back(Selected(page));
    }
    // The matches start at 0, 5 and 10, so the fourth click passes the end and returns to the
    // first.
    EXPECT_EQ(next, (std::vector<std::string>{"0-2", "5-7", "10-12", "0-2"}));
    std::vector<std::string> previous;
    for (int i = 0; i < 3; ++i) {
        Click(VkFindPanel::kPreviousId);
        previous.push_back(Selected(page));
    }
    // Continues from the selection "0-2" left by the loop above, which is why the first step back
    // already wraps to the last match.
    EXPECT_EQ(previous, (std::vector<std::string>{"10-12", "5-7", "0-2"}));
}

TEST_F(FindPanelTest, HistoryKeepsOneEntryPerTextMostRecentFirst) {
    Page("memory|a.log", "word Word other");
    struct Step {
        const char* text;
        // The whole list expected after this step. The steps build on each other, so their order
        // matters: "WORD" removes the older "Word" from second place and goes on top.
        std::vector<std::string> history;
    } steps[] = {
        {"word", {"word"}},           {"Word", {"Word"}}, // differs only in case: replaced, still one entry
        {"other", {"other", "Word"}}, {"other", {"other", "Word"}}, {"WORD", {"WORD", "other"}},
        {"", {"WORD", "other"}}, // an empty text searches nothing and is not kept
    };
    for (const Step& step : steps) {
        Type(step.text);
        Click(VkFindPanel::kNextId);
        EXPECT_EQ(History(), step.history) << step.text;
        // Changing the list must not disturb the text in the box.
        EXPECT_EQ(Utf8(combo->GetValue()), step.text);
    }
}

TEST_F(FindPanelTest, WithoutAPageNothingIsSearched) {
    Type("ab");
    Click(VkFindPanel::kNextId);
    Click(VkFindPanel::kPreviousId);
    EXPECT_EQ(root->GetPageCount(), 0u);
    // A search that had no page to run on leaves no history entry either.
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(combo->GetValue(), "ab");
}

TEST_F(FindPanelTest, NextOnAnotherPageHighlightsThatPageFirst) {
    VkTextPage* first = Page("memory|a.log", "ab ab");
    Type("ab");
    VkTextPage* second = Page("memory|b.log", "x ab");
    ASSERT_EQ(root->GetCurrentInnermostPage(), second);
    // The text was typed while the first page was current, so the new page has no highlights until
    // a search reaches it.
    EXPECT_EQ(Highlights(second), "....");
    Click(VkFindPanel::kNextId);
    EXPECT_EQ(Highlights(second), "..hh");
    EXPECT_EQ(Selected(second), "2-4");
    EXPECT_EQ(Highlights(first), "hh.hh");
}

TEST_F(FindPanelTest, EnterSearchesForwardAndEscapeClosesThePanel) {
    VkTextPage* page = Page("memory|a.log", "ab x ab");
    panel->Open();
    Pump();
    combo->SetFocus();
    Pump();
    // Simulated keys go to whichever window has the focus, so without one the test could prove
    // nothing.
    if (wxWindow::FindFocus() == nullptr)
        GTEST_SKIP() << "the display gives no keyboard focus";
    wxUIActionSimulator keyboard;
    keyboard.Text("ab");
    // Simulated keys arrive through the system's event queue at some later time. The loop polls
    // for about half a second (50 rounds of 10 ms) and stops as soon as the text is there.
    for (int i = 0; i < 50 && combo->GetValue() != "ab"; ++i) {
        wxMilliSleep(10);
        Pump();
    }
    ASSERT_EQ(combo->GetValue(), "ab");
    EXPECT_EQ(Highlights(page), "hh...hh");
    keyboard.Char(WXK_RETURN);
    for (int i = 0; i < 50 && page->GetSelectionEnd() == page->GetSelectionStart(); ++i) {
        wxMilliSleep(10);
        Pump();
    }
    EXPECT_EQ(Selected(page), "0-2");
    EXPECT_EQ(combo->GetValue(), "ab") << "Enter is not typed into the box";
    EXPECT_EQ(History(), std::vector<std::string>{"ab"});
    keyboard.Char(WXK_ESCAPE);
    for (int i = 0; i < 50 && panel->IsShown(); ++i) {
        wxMilliSleep(10);
        Pump();
    }
    EXPECT_FALSE(panel->IsShown());
}

} // namespace

namespace {

TEST_F(FindPanelTest, SearchesTheClassOpenInsideAnArchivePage) {
    gui_testing::DialogCapture dialogs;
    std::string jar = testing_support::FixtureJar("r8");
    ASSERT_EQ(frame->OpenFile(jar), 0);
    // The part of the page's location that names the archive is joined with the entry, so the
    // class opens inside the archive page already there.
    root->OpenLocation(
        VkLocation::Join(VkLocation::LoaderPart(root->GetPageLocation(0)), "gui/Linked.class"));
    Pump();
    wxStyledTextCtrl* page = dynamic_cast<wxStyledTextCtrl*>(root->GetCurrentInnermostPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page, root->GetCurrentPage()) << "the class is a page of the archive's notebook";
    Type("total");
    std::string marks = Highlights(page);
    // An offset in the UTF-8 text equals a Scintilla position, which also counts bytes, so it can
    // index the marks.
    size_t first = Utf8(page->GetText()).find("total");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(marks.substr(first, 5), "hhhhh");
    // "total" has five letters, so whole matches give a multiple of 5, and 10 or more marks mean
    // at least two matches.
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 'h') % 5, 0);
    EXPECT_GE(std::count(marks.begin(), marks.end(), 'h'), 10);
    Click(VkFindPanel::kNextId);
    EXPECT_EQ(page->GetSelectionStart(), static_cast<int>(first));
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
