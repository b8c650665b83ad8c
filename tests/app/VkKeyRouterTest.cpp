// Keys and mouse buttons of the main window, pressed for real through the X server.
#include "app/VkFrame.h"

#include "gui/GuiTestSupport.h"
#include "gui/VkFindPanel.h"
#include "gui/VkJarNotebook.h"
#include "gui/VkJarPage.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLocation.h"
#include "gui/VkOpenTypeDialog.h"
#include "gui/VkPattern.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTree.h"
#include "support/TestSupport.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

using gui_testing::Pump;
using shell_testing::PumpUntil;
using testing_support::FixturePath;

namespace {

// Presses real keys and mouse buttons in a shown main frame and checks who acts on them: the
// frame, the focused page or a dialog. A test opens a page or an archive, gives a window the
// focus, then presses a key and waits for its effect. Input travels through the X server and
// arrives later, so results are awaited with a limit instead of being read at once. Without
// keyboard focus the tests that type skip themselves. A modal dialog runs its own event loop, so a
// timer started before the key press has to deal with it.
class KeyRouterTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new VkFrame(nullptr);
        frame->Show();
        // The notebook belongs to the frame, so this pointer is good only until TearDown destroys
        // the frame.
        root = frame->GetRootNotebook();
        Pump();
    }
    void TearDown() override {
        frame->Destroy();
        Pump();
    }

    /// Opens a class of the fixtures as a page of the root notebook and focuses it.
    VkJavaSourcePage* OpenClass(const char* entry) {
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(frame->OpenFile(FixturePath("g", entry)), 0);
        Pump();
        // Null when the innermost current page is of another kind.
        return dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostPage());
    }
    /// Gives window the focus, or skips the test when the display gives none.
    bool Focus(wxWindow* window) {
        // Only reports the outcome. The skip has to stand in the test body, since GTEST_SKIP
        // returns from the function that contains it.
        frame->Raise();
        window->SetFocus();
        Pump();
        PumpUntil([&] { return wxWindow::FindFocus() == window; }, 1000);
        // Asks again after the wait, so the answer is the focus as it is now, whether or not the
        // wait ran out.
        return wxWindow::FindFocus() == window;
    }
    /// Presses a key and waits until done holds.
    bool Press(int key, int modifiers, const std::function<bool()>& done) {
        // The condition has to be false before the key, or the wait ends at once and proves
        // nothing. The step tables below keep to this: neighbouring steps expect different
        // results.
        keyboard.Char(key, modifiers);
        return PumpUntil(done, 3000);
    }

    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
    wxUIActionSimulator keyboard;
};

/// Ends the first modal dialog of type T that shows up, remembering that it did.
template <typename T> class DialogCloser {
public:
    // The timer fires once and is armed again by its handler until a dialog turns up. It also
    // ticks inside the dialog's own loop, where the test's code is blocked. The handler holds
    // this; destroying the timer along with the closer stops the ticks.
    DialogCloser() {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                T* dialog = dynamic_cast<T*>(window);
                // A dialog can be in the list before its modal loop runs, and EndModal is valid
                // only within that loop. Such a dialog is left for the next tick.
                if (dialog != nullptr && dialog->IsModal()) {
                    seen = true;
                    dialog->EndModal(wxID_CANCEL);
                    // Leaves without arming the timer again, so only one dialog is closed.
                    return;
                }
            }
            timer.StartOnce(20);
        });
        timer.StartOnce(20);
    }
    bool seen = false;

private:
    wxTimer timer;
};

