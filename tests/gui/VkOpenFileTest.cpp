// Opening class files into the root notebook: locations, tooltips, errors, links, commands.
#include "app/VkFrame.h"

#include "gui/GuiTestSupport.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkRootNotebook.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

using gui_testing::DialogCapture;
using gui_testing::Pump;
using testing_support::FixturePath;

namespace {

// Opens class files through the frame and follows what happens in the notebook, the menus and the
// history. A location is the loader's root directory, a bar and the entry path, and this function
// gives that root, with its trailing slash, for a fixture variant. OpenFile checks the input and
// gets the root notebook to add a page or select the existing one. That also makes a loader
// available, which lets links on other pages become active when those pages are selected. Real
// mouse and keyboard input is used where focus or hit testing matters.
std::string FixtureRoot(const std::string& variant) {
    return std::string(VORLEK_FIXTURE_DIR) + "/" + variant + "/";
}

class OpenFileTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new VkFrame(nullptr);
        frame->Show();
        root = frame->GetRootNotebook();
        dir = testing_support::MakeTempDir();
        Pump();
    }
    // The frame goes first, then the directory whose files its pages and loaders may have been
    // using.
    void TearDown() override {
        frame->Destroy();
        Pump();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    // Null when the page at that index is not a source page, hence the assertions in the tests.
    VkJavaSourcePage* PageAt(size_t index) { return dynamic_cast<VkJavaSourcePage*>(root->GetPage(index)); }
    bool Enabled(int id) { return frame->GetMenuBar()->IsEnabled(id); }
    // A failed assertion leaves this helper alone and not the calling test, which goes on and
    // fails at its next step.
    void Copy(const std::string& from, const std::string& to) { ASSERT_TRUE(wxCopyFile(from, to)) << from; }

    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
    std::string dir;
};

TEST_F(OpenFileTest, OpensAClassFromItsPackageDirectory) {
    DialogCapture dialogs;
    ASSERT_EQ(frame->OpenFile(FixturePath("r8", "gui/Linked.class")), 0);
    ASSERT_EQ(root->GetPageCount(), 1u);
    // The file's path is split where its package starts: "gui/" belongs to the entry and the
    // directory above it becomes the loader root.
    wxString location = FixtureRoot("r8") + "|gui/Linked.class";
    EXPECT_EQ(root->GetPageLocation(0), location);
    EXPECT_EQ(root->GetPageText(0), "Linked.class");
    // The version line follows from the class file's major number, 52 - 44 = 8.
    EXPECT_EQ(root->GetPageToolTip(0), "Location: " + FixtureRoot("r8") +
                                           "\nQualified Name: gui.Linked\nJava Class Version: 8 (52.0)");
    VkJavaSourcePage* page = PageAt(0);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->GetText().Find("class Linked"), wxNOT_FOUND) << page->GetText();
    EXPECT_TRUE(page->GetReadOnly());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(frame->GetCurrentLocation(), location);
}

TEST_F(OpenFileTest, ShowsTheClassFilesLineNumbersInTheMargin) {
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    VkJavaSourcePage* page = PageAt(0);
    ASSERT_NE(page, nullptr);
    // Looks up the label from the class file and gets the editor line, which may differ from 14.
    // The checks below confirm that this line shows the matching statement.
    int line = page->FindLabelledLine(14); // "int total = 0;" in Linked.java
    ASSERT_GT(line, 0) << page->GetText();
    EXPECT_EQ(page->MarginGetText(line), "14");
    EXPECT_NE(page->GetLine(line).Find("total = 0"), wxNOT_FOUND) << page->GetLine(line);
    EXPECT_GT(page->GetMarginWidth(0), 0);
}

// The gnone fixture carries no line numbers, so every line must have an empty margin text and the
// margin must be closed.
TEST_F(OpenFileTest, AClassWithoutLineNumbersHasNoLabelsAndNoMargin) {
    ASSERT_EQ(frame->OpenFile(FixturePath("gnone", "gui/Linked.class")), 0);
    VkJavaSourcePage* page = PageAt(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetMarginWidth(0), 0);
    for (int line = 0; line < page->GetLineCount(); ++line)
        EXPECT_EQ(page->MarginGetText(line), "") << line;
}

