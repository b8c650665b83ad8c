// The main frame: window, menus, toolbar, history and command states.
#include "app/VkFrame.h"

#include "gui/GuiTestSupport.h"
#include "gui/VkDnDFile.h"
#include "gui/VkRootNotebook.h"
#include "loader/MemoryLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <memory>
#include <set>

using gui_testing::DialogCapture;
using gui_testing::Pump;

namespace {

// Exercises the main frame from outside: a real, shown window is driven by direct calls and by
// menu events built in the test, and the outcome is read back from its menu bar, toolbar, history
// lists, notebook and saved settings. The fixture gives its tests a new frame with no
// configuration, so nothing remembered from one test reaches the next. Tests that close the frame
// themselves, or start it twice over one configuration, are plain TESTs that own their frames.
// Where a dialog is expected, a DialogCapture records it, and Pump runs between an action and a
// check that depends on pending events.
class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        // The null configuration makes this a first start, which the default size checked in the
        // window test depends on. The frame lives on the heap because wxWidgets deletes top-level
        // windows itself.
        frame = new VkFrame(nullptr);
        frame->Show();
        Pump();
    }
    void TearDown() override {
        // Destroy only marks a top-level window for deletion. The Pump after it lets the event
        // loop carry that out before the next test builds its own frame.
        frame->Destroy();
        Pump();
    }

    // Looks the id up across all the menus and tells only the menu item's state. The toolbar keeps
    // its own, so tests ask it separately.
    bool Enabled(int id) { return frame->GetMenuBar()->IsEnabled(id); }

    VkFrame* frame = nullptr;
};

TEST_F(FrameTest, HasTheWindowPropertiesOfTheMainFrame) {
    EXPECT_EQ(frame->GetId(), 6000);
    EXPECT_EQ(frame->GetTitle(), "Tessaly");
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetMinSize(), wxSize(410, 160));
    // A first start (no remembered size) takes about two thirds of the screen.
    wxRect screen = wxDisplay(0u).GetClientArea();
    // The two pixels allow for rounding: a client width of 1000 gives 666 by integer division, and
    // 664 to 668 pass.
    EXPECT_NEAR(frame->GetSize().x, screen.width * 2 / 3, 2);
    EXPECT_NEAR(frame->GetSize().y, screen.height * 2 / 3, 2);
    // 16x16 as of old, and larger ones drawn for their sizes for panels and 2x screens.
    std::set<int> sizes;
    // The set drops order and repeats, so only the widths on offer count. An extra width fails the
    // comparison just as a missing one does.
    for (size_t i = 0; i < frame->GetIcons().GetIconCount(); ++i)
        sizes.insert(frame->GetIcons().GetIconByIndex(i).GetWidth());
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 64, 128, 256}));
    EXPECT_TRUE(frame->GetWindowStyle() & wxRESIZE_BORDER);
}