// Gives an empty string both when the clipboard cannot be opened and when it holds no text.
wxString ClipboardText() {
    wxString text;
    if (wxTheClipboard->Open()) {
        // GetData only fills this object, so it can be a local, whereas SetData takes over the
        // object it is given.
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

// Returns void so that ASSERT_TRUE can be used. A failure there leaves this helper, not the
// calling test.
void SetClipboardText(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

TEST_F(KeyRouterTest, OpenTypeAndPasteLogReachTheFrameFromAFocusedPage) {
    VkJavaSourcePage* page = OpenClass("gui/Linked.class");
    ASSERT_NE(page, nullptr);
    if (!Focus(page))
        GTEST_SKIP() << "the display gives no keyboard focus";
    const wxString trace = "java.lang.Error\n\tat gui.Linked.count(Linked.java:14)\n";
    // The trace serves twice: left unchanged, it shows that the editor's line copy did not run,
    // and then it is the log that Ctrl+V pastes.
    SetClipboardText(trace);

    // The editor's own Ctrl+Shift+T copies the caret's line over the clipboard.
    DialogCloser<VkOpenTypeDialog> openType;
    EXPECT_TRUE(Press('T', wxMOD_CONTROL | wxMOD_SHIFT, [&] { return openType.seen; }));
    EXPECT_EQ(ClipboardText(), trace) << "the editor's line copy did not run";

    // The dialog took the focus, so the page needs it back before the next key.
    ASSERT_TRUE(Focus(page));
    // Two pages are the class and the pasted log. A paste handled by the page itself would leave
    // the count at 1.
    EXPECT_TRUE(Press('V', wxMOD_CONTROL, [&] { return root->GetPageCount() == 2; }));
    EXPECT_TRUE(root->GetCurrentLocation().StartsWith("memory|clipboard-")) << root->GetCurrentLocation();
}

TEST_F(KeyRouterTest, AltLeftGoesBackAfterALinkWasFollowedInAnArchive) {
    ASSERT_EQ(frame->OpenFile(testing_support::FixtureJar("g")), 0);
    Pump();
    VkJarPage* jar = dynamic_cast<VkJarPage*>(root->GetCurrentPage());
    ASSERT_NE(jar, nullptr);
    jar->SelectEntry("gui/Linked.class");
    Pump();
    VkJavaSourcePage* linked = dynamic_cast<VkJavaSourcePage*>(jar->GetNotebook()->GetCurrentPage());
    ASSERT_NE(linked, nullptr);
    if (!Focus(linked))
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Whole word and matching case keep a longer name or a lower-case helper from being taken for
    // the class. Without a match the result is negative, which the next check stops on.
    int helper = linked->FindText(0, linked->GetLength(), "Helper", wxSTC_FIND_WHOLEWORD | wxSTC_FIND_MATCHCASE);
    ASSERT_GE(helper, 0);
    // One past the start puts the position inside the word and not on its edge.
    linked->LinkClicked(helper + 1);
    Pump();
    // The archive page's name serves as the location prefix, to which the entry's path is added
    // directly.
    const wxString helperLocation = jar->GetName() + "gui/Helper.class";
    ASSERT_EQ(frame->GetCurrentLocation(), helperLocation);
    EXPECT_EQ(wxWindow::FindFocus(), jar->GetNotebook()->GetCurrentPage())
        << "the opened page has the focus, not the archive's tree";

    // Waits for any change of location and leaves the target to the next check, so a wrong page is
    // reported by name and not as a timeout.
    EXPECT_TRUE(Press(WXK_LEFT, wxMOD_ALT, [&] { return frame->GetCurrentLocation() != helperLocation; }));
    EXPECT_EQ(frame->GetCurrentLocation(), jar->GetName() + "gui/Linked.class");
    EXPECT_EQ(wxWindow::FindFocus(), linked);
    // Forward brings Helper back, which is also the starting point for the same test from the
    // tree.
    EXPECT_TRUE(Press(WXK_RIGHT, wxMOD_ALT, [&] { return frame->GetCurrentLocation() == helperLocation; }));

    // From the tree too, Alt+Left is Back rather than a move in the tree.
    ASSERT_TRUE(Focus(jar->GetTree()));
    EXPECT_TRUE(Press(WXK_LEFT, wxMOD_ALT, [&] { return frame->GetCurrentLocation() != helperLocation; }));
    EXPECT_EQ(frame->GetCurrentLocation(), jar->GetName() + "gui/Linked.class");
}

TEST_F(KeyRouterTest, TheMouseBackAndForwardButtonsNavigate) {
    VkJavaSourcePage* first = OpenClass("gui/Linked.class");
    OpenClass("gui/Other.class");
    ASSERT_NE(first, nullptr);
    // The second class opened is the current tab, so Back has to lead to tab 0.
    ASSERT_EQ(root->GetSelection(), 1);
    wxWindow* page = root->GetCurrentPage();
    frame->Raise();
    Pump();
    wxUIActionSimulator mouse;
    // A click goes to the window under the pointer, so the pointer must rest inside the page, here
    // 100 right of and 60 below its corner.
    mouse.MouseMove(page->GetScreenRect().GetPosition() + wxPoint(100, 60));
    Pump();
    // Buttons 8 and 9 are the Back and Forward buttons of X11 mice.
    ASSERT_EQ(wxExecute("xdotool click 8", wxEXEC_SYNC | wxEXEC_NODISABLE), 0);
    EXPECT_TRUE(PumpUntil([&] { return root->GetSelection() == 0; }, 3000));
    // The synchronous call returns the program's exit code, so a failed or absent xdotool stops
    // the test here. wxEXEC_NODISABLE keeps the windows enabled during the wait; otherwise they
    // could not take the click.
    ASSERT_EQ(wxExecute("xdotool click 9", wxEXEC_SYNC | wxEXEC_NODISABLE), 0);
    EXPECT_TRUE(PumpUntil([&] { return root->GetSelection() == 1; }, 3000));
}

TEST_F(KeyRouterTest, TabKeysSwitchTabsAndWrapAround) {
    OpenClass("gui/Linked.class");
    OpenClass("gui/Other.class");
    // Opened last, so tab 2 is current and the first Ctrl+Tab already has to wrap to 0.
    VkJavaSourcePage* third = OpenClass("gui/Helper.class");
    ASSERT_EQ(root->GetPageCount(), 3u);
    if (!Focus(third))
        GTEST_SKIP() << "the display gives no keyboard focus";
    struct Step {
        int key;
        int modifiers;
        int selection; ///< Expected after the key
    } steps[] = {
        {WXK_TAB, wxMOD_CONTROL, 0},                   // wraps from the last tab
        {WXK_TAB, wxMOD_CONTROL, 1},
        {WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 0},
        {WXK_TAB, wxMOD_CONTROL | wxMOD_SHIFT, 2},     // wraps from the first tab
        {WXK_PAGEUP, wxMOD_CONTROL, 1},
        {WXK_PAGEDOWN, wxMOD_CONTROL, 2},
        {WXK_PAGEDOWN, wxMOD_CONTROL, 0},
    };
    // The steps depend on their order, as each starts from the tab the last one left: 2, then 0,
    // 1, 0, 2, 1, 2 and 0.
    for (const Step& step : steps) {
        EXPECT_TRUE(Press(step.key, step.modifiers, [&] { return root->GetSelection() == step.selection; }))
            << "key " << step.key << " with " << step.modifiers << " left tab " << root->GetSelection();
        // If the focus stayed behind, the next key would go to a page that is no longer in front.
        EXPECT_EQ(wxWindow::FindFocus(), root->GetCurrentPage()) << "the focus follows the tab";
    }
    // The page with the focus shows it: its caret's line is highlighted, the others' not.
    for (size_t i = 0; i < root->GetPageCount(); ++i) {
        wxStyledTextCtrl* page = dynamic_cast<wxStyledTextCtrl*>(root->GetPage(i));
        ASSERT_NE(page, nullptr);
        // True is expected for the focused page alone, which after the last step is tab 0.
        EXPECT_EQ(page->GetCaretLineVisible(), page == wxWindow::FindFocus()) << i;
    }
}

TEST_F(KeyRouterTest, F3FindsTheNextMatchAndEscapeClosesTheFindPanel) {
    // The three matches start at 0, 5 and 10, the positions the steps below expect.
    wxString name = frame->GetLoaderManager().GetMemoryLoader().AddText("ab x ab x ab");
    root->OpenLocation(VkLocation::Join("memory", name));
    Pump();
    wxStyledTextCtrl* page = dynamic_cast<wxStyledTextCtrl*>(root->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    VkFindPanel* panel = frame->GetFindPanel();
    panel->Open();
    panel->GetComboBox()->SetValue("ab");
    Pump();
    // Taken after the panel is open and filled, so that F3 is pressed in the page and not in the
    // combo box.
    if (!Focus(page))
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Both ends are compared, since a bare caret at 0 would otherwise pass for the first match
    // before any key is pressed.
    auto selected = [&](int start) { return page->GetSelectionStart() == start && page->GetSelectionEnd() == start + 2; };
    struct Step {
        int modifiers;
        int start; ///< Of the selected match after the key
    } steps[] = {{0, 0}, {0, 5}, {0, 10}, {0, 0}, {wxMOD_SHIFT, 10}, {wxMOD_SHIFT, 5}};
    // F3 visits 0, 5 and 10 and wraps to 0; Shift+F3 wraps back from there to 10 and goes on to 5.
    for (const Step& step : steps)
        EXPECT_TRUE(Press(WXK_F3, step.modifiers, [&] { return selected(step.start); }))
            << "expected " << step.start << ", selected " << page->GetSelectionStart();
    EXPECT_EQ(wxWindow::FindFocus(), page) << "F3 leaves the focus in the page";
    // The page still has the focus here, so Escape must close the panel from outside it.
    EXPECT_TRUE(Press(WXK_ESCAPE, 0, [&] { return !panel->IsShown(); }));
}

TEST_F(KeyRouterTest, ZoomKeysZoomEveryPageAndTheMarginKeepsItsWidestLabel) {
    VkJavaSourcePage* first = OpenClass("gui/Linked.class");
    VkJavaSourcePage* second = OpenClass("gui/Other.class");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    if (!Focus(second))
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Measured before any zooming, as the base that the margin at zoom 6 has to exceed.
    int normalMargin = second->GetMarginWidth(0);
    ASSERT_GT(normalMargin, 0) << "the fixture has line numbers";
    struct Step {
        int key;
        int modifiers;
        int zoom;
    } steps[] = {
        {'+', wxMOD_CONTROL | wxMOD_SHIFT, 1}, {WXK_NUMPAD_ADD, wxMOD_CONTROL, 2}, {'=', wxMOD_CONTROL, 3},
        {'-', wxMOD_CONTROL, 2},               {'0', wxMOD_CONTROL, 0},            {'=', wxMOD_CONTROL, 1},
    };
    // The zoom adds up over the steps: three different plus keys lead to 1, 2 and 3, minus gives
    // 2, Ctrl+0 resets to 0, and '=' gives 1.
    for (const Step& step : steps)
        EXPECT_TRUE(Press(step.key, step.modifiers, [&] { return second->GetZoom() == step.zoom; }))
            << "key " << step.key << " gave zoom " << second->GetZoom();
    frame->SetZoom(6);
    Pump();
    // The first page is not the current tab, so this shows that hidden pages are zoomed as well.
    EXPECT_EQ(first->GetZoom(), 6) << "every page zooms";
    EXPECT_GT(second->GetMarginWidth(0), normalMargin);
    // Growing is not enough: the margin must be exactly the width the page works out for its line
    // numbers at this zoom.
    EXPECT_EQ(second->GetMarginWidth(0), second->GetLineNumberMarginWidth());

    // Ctrl+wheel zooms the page under the pointer, and the others follow it.
    wxUIActionSimulator mouse;
    // The wheel acts on the window under the pointer, so the pointer is put over the second page,
    // the tab in front.
    mouse.MouseMove(second->GetScreenRect().GetPosition() + wxPoint(200, 80));
    Pump();
    // Button 5 is the wheel turned down in X11. Ctrl is held around the click and released in the
    // same command, so it does not stay down for later input.
    ASSERT_EQ(wxExecute("xdotool keydown ctrl click 5 keyup ctrl", wxEXEC_SYNC | wxEXEC_NODISABLE), 0);
    // The size of a wheel step is left open: any zoom below 6 will do, and the other page is then
    // compared with the value reached.
    EXPECT_TRUE(PumpUntil([&] { return frame->GetZoom() < 6; }, 3000));
    EXPECT_EQ(first->GetZoom(), frame->GetZoom());
    EXPECT_EQ(second->GetMarginWidth(0), second->GetLineNumberMarginWidth());
}

TEST_F(KeyRouterTest, OpenTypeTypedForRealRanksWordPrefixesAndMemberClasses) {
    const char* guava = "/usr/share/java/guava.jar";
    if (!wxFileExists(guava))
        GTEST_SKIP() << "needs libguava-java";
    ASSERT_EQ(frame->OpenFile(guava), 0);
    Pump();
    VkJarPage* jar = dynamic_cast<VkJarPage*>(root->GetCurrentPage());
    ASSERT_NE(jar, nullptr);
    // The shortcut that opens the dialog is a real key press, so the window has to hold the
    // keyboard first.
    if (!Focus(jar->GetTree()))
        GTEST_SKIP() << "the display gives no keyboard focus";

    // The dialog runs its own loop: a timer types into it and reads the list as it goes.
    std::vector<std::string> wordPrefix, member;
    // Progress of the typing: 0 waits for the pattern field, 1 and 2 wait for the first and second
    // pattern to arrive, 3 means Enter was sent, 4 that it was given up.
    int step = 0;
    // Counts only ticks on which the open dialog was not ready for the next step, summed over all
    // steps. At 30 ms each, more than 300 make about nine seconds.
    int ticks = 0;
    // Declared after the variables its handler captures by reference, so it is destroyed, and
    // stops, before they are.
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        VkOpenTypeDialog* dialog = dynamic_cast<VkOpenTypeDialog*>(wxWindow::FindWindowById(VkOpenTypeDialog::kId));
        if (dialog != nullptr && dialog->IsModal()) {
            wxListBox* list = dialog->GetListBox();
            auto entries = [&] {
                std::vector<std::string> texts;
                for (unsigned i = 0; i < list->GetCount() && i < 40; ++i)
                    texts.push_back(std::string(list->GetString(i).utf8_str()));
                return texts;
            };
            // Text typed before the field has the focus would go to another window.
            if (step == 0 && wxWindow::FindFocus() == dialog->GetPattern()) {
                // The simulated text may not be in the field at once, so the next step begins only
                // when the field holds the whole pattern.
                keyboard.Text("ImSoMa");
                step = 1;
            } else if (step == 1 && dialog->GetPattern()->GetValue() == "ImSoMa") {
                wordPrefix = entries();
                // With the old pattern selected, the typing replaces it. Otherwise the field would
                // hold "ImSoMaBuilder" and step 2 would never match.
                dialog->GetPattern()->SelectAll();
                keyboard.Text("Builder");
                step = 2;
            } else if (step == 2 && dialog->GetPattern()->GetValue() == "Builder") {
                member = entries();
                keyboard.Char(WXK_RETURN);
                step = 3;
            } else if (++ticks > 300) {
                dialog->EndModal(wxID_CANCEL); // the typing got stuck
                step = 4;
            }
        }
        // From step 3 on the timer is not armed again, whether the typing was finished or given
        // up.
        if (step < 3)
            driver.StartOnce(30);
    });
    // Started before the key press, because the dialog's loop then holds up the code that follows.
    driver.StartOnce(30);
    keyboard.Char('T', wxMOD_CONTROL | wxMOD_SHIFT);
    // Ends on success and on giving up alike; the next check tells 3 from 4.
    EXPECT_TRUE(PumpUntil([&] { return step >= 3; }, 20000));
    ASSERT_EQ(step, 3) << "the dialog did not take the typing";
    ASSERT_FALSE(wordPrefix.empty());
    // Im, So and Ma are the beginnings of the three words in ImmutableSortedMap.
    EXPECT_EQ(wordPrefix[0], "ImmutableSortedMap  -  com.google.common.collect");
    // The loop below compares two positions. In "ImmutableList.Builder  -
    // com.google.common.collect" both are 13, as the first dot is the one before Builder. An entry
    // without ".Builder  -  " gives npos for one and the package's dot for the other, and fails.
    ASSERT_FALSE(member.empty());
    // Every member class named Builder ranks first, as an exact name.
    for (size_t i = 0; i < member.size() && i < 10; ++i)
        EXPECT_EQ(member[i].find(".Builder  -  "), member[i].find('.')) << member[i];
    EXPECT_NE(std::find(member.begin(), member.end(), "ImmutableList.Builder  -  com.google.common.collect"),
              member.end());
    // Enter opens the first one, shown in its outer class's page.
    wxString outer = wxString::FromUTF8(member[0].substr(0, member[0].find('.')));
    // The archive had no class page open before, so a count of 1 can only be the class chosen with
    // Enter.
    EXPECT_TRUE(PumpUntil([&] { return jar->GetNotebook()->GetPageCount() == 1; }, 10000));
    // The tab bears the outer class's name: for ImmutableList.Builder it would read
    // ImmutableList.class.
    EXPECT_EQ(jar->GetNotebook()->GetPageText(0), outer + ".class");
    // The keyboard is back in the window, in the page just opened (not in the tree).
    EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == jar->GetNotebook()->GetPage(0); }, 3000));
}

} // namespace