TEST_F(OpenFileTest, OpensAClassCopiedToAFlatFolderFromItsOwnDirectory) {
    Copy(FixturePath("g", "gui/Linked.class"), dir + "/Linked.class");
    ASSERT_EQ(frame->OpenFile(dir + "/Linked.class"), 0);
    ASSERT_EQ(root->GetPageCount(), 1u);
    // The entry keeps the package from the class itself, although no gui directory exists here,
    // and the folder holding the file serves as the loader root.
    EXPECT_EQ(root->GetPageLocation(0), dir + "/|gui/Linked.class");
    EXPECT_NE(PageAt(0)->GetText().Find("class Linked"), wxNOT_FOUND);
}

TEST_F(OpenFileTest, SelectsTheExistingPageWhenALocationOpensTwice) {
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Other.class")), 0);
    ASSERT_EQ(root->GetPageCount(), 2u);
    EXPECT_EQ(root->GetSelection(), 1);
    // Opening the first class again finds its page by location, so the count stays at 2 and the
    // selection returns to 0.
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    EXPECT_EQ(root->GetPageCount(), 2u);
    EXPECT_EQ(root->GetSelection(), 0);
    ASSERT_EQ(frame->GetBackList().size(), 2u);
    EXPECT_EQ(frame->GetCurrentLocation(), FixtureRoot("g") + "|gui/Linked.class");
}

TEST_F(OpenFileTest, ReportsAClassThatCannotBeDecompiledAndAddsNoPage) {
    DialogCapture dialogs;
    std::vector<uint8_t> bytes = testing_support::ReadFileBytes(FixturePath("g", "gui/Other.class"));
    // The start of the file stays intact, so it passes the input check and OpenFile returns 0. The
    // damage shows when the class is read, which ends in a message and no page.
    bytes.resize(bytes.size() - 4); // the class attributes are cut short
    gui_testing::WriteFile(dir + "/Other.class", std::string(bytes.begin(), bytes.end()));
    ASSERT_EQ(frame->OpenFile(dir + "/Other.class"), 0);
    EXPECT_EQ(root->GetPageCount(), 0u);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_TRUE(dialogs.messages[0].style & wxICON_ERROR);
    std::string prefix = "Invalid class file '" + dir + "/' 'gui/Other.class': ";
    // Compares the fixed beginning of the message, leaving the wording of the reason open; the
    // next check merely requires that there is one.
    EXPECT_EQ(dialogs.messages[0].message.substr(0, prefix.size()), prefix) << dialogs.messages[0].message;
    EXPECT_GT(dialogs.messages[0].message.size(), prefix.size()) << "the reason is given";
    EXPECT_FALSE(Enabled(wxID_CLOSE));
}

// Three of the four magic bytes, an unsupported suffix and a missing file each give -1. An empty
// path is no error and gives 0, and none of them adds a page.
TEST_F(OpenFileTest, RejectsFilesThatFailTheInputCheck) {
    gui_testing::WriteFile(dir + "/Bad.class", "\xca\xfe\xba");
    gui_testing::WriteFile(dir + "/notes.txt", "text");
    EXPECT_EQ(frame->OpenFile(dir + "/Bad.class"), -1);
    EXPECT_EQ(frame->OpenFile(dir + "/notes.txt"), -1);
    EXPECT_EQ(frame->OpenFile(dir + "/Missing.jar"), -1);
    EXPECT_EQ(frame->OpenFile(""), 0);
    EXPECT_EQ(root->GetPageCount(), 0u);
}

TEST_F(OpenFileTest, EnablesThePageCommandsAndClosesThePage) {
    EXPECT_FALSE(Enabled(wxID_COPY));
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    // The casts give the list a single element type, as the ids come from different enumerations.
    for (int id : {int(wxID_COPY), int(wxID_SELECTALL), int(wxID_FIND), int(wxID_SAVE), int(wxID_CLOSE),
                   int(VkFrame::kOpenTypeId)})
        EXPECT_TRUE(Enabled(id)) << id;
    // Saving the sources of an archive stays disabled, because the page shows a class from a
    // directory.
    EXPECT_FALSE(Enabled(VkFrame::kSaveJarSourcesId));

    wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
    frame->ProcessWindowEvent(close);
    Pump();
    EXPECT_EQ(root->GetPageCount(), 0u);
    for (int id : {int(wxID_COPY), int(wxID_SELECTALL), int(wxID_FIND), int(wxID_SAVE), int(wxID_CLOSE)})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(VkFrame::kOpenTypeId)) << "stays enabled once a page was shown";
}