TEST_F(FrameTest, BuildsTheMenusWithTheirLabelsAcceleratorsAndInitialStates) {
    // One expected command: menu is the zero-based position in the bar, label the full text with
    // mnemonic and accelerator, and enabled the state while no page is open.
    struct Item {
        int menu;
        int id;
        const char* label;
        bool enabled;
    } items[] = {
        {0, wxID_OPEN, "&Open File...\tCtrl+O", true},
        {0, wxID_SAVE, "&Save source\tCtrl+S", false},
        {0, VkFrame::kSaveJarSourcesId, "Save &JAR sources\tCtrl+Alt+S", false},
        {0, wxID_CLOSE, "&Close\tCtrl+W", false},
        {0, wxID_EXIT, "E&xit\tAlt+X", true},
        {1, wxID_COPY, "&Copy\tCtrl+C", false},
        {1, wxID_PASTE, "Paste Log\tCtrl+V", true},
        {1, wxID_SELECTALL, "Select &All\tCtrl+A", false},
        {1, wxID_FIND, "&Find...\tCtrl+F", false},
        {1, VkFrame::kFindNextId, "Find &Next\tF3", true},
        {1, VkFrame::kFindPreviousId, "Find Pre&vious\tShift+F3", true},
        {2, wxID_ZOOM_IN, "Zoom &In\tCtrl++", true},
        {2, wxID_ZOOM_OUT, "Zoom &Out\tCtrl+-", true},
        {2, wxID_ZOOM_100, "&Normal Size\tCtrl+0", true},
        {2, VkFrame::kByteCodeViewId, "&Byte Code", true},
        {2, VkFrame::kOutlineId, "Out&line", true},
        {3, wxID_BACKWARD, "Back\tAlt+Left", false},
        {3, wxID_FORWARD, "Forward\tAlt+Right", false},
        {3, VkFrame::kOpenTypeId, "Open Type\tCtrl+Shift+T", false},
        {3, VkFrame::kNextTabId, "&Next Tab\tCtrl+PgDn", true},
        {3, VkFrame::kPreviousTabId, "&Previous Tab\tCtrl+PgUp", true},
        {3, VkFrame::kGoToDeclarationId, "Go to Declaration\tF12", true},
        {3, VkFrame::kFindUsagesId, "Find Usages\tAlt+F7", true},
        {4, VkFrame::kSearchId, "&Search...\tCtrl+Shift+F", true},
        {5, VkFrame::kPostSuggestionsId, "Post S&uggestions\tCtrl+U", true},
        {5, VkFrame::kReportBugsId, "Report &Bugs\tCtrl+B", true},
        {5, wxID_ABOUT, "About...\tF1", true},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    // Fatal on a mismatch, because the loops below index the titles, the separators and the menus
    // with fixed positions up to 5.
    ASSERT_EQ(bar->GetMenuCount(), 6u);
    const char* titles[] = {"&File", "&Edit", "&View", "&Navigate", "&Search", "&Help"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
    for (const Item& item : items) {
        // Searches only the menu at the expected position, so a command that has moved to another
        // menu fails even though the bar still has it.
        wxMenuItem* found = bar->GetMenu(item.menu)->FindItem(item.id);
        ASSERT_NE(found, nullptr) << item.label;
        // GetItemLabel keeps the '&' and the part after the tab, so a changed mnemonic or
        // accelerator is caught here too.
        EXPECT_EQ(found->GetItemLabel(), item.label);
        EXPECT_EQ(found->IsEnabled(), item.enabled) << item.label;
    }
    // Separators sit where the menus group their commands.
    size_t separators[] = {4, 2, 1, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        size_t count = 0;
        // Begun anew for each menu, since a mnemonic has to be unique only among the entries that
        // are open together.
        std::set<wxChar> mnemonics;
        for (wxMenuItem* entry : bar->GetMenu(i)->GetMenuItems()) {
            count += entry->IsSeparator() ? 1 : 0;
            // Cuts off the accelerator text. A label without a tab comes back whole.
            wxString label = entry->GetItemLabel().BeforeFirst('\t');
            int amp = label.Find('&');
            // The length test keeps a label that ends in '&' from being read past its end.
            if (amp != wxNOT_FOUND && static_cast<size_t>(amp) + 1 < label.length()) {
                // The insertion reports false when the letter is already taken, and lower case
                // makes S and s the same key. In "Find Pre&vious" the '&' is at 8, so the letter
                // checked is the v at 9.
                EXPECT_TRUE(mnemonics.insert(wxTolower(label[static_cast<size_t>(amp) + 1])).second)
                    << "mnemonic of " << label << " used twice in " << titles[i];
            }
        }
        EXPECT_EQ(count, separators[i]) << titles[i];
    }
    // GetAccel hands over a new entry that the caller owns, hence the delete at the end of the
    // test.
    wxAcceleratorEntry* back = bar->FindItem(wxID_BACKWARD)->GetAccel();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFlags(), wxACCEL_ALT);
    EXPECT_EQ(back->GetKeyCode(), WXK_LEFT);
    delete back;
}

TEST_F(FrameTest, BuildsTheToolbarWithTooltips) {
    wxToolBar* tools = frame->GetToolBar();
    ASSERT_NE(tools, nullptr);
    struct Tool {
        int id;
        const char* tip;
        bool enabled;
    } expected[] = {
        {wxID_OPEN, "Open a file", true}, {VkFrame::kOpenTypeId, "Open type", false},
        {wxID_FIND, "Find", false},       {wxID_BACKWARD, "Back", false},
        {wxID_FORWARD, "Forward", false},
    };
    // The expected order by position. wxID_SEPARATOR only marks a gap here: for those places the
    // loop asks IsSeparator and does not compare ids.
    int kinds[] = {wxID_OPEN,      wxID_SEPARATOR, VkFrame::kOpenTypeId, wxID_FIND,
                   wxID_SEPARATOR, wxID_BACKWARD,  wxID_FORWARD};
    // Fatal, because the loop below fetches tools by position and would otherwise ask for one that
    // is not there.
    ASSERT_EQ(tools->GetToolsCount(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        if (kinds[i] == wxID_SEPARATOR)
            EXPECT_TRUE(tool->IsSeparator()) << i;
        else
            EXPECT_EQ(tool->GetId(), kinds[i]) << i;
    }
    for (const Tool& tool : expected) {
        EXPECT_EQ(tools->GetToolShortHelp(tool.id), tool.tip);
        EXPECT_EQ(tools->GetToolEnabled(tool.id), tool.enabled) << tool.tip;
    }
}

TEST_F(FrameTest, RecordsPageChangesInTheHistory) {
    // The history is fed directly with made-up locations, without opening pages. The first one has
    // no predecessor, so there is nothing to go back to yet.
    frame->CurrentLocationChanged("/d/|a/A.class");
    EXPECT_FALSE(Enabled(wxID_BACKWARD));
    EXPECT_TRUE(Enabled(VkFrame::kOpenTypeId)) << "Open Type is enabled from the first page on";
    frame->CurrentLocationChanged("/d/|a/B.class");
    frame->CurrentLocationChanged("/d/|a/B.class"); // the same page again records nothing
    ASSERT_EQ(frame->GetBackList().size(), 1u);
    EXPECT_EQ(frame->GetBackList()[0], "/d/|a/A.class");
    EXPECT_TRUE(Enabled(wxID_BACKWARD));
    EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(wxID_BACKWARD));

    // Going back moves B to the Forward list and makes A current, so both commands swap their
    // states.
    frame->GoBack();
    EXPECT_EQ(frame->GetCurrentLocation(), "/d/|a/A.class");
    EXPECT_FALSE(Enabled(wxID_BACKWARD));
    EXPECT_TRUE(Enabled(wxID_FORWARD));
    frame->GoForward();
    EXPECT_EQ(frame->GetCurrentLocation(), "/d/|a/B.class");
    EXPECT_FALSE(Enabled(wxID_FORWARD));
    // Back at A with B in Forward, the visit to C records A and drops B. The Back list therefore
    // holds one entry again, not two.
    frame->GoBack();
    frame->CurrentLocationChanged("/d/|a/C.class"); // a new page clears Forward
    EXPECT_FALSE(Enabled(wxID_FORWARD));
    EXPECT_TRUE(frame->GetForwardList().empty());
    EXPECT_EQ(frame->GetBackList().size(), 1u);
}

TEST_F(FrameTest, FollowsTheArchivePageRulesOfTheHistory) {
    frame->CurrentLocationChanged("/d/|a/A.class");
    // A location with nothing after the '|' stands for the archive's own page. This change is
    // still an ordinary one and records A.
    frame->CurrentLocationChanged("/x.jar|");
    // An entry opened from the archive page replaces it without a record.
    frame->CurrentLocationChanged("/x.jar|p/Q.class");
    EXPECT_EQ(frame->GetCurrentLocation(), "/x.jar|p/Q.class");
    // Still only A: the archive page that Q replaced was not added.
    ASSERT_EQ(frame->GetBackList().size(), 1u);
    // Selecting the archive's own tab while one of its entries is current records nothing.
    frame->CurrentLocationChanged("/x.jar|");
    EXPECT_EQ(frame->GetCurrentLocation(), "/x.jar|p/Q.class");
    EXPECT_EQ(frame->GetBackList().size(), 1u);
    // Another entry of the archive is an ordinary change.
    frame->CurrentLocationChanged("/x.jar|p/R.class");
    ASSERT_EQ(frame->GetBackList().size(), 2u);
    // The list runs from oldest to newest: A at 0, then Q at 1, the page that was left for R.
    EXPECT_EQ(frame->GetBackList()[1], "/x.jar|p/Q.class");
    frame->GoBack();
    EXPECT_EQ(frame->GetCurrentLocation(), "/x.jar|p/Q.class");
    EXPECT_TRUE(Enabled(wxID_FORWARD));
}

TEST_F(FrameTest, ReportsTheFirstTwentyFailedDropsAndThenAnEllipsis) {
    DialogCapture dialogs;
    wxArrayString files;
    for (int i = 0; i < 25; ++i)
        files.Add(wxString::Format("/nonexistent/f%d.class", i));
    // The drop target is used directly and is not attached to a window, so it can live on the
    // stack and OnDropFiles can be called without a real drag.
    VkDnDFile drop(frame);
    // All 25 paths are missing, so the drop reports failure, and the messages are gathered into a
    // single dialog.
    EXPECT_FALSE(drop.OnDropFiles(0, 0, files));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_TRUE(dialogs.messages[0].style & wxICON_ERROR);
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "Invalid input file '/nonexistent/f" + std::to_string(i) + ".class'\n";
    // Files f0 to f19 get a line each; f20 to f24 are covered by the ellipsis, which has no line
    // break after it.
    expected += "...";
    EXPECT_EQ(dialogs.messages[0].message, expected);

    wxArrayString none;
    // An empty drop counts as success and adds no dialog, so the count stays at the one from
    // before.
    EXPECT_TRUE(drop.OnDropFiles(0, 0, none));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(FrameTest, OpenDialogReportsAnInvalidFile) {
    DialogCapture dialogs;
    // The path that the captured file dialog returns as the user's choice.
    dialogs.fileToOpen = "/nonexistent/x.jar";
    frame->OpenWithDialog();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Unlike the lines of a failed drop, the message for a single file ends with a full stop.
    EXPECT_EQ(dialogs.messages[0].message, "Invalid input file '/nonexistent/x.jar'.");
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(frame->GetRootNotebook()->GetPageCount(), 0u);
}

} // namespace

namespace {

// Kept off the fixture, whose TearDown would call Destroy on a frame that Exit has already
// removed.
TEST(VkFrameCommands, ExitClosesTheFrame) {
    VkFrame* frame = new VkFrame(nullptr);
    frame->Show();
    Pump();
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(exit);
    Pump();
    // Find only compares the pointer with the list's entries and never follows it, so it may be
    // asked about a frame that has been deleted.
    EXPECT_EQ(wxTopLevelWindows.Find(frame), nullptr);
}

TEST_F(FrameTest, PastesTheClipboardTextIntoTheMemoryLoader) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // SetData takes ownership of the data object, so it must not be deleted here. The clipboard
    // accepts data only between Open and Close.
    wxTheClipboard->SetData(new wxTextDataObject("java.lang.Error\n\tat a.B.c(B.java:12)\n"));
    wxTheClipboard->Close();
    wxCommandEvent paste(wxEVT_MENU, wxID_PASTE);
    frame->ProcessWindowEvent(paste);
    MemoryLoader& memory = frame->GetLoaderManager().GetMemoryLoader();
    // Pasted logs are numbered from 1.
    ASSERT_TRUE(memory.CanLoad("clipboard-1.log"));
    std::unique_ptr<wxInputStream> in(memory.Load("clipboard-1.log"));
    ASSERT_NE(in, nullptr);
    // The zeroed buffer and a read of one byte less than its size keep a terminator in place for
    // the string comparison. The 37 bytes of the log fit well within the 63 read.
    char buffer[64] = {};
    in->Read(buffer, sizeof(buffer) - 1);
    EXPECT_STREQ(buffer, "java.lang.Error\n\tat a.B.c(B.java:12)\n");

    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
    frame->ProcessWindowEvent(paste);
    EXPECT_FALSE(memory.CanLoad("clipboard-2.log")) << "no text, nothing stored";
}

} // namespace