TEST_F(OpenFileTest, TheCloseAcceleratorClosesThePage) {
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    // The simulated key goes to whatever window has the focus, so the frame is raised and the page
    // focused first.
    frame->Raise();
    PageAt(0)->SetFocus();
    Pump();
    wxUIActionSimulator keyboard;
    keyboard.Char('w', wxMOD_CONTROL);
    // The key arrives through the window system some time later. The loop waits up to 20 times 20
    // ms and stops as soon as the page is gone.
    for (int i = 0; i < 20 && root->GetPageCount() > 0; ++i) {
        wxMilliSleep(20);
        Pump();
    }
    EXPECT_EQ(root->GetPageCount(), 0u);
}

TEST_F(OpenFileTest, AMouseClickOnATypeLinkOpensThatClass) {
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    VkJavaSourcePage* page = PageAt(0);
    ASSERT_NE(page, nullptr);
    // Find returns a character index, which is used as an editor byte position below. The two are
    // equal as long as the text before the match is ASCII.
    int link = page->GetText().Find("Helper helper");
    ASSERT_NE(link, wxNOT_FOUND) << page->GetText();
    ASSERT_NE(page->GetActiveLink(static_cast<uint32_t>(link)), nullptr)
        << "the decompiled class links its types";
    EXPECT_EQ(page->GetStyleAt(link), 8);
    frame->Raise();
    // Scrolled before the point is computed, since PointFromPosition depends on the current scroll
    // position.
    page->ScrollToLine(0);
    Pump();
    wxPoint point = page->PointFromPosition(link + 2);
    // The point is at the top of the text line, so half a line height moves it to the middle of
    // the letters, and link + 2 keeps it inside the word.
    point.y += page->TextHeight(0) / 2;
    wxUIActionSimulator mouse;
    // The simulator works in screen coordinates, so the page's client point has to be converted.
    mouse.MouseMove(page->ClientToScreen(point));
    Pump();
    mouse.MouseClick();
    // Waits for the click in the same bounded way, until the second page appears.
    for (int i = 0; i < 20 && root->GetPageCount() < 2; ++i) {
        wxMilliSleep(20);
        Pump();
    }
    ASSERT_EQ(root->GetPageCount(), 2u);
    EXPECT_EQ(root->GetCurrentLocation(), FixtureRoot("g") + "|gui/Helper.class");
}

// With two pages visited, one step back reaches the start of the history, so Back goes off and
// Forward comes on. One step forward reaches the end again.
TEST_F(OpenFileTest, GoesBackToThePreviousPage) {
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Other.class")), 0);
    wxCommandEvent back(wxEVT_MENU, wxID_BACKWARD);
    frame->ProcessWindowEvent(back);
    EXPECT_EQ(root->GetSelection(), 0);
    EXPECT_EQ(frame->GetCurrentLocation(), FixtureRoot("g") + "|gui/Linked.class");
    EXPECT_TRUE(Enabled(wxID_FORWARD));
    EXPECT_FALSE(Enabled(wxID_BACKWARD));
    wxCommandEvent forward(wxEVT_MENU, wxID_FORWARD);
    frame->ProcessWindowEvent(forward);
    EXPECT_EQ(root->GetSelection(), 1);
    EXPECT_FALSE(Enabled(wxID_FORWARD));
}

TEST_F(OpenFileTest, ActivatesALinkWhenItsPageIsSelectedAndFollowsItToTheOuterClass) {
    VkJavaSourcePage* page =
        new VkJavaSourcePage(root, &frame->GetLoaderManager(), root, "/nowhere/|p/S.class", frame);
    root->AddPage(page, "S.class", true);
    RenderTarget* target = page;
    target->AppendText("x Inner y\n", 10);
    // "Inner" covers bytes 2 to 6 and gets style 7, a type link that is not active yet.
    target->SetStyle(2, 5, 7);
    page->GetPendingLinks().Add(new VkLinkInfo(2, 5, "gui/Linked$Inner.class"));
    target->Finish();
    // No loader exists at this point, so the refresh leaves the link pending.
    page->RefreshLinks();
    EXPECT_EQ(page->GetActiveLink(2), nullptr);

    // Opening a class creates the loader that can supply the link's target; the link
    // becomes active the next time its page is selected.
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Other.class")), 0);
    // The new loader alone changes nothing on a page in the background; its selection on the next
    // line does.
    EXPECT_EQ(page->GetStyleAt(2), 7);
    root->SetSelection(0);
    ASSERT_NE(page->GetActiveLink(2), nullptr);
    EXPECT_EQ(page->GetStyleAt(2), 8);

    // Found-text highlighting over the link's end does not hide the link from a click.
    page->StartStyling(5);
    // Restyles bytes 5 and 6 with the highlight bit added to the link style. The click at 6 hits
    // such a byte and must still find the link that starts at 2.
    page->SetStyling(2, 8 | VkJavaSourcePage::kHighlightBit);
    page->LinkClicked(6);
    ASSERT_EQ(root->GetPageCount(), 3u);
    // The target was the member class Linked$Inner, and the page that opens is that of its outer
    // class.
    EXPECT_EQ(root->GetCurrentLocation(), FixtureRoot("g") + "|gui/Linked.class");

    page->LinkClicked(0); // plain text: nothing happens
    EXPECT_EQ(root->GetPageCount(), 3u);
}

TEST_F(OpenFileTest, ALinkWithALineNumberShowsThatLineOfTheOpenedClass) {
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    VkJavaSourcePage* target = PageAt(0);
    ASSERT_NE(target, nullptr);
    ASSERT_GT(target->GetLineCount(), 5);
    target->LabelLine(14, static_cast<uint32_t>(target->PositionFromLine(5)));

    VkJavaSourcePage* page =
        new VkJavaSourcePage(root, &frame->GetLoaderManager(), root, "memory|clipboard-1.log", frame);
    RenderTarget* render = page;
    render->AppendText("at gui.Linked.count(Linked.java:14)\n", 36);
    render->SetStyle(3, 16, 7);
    page->GetPendingLinks().Add(new VkLinkInfo(3, 16, "gui/Linked.class", 14));
    render->Finish();
    root->AddPage(page, "clipboard-1.log", true); // filled first, as a new page is
    // The link is active without a call to RefreshLinks: the loader already existed, and adding
    // the page as the selected one did the refresh.
    ASSERT_NE(page->GetActiveLink(3), nullptr);

    // Position 10 lies within the link's range of 3 to 18. The click selects the class page that
    // is already open and jumps there.
    page->LinkClicked(10);
    EXPECT_EQ(root->GetSelection(), 0);
    EXPECT_EQ(target->GetCurrentLine(), 5);
    EXPECT_TRUE(target->MarkerGet(5) & (1 << 1));
}

TEST_F(OpenFileTest, AsksWhichLocationWhenSeveralLoadersHaveTheClass) {
    DialogCapture dialogs;
    Copy(FixturePath("g", "gui/Other.class"), dir + "/Other.class");
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Other.class")), 0);
    // The same class now exists under two loader roots, which gives two locations and so two
    // pages.
    ASSERT_EQ(frame->OpenFile(dir + "/Other.class"), 0); // the newest loader
    ASSERT_EQ(root->GetPageCount(), 2u);

    // Answer 1 picks the second choice. The list starts with the newest loader, so this is the
    // fixture directory.
    dialogs.choiceAnswer = 1;
    // Starts from the other page, so that the later check for selection 0 proves OpenClass
    // switched to the existing page.
    root->SetSelection(1);
    EXPECT_EQ(root->OpenClass("gui/Other.class"), FixtureRoot("g") + "|gui/Other.class");
    ASSERT_EQ(dialogs.choiceMessages.size(), 1u);
    EXPECT_EQ(dialogs.choiceMessages[0], "Class 'gui.Other.class' has been found in multiple locations.\n"
                                         "To show this classe, select one of the following locations:");
    std::vector<std::string> expected = {dir + "/", FixtureRoot("g")};
    EXPECT_EQ(dialogs.choiceLists[0], expected);
    EXPECT_EQ(root->GetSelection(), 0);

    // An answer of -1 stands for a cancelled dialog, and OpenClass then returns an empty location.
    dialogs.choiceAnswer = -1;
    EXPECT_EQ(root->OpenClass("gui/Other.class"), "");
    EXPECT_EQ(root->OpenClass("gui/Nowhere.class"), "");
    // The first two calls each asked once. The class that no loader has returned an empty text
    // without a dialog, so the total stays at 2.
    EXPECT_EQ(dialogs.choiceMessages.size(), 2u) << "one loader or none asks nothing";
}

} // namespace