namespace {

// A missing key reads as the empty default, so a value that was never saved shows up as a failed
// comparison in the test.
std::string ReadBack(wxFileConfig& config, const char* key) {
    return std::string(config.Read(key, wxString()).utf8_str());
}

// Runs the frame twice over one configuration file: the first run sets the state and closes, the
// second must come up with it.
TEST(VkFrameState, SizeSashZoomAndRecentFilesSurviveARestart) {
    DialogCapture dialogs;
    std::string dir = testing_support::MakeTempDir();
    wxString configPath = wxString::FromUTF8(dir + "/vorlek.cfg");
    // Eleven logs: the list keeps the ten most recent, newest first.
    std::vector<wxString> logs;
    for (int i = 0; i < 11; ++i) {
        logs.push_back(wxString::FromUTF8(dir + "/trace" + std::to_string(i) + ".log"));
        gui_testing::WriteFile(std::string(logs.back().utf8_str()), "at x.Y.z(Y.java:1)\n");
    }
    {
        // The block ends this configuration before the second one is opened. Its destructor writes
        // outstanding changes to the file, which the second then reads.
        wxFileConfig config(wxEmptyString, wxEmptyString, configPath, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
        VkFrame* frame = new VkFrame(&config);
        frame->Show();
        Pump();
        frame->SetSize(wxRect(40, 30, 720, 510));
        // Opened from trace0 to trace10, so trace10 is the newest and the eleventh file pushes
        // trace0 off the list.
        for (const wxString& log : logs)
            ASSERT_EQ(frame->OpenFile(log), 0);
        frame->SetZoom(3);
        frame->SetSashPosition(222);
        Pump();
        // Close sends the close event, which Destroy does not, and true means it cannot be vetoed.
        // The Pump lets the frame go before the configuration it was given leaves scope.
        frame->Close(true);
        Pump();
    }
    wxFileConfig config(wxEmptyString, wxEmptyString, configPath, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // Read before the second frame exists, so the values can only come from the first run.
    EXPECT_EQ(ReadBack(config, "Window/Width"), "720");
    EXPECT_EQ(ReadBack(config, "Window/Height"), "510");
    VkFrame* frame = new VkFrame(&config);
    frame->Show();
    Pump();
    EXPECT_EQ(frame->GetSize(), wxSize(720, 510));
    EXPECT_EQ(frame->GetPosition(), wxPoint(40, 30));
    EXPECT_EQ(frame->GetZoom(), 3);
    EXPECT_EQ(frame->GetSashPosition(), 222);
    wxFileHistory& recent = frame->GetRecentFiles();
    ASSERT_EQ(recent.GetCount(), 10u);
    // Position 0 must be logs[10] and position 9 must be logs[1].
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(recent.GetHistoryFile(i), logs[10 - i]) << i;
    wxMenuItem* recentItem = frame->GetMenuBar()->FindItem(VkFrame::kRecentFileId);
    ASSERT_NE(recentItem, nullptr) << "the Recent Files menu lists them";
    EXPECT_NE(recentItem->GetItemLabelText().Find("trace10.log"), wxNOT_FOUND);

    // Choosing a file that has gone drops it with a note; a file still there opens.
    ASSERT_TRUE(wxRemoveFile(logs[10]));
    // The id stands for the first place in the list, not for a certain file. The same event
    // therefore first hits the missing trace10 and, once that is dropped, trace9.
    wxCommandEvent first(wxEVT_MENU, VkFrame::kRecentFileId);
    frame->ProcessWindowEvent(first);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].message.find("trace10.log"), std::string::npos);
    EXPECT_EQ(recent.GetCount(), 9u);
    EXPECT_EQ(frame->GetRootNotebook()->GetPageCount(), 0u);
    frame->ProcessWindowEvent(first);
    Pump();
    EXPECT_EQ(frame->GetRootNotebook()->GetPageCount(), 1u);
    // Opening the file that is already first leaves it there.
    EXPECT_EQ(recent.GetHistoryFile(0), logs[9]);
    // The frame has to be gone before config, a local of this test, is destroyed.
    frame->Destroy();
    Pump();
    wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
}

TEST_F(FrameTest, TheEmptyWindowShowsAHintUntilAPageIsOpen) {
    wxStaticText* hint = frame->GetEmptyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsShown());
    EXPECT_NE(hint->GetLabel().Find("Paste Log"), wxNOT_FOUND);
    EXPECT_NE(hint->GetLabel().Find("drop"), wxNOT_FOUND);
    EXPECT_FALSE(frame->GetRootNotebook()->IsShown());
    frame->GetLoaderManager().GetMemoryLoader();
    // AddText returns the name the text was stored under. Joined to "memory|", it gives a location
    // the notebook can open without a file on disk.
    wxString name = frame->GetLoaderManager().GetMemoryLoader().AddText("text");
    frame->GetRootNotebook()->OpenLocation("memory|" + name);
    Pump();
    EXPECT_FALSE(hint->IsShown());
    EXPECT_TRUE(frame->GetRootNotebook()->IsShown());
    // The Close command shuts the page, not the frame. With the last page gone the hint has to
    // return.
    wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
    frame->ProcessWindowEvent(close);
    Pump();
    EXPECT_TRUE(hint->IsShown());
}

} // namespace
