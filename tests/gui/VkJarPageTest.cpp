// The archive browser in the real window: tree contents, lazy expansion, what opens, the tree
// following the notebook, and classes of an open archive reached from outside.
#include "gui/VkJarPage.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkJarNotebook.h"
#include "gui/VkJarPageTestArchive.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkLocation.h"
#include "gui/VkManifestPage.h"
#include "gui/VkPropertiesPage.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkSimpleTextPage.h"
#include "gui/VkTree.h"
#include "gui/VkXmlPage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>

using archive_testing::ClassBytes;
using gui_testing::DialogCapture;
using gui_testing::Pump;
using testing_support::Utf8;

namespace {

const char* const kManifest =
    "Manifest-Version: 1.0\r\nMain-Class: gui.Linked\r\n\r\nName: gui/Other.class\r\n"
    "Sealed: true\r\n";

// Opens one archive of mixed entries in a real frame and checks that tree, inner notebook and
// frame agree. Selecting a tree item opens a page in the archive's notebook; in the other
// direction, changing the notebook's page moves the tree's selection. Opening a class or an entry
// location through the root notebook has to end in the same state. Most tests call Pump before
// they look, so that pending events are handled.
class JarPageTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        jar = dir + "/browse.jar";
        // Apart from "META-INF/", directories have no entry of their own, so the tree must derive
        // them from the paths. "Linked$Inner" and the two inner classes of "Simple" come with
        // their outer class, whereas "Lone$Part" has none.
        archive_testing::WriteArchive(
            jar, {
                     {"META-INF/", ""},
                     {"META-INF/MANIFEST.MF", kManifest},
                     {"gui/Linked.class", ClassBytes("gui/Linked.class")},
                     {"gui/Linked$Inner.class", ClassBytes("gui/Linked$Inner.class")},
                     {"gui/Helper.class", ClassBytes("gui/Helper.class")},
                     {"gui/Other.class", ClassBytes("gui/Other.class")},
                     {"fixtures/Simple.class", ClassBytes("fixtures/Simple.class")},
                     {"fixtures/Simple$1.class", ClassBytes("fixtures/Simple$1.class")},
                     {"fixtures/Simple$Inner.class", ClassBytes("fixtures/Simple$Inner.class")},
                     {"orphan/Lone$Part.class", ClassBytes("fixtures/Simple$Inner.class")},
                     {"res/app.properties", "# settings\nname=value\n"},
                     {"res/layout.xml", "<a b=\"c\">text</a>"},
                     {"res/taglib.tld", "<taglib/>"},
                     {"res/notes.txt", "plain notes"},
                     {"res/logo.png", archive_testing::BinaryBytes(), true},
                     {"res/sub/deep.txt", "deep"},
                     {"readme.txt", "read me"},
                     {"data.bin", "\x01\x02\x03"},
                 });
        frame = new VkFrame(nullptr);
        frame->Show();
        root = frame->GetRootNotebook();
        Pump();
    }
    void TearDown() override {
        frame->Destroy();
        // Lets the queued deletion of the frame take place before its archive is removed from
        // disk.
        Pump();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    // Uses EXPECT because an ASSERT can't stand in a function that returns a value. A failure
    // therefore gives null, and the caller has to check for it where it matters.
    VkJarPage* OpenArchive() {
        EXPECT_EQ(frame->OpenFile(jar), 0);
        Pump();
        VkJarPage* page = root->GetPageCount() == 0 ? nullptr : dynamic_cast<VkJarPage*>(root->GetPage(0));
        EXPECT_NE(page, nullptr);
        return page;
    }

    /// Labels (or "~" for a placeholder) and pictures of the children of item.
    std::vector<std::pair<std::string, int>> Children(VkTree* tree, const wxTreeItemId& item) {
        std::vector<std::pair<std::string, int>> result;
        // Holds the tree control's place in the walk, so the same variable must go to
        // GetFirstChild and GetNextChild.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie)) {
            // A placeholder is known by its missing item data, since real entries carry a
            // VkTreeItemData.
            bool placeholder = tree->GetItemData(child) == nullptr;
            result.push_back({placeholder ? "~" : Utf8(tree->GetItemText(child)), tree->GetItemImage(child)});
        }
        return result;
    }

    // The archive's path, a bar and the entry's path: the form in which pages are named and found.
    std::string Location(const std::string& entry) { return jar + "|" + entry; }

    std::string dir;
    std::string jar;
    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
};

// Being a vector, it compares order as well as content. The pictures expected below are 0 for a
// directory, 1 for a file that opens nothing, 2 for a class, 3 for text and properties, 4 for the
// manifest and 5 for XML and "tld" files.
typedef std::vector<std::pair<std::string, int>> Items;

TEST_F(JarPageTest, OpensAnArchiveAsItsTreeBesideAnEmptyNotebook) {
    VkJarPage* page = OpenArchive();
    ASSERT_NE(page, nullptr);
    // The page's name keeps the bar with an empty entry after it, while its tool tip shows the
    // bare path.
    EXPECT_EQ(Utf8(page->GetName()), jar + "|");
    EXPECT_EQ(Utf8(root->GetPageText(0)), "browse.jar");
    EXPECT_EQ(Utf8(root->GetPageToolTip(0)), "Location: " + jar);
    EXPECT_EQ(page->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(page->GetWindow1(), page->GetTree());
    EXPECT_EQ(page->GetWindow2(), page->GetNotebook());
    EXPECT_EQ(page->GetSashPosition(), 300);
    EXPECT_EQ(page->GetNotebook()->GetPageCount(), 0u);

    VkTree* tree = page->GetTree();
    EXPECT_EQ(tree->GetId(), 6009);
    EXPECT_EQ(Utf8(tree->GetName()), "treeCtrl");
    EXPECT_TRUE(tree->HasFlag(wxTR_HIDE_ROOT));
    // Plain character order puts "META-INF" before the lower-case packages, directories first.
    EXPECT_EQ(Children(tree, tree->GetRootItem()), (Items{{"META-INF", 0},
                                                          {"fixtures", 0},
                                                          {"gui", 0},
                                                          {"orphan", 0},
                                                          {"res", 0},
                                                          {"data.bin", 1},
                                                          {"readme.txt", 3}}));
    wxTreeItemId gui = tree->FindEntry("gui");
    ASSERT_TRUE(gui.IsOk());
    // The placeholder gives the item a child, so the tree control offers to expand it before its
    // content has been listed.
    EXPECT_EQ(Children(tree, gui), (Items{{"~", -1}})) << "unexpanded directories hold only a placeholder";
    EXPECT_TRUE(root->IsCurrentArchivePage());
    EXPECT_TRUE(frame->saveJarSourcesItem->IsEnabled());
}

TEST_F(JarPageTest, ExpandingListsSubdirectoriesThenFilesWithoutInnerClassesOnce) {
    VkTree* tree = OpenArchive()->GetTree();
    // A top-level item, so it can be found without expanding anything.
    wxTreeItemId res = tree->FindEntry("res");
    tree->Expand(res);
    Pump();
    EXPECT_EQ(Children(tree, res), (Items{{"sub", 0},
                                          {"app.properties", 3},
                                          {"layout.xml", 5},
                                          {"logo.png", 1},
                                          {"notes.txt", 3},
                                          {"taglib.tld", 5}}));
    // This flag is what the second expansion goes by; without it the six children would be added
    // once more.
    EXPECT_TRUE(dynamic_cast<VkTreeItemData*>(tree->GetItemData(res))->childrenLoaded);
    tree->Collapse(res);
    tree->Expand(res);
    Pump();
    EXPECT_EQ(Children(tree, res).size(), 6u) << "a loaded directory is not listed again";

    wxTreeItemId gui = tree->FindEntry("gui");
    tree->Expand(gui);
    // Read without a Pump, so the children have to be added during the Expand call.
    // "Linked$Inner.class" is left out because "Linked.class" is in the archive.
    EXPECT_EQ(Children(tree, gui), (Items{{"Helper.class", 2}, {"Linked.class", 2}, {"Other.class", 2}}));
    wxTreeItemId orphan = tree->FindEntry("orphan");
    tree->Expand(orphan);
    EXPECT_EQ(Children(tree, orphan), (Items{{"Lone$Part.class", 2}}))
        << "its outer class is not in the archive";
    wxTreeItemId meta = tree->FindEntry("META-INF");
    tree->Expand(meta);
    EXPECT_EQ(Children(tree, meta), (Items{{"MANIFEST.MF", 4}}));
    // Hidden inner classes can't be found by their path either, even with the directory loaded.
    EXPECT_FALSE(tree->FindEntry("gui/Linked$Inner.class").IsOk());
}

TEST_F(JarPageTest, SelectingAnEntryOpensThePageOfItsKindAndNothingForOtherFiles) {
    DialogCapture dialogs;
    VkJarPage* page = OpenArchive();
    VkTree* tree = page->GetTree();
    VkJarNotebook* notebook = page->GetNotebook();
    struct Case {
        const char* entry;
        std::function<bool(wxWindow*)> isKind; ///< null: nothing opens
    } cases[] = {
        {"gui/Linked.class", [](wxWindow* w) { return dynamic_cast<VkJavaSourcePage*>(w) != nullptr; }},
        {"res/app.properties", [](wxWindow* w) { return dynamic_cast<VkPropertiesPage*>(w) != nullptr; }},
        {"res/notes.txt", [](wxWindow* w) { return dynamic_cast<VkSimpleTextPage*>(w) != nullptr; }},
        {"readme.txt", [](wxWindow* w) { return dynamic_cast<VkSimpleTextPage*>(w) != nullptr; }},
        {"res/layout.xml", [](wxWindow* w) { return dynamic_cast<VkXmlPage*>(w) != nullptr; }},
        {"res/taglib.tld", [](wxWindow* w) { return dynamic_cast<VkXmlPage*>(w) != nullptr; }},
        {"META-INF/MANIFEST.MF", [](wxWindow* w) { return dynamic_cast<VkManifestPage*>(w) != nullptr; }},
        {"res/logo.png", nullptr},
        {"data.bin", nullptr},
        {"res", nullptr},
    };
    for (const Case& c : cases) {
        // Counted anew for each case. An entry that opens must add exactly one page, which works
        // because no entry is listed twice.
        size_t before = notebook->GetPageCount();
        // The test never expands "res" or "gui" itself, so selecting an entry has to load the
        // directories above it.
        tree->SelectEntry(c.entry);
        Pump();
        wxTreeItemId item = tree->FindEntry(c.entry);
        ASSERT_TRUE(item.IsOk()) << c.entry;
        EXPECT_TRUE(tree->IsSelected(item)) << c.entry;
        // The item is selected all the same; only the notebook stays as it was.
        if (!c.isKind) {
            EXPECT_EQ(notebook->GetPageCount(), before) << c.entry << " opens nothing";
            continue;
        }
        ASSERT_EQ(notebook->GetPageCount(), before + 1) << c.entry;
        wxWindow* opened = notebook->GetCurrentPage();
        EXPECT_TRUE(c.isKind(opened)) << c.entry;
        EXPECT_EQ(Utf8(opened->GetName()), Location(c.entry));
        // The label is the last part of the path: "res/notes.txt" gives "notes.txt".
        EXPECT_EQ(Utf8(notebook->GetPageText(notebook->GetSelection())),
                  Utf8(VkLocation::SimpleName(c.entry)));
        VkTextPage* text = dynamic_cast<VkTextPage*>(opened);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->GetReadOnly()) << c.entry;
        EXPECT_EQ(text->GetCurrentPos(), 0) << c.entry;
        // Class pages are left out here, as this form of tool tip is expected of the other kinds
        // only.
        if (dynamic_cast<VkJavaSourcePage*>(opened) == nullptr) {
            EXPECT_EQ(Utf8(notebook->GetPageToolTip(notebook->GetSelection())),
                      "Location: " + jar + "\nPath: " + c.entry);
        }
        // The frame reports the entry inside the archive, not the archive page around it.
        EXPECT_EQ(Utf8(frame->GetCurrentLocation()), Location(c.entry));
    }
    EXPECT_TRUE(dialogs.messages.empty());
    VkTextPage* notes =
        dynamic_cast<VkTextPage*>(notebook->GetPage(notebook->FindPage(Location("res/notes.txt"))));
    EXPECT_EQ(Utf8(notes->GetText()), "plain notes");

    // Activating an entry that is open selects its page rather than opening a second one.
    size_t count = notebook->GetPageCount();
    // The seven pages opened by the loop are still there and the last item selected was "res", so
    // this is a real change of selection to an entry already open.
    tree->SelectEntry("gui/Linked.class");
    Pump();
    EXPECT_EQ(notebook->GetPageCount(), count);
    EXPECT_EQ(Utf8(notebook->GetCurrentLocation()), Location("gui/Linked.class"));
}

TEST_F(JarPageTest, TheTreeFollowsTheNotebooksCurrentPage) {
    VkJarPage* page = OpenArchive();
    VkTree* tree = page->GetTree();
    VkJarNotebook* notebook = page->GetNotebook();
    // The order matters: the notes become page 0 and the manifest page 1.
    tree->SelectEntry("res/notes.txt");
    tree->SelectEntry("META-INF/MANIFEST.MF");
    Pump();
    ASSERT_EQ(notebook->GetPageCount(), 2u);
    // Switches on the notebook's side without touching the tree, so the tree has to follow by
    // itself.
    notebook->SetSelection(0);
    Pump();
    EXPECT_EQ(Utf8(notebook->GetCurrentLocation()), Location("res/notes.txt"));
    EXPECT_TRUE(tree->IsSelected(tree->FindEntry("res/notes.txt")));
    EXPECT_EQ(Utf8(frame->GetCurrentLocation()), Location("res/notes.txt"));

    // Closing the current entry's page leaves the tree on the page that becomes current.
    root->CloseCurrent();
    Pump();
    ASSERT_EQ(notebook->GetPageCount(), 1u);
    EXPECT_TRUE(tree->IsSelected(tree->FindEntry("META-INF/MANIFEST.MF")));
    EXPECT_EQ(root->GetPageCount(), 1u) << "Close takes the archive's entry first, not the archive";
}

TEST_F(JarPageTest, ClassesOfAnOpenArchiveOpenThroughItsTree) {
    VkJarPage* page = OpenArchive();
    VkTree* tree = page->GetTree();
    // As a link or the open-type dialog would: the only loader that has it is the archive.
    wxString opened = root->OpenClass("fixtures/Simple.class");
    Pump();
    EXPECT_EQ(Utf8(opened), Location("fixtures/Simple.class"));
    EXPECT_EQ(root->GetPageCount(), 1u) << "the archive page is reused";
    // The directory was collapsed before; reaching the class has to expand it on the way.
    EXPECT_TRUE(tree->IsExpanded(tree->FindEntry("fixtures")));
    EXPECT_TRUE(tree->IsSelected(tree->FindEntry("fixtures/Simple.class")));
    EXPECT_EQ(Utf8(page->GetNotebook()->GetCurrentLocation()), Location("fixtures/Simple.class"));
    EXPECT_TRUE(root->IsCurrentClassPage());

    // With its page closed the class's item stays selected; opening the class again reopens it.
    root->CloseCurrent();
    Pump();
    ASSERT_EQ(page->GetNotebook()->GetPageCount(), 0u);
    // The item is already selected, so reopening can't depend on a change of selection in the
    // tree.
    EXPECT_EQ(Utf8(root->OpenClass("fixtures/Simple.class")), Location("fixtures/Simple.class"));
    Pump();
    EXPECT_EQ(Utf8(page->GetNotebook()->GetCurrentLocation()), Location("fixtures/Simple.class"));

    // Opening the archive file again selects its page; an inner class has no item of its own.
    root->OpenLocation(Location("gui/Linked$Inner.class"));
    Pump();
    EXPECT_EQ(page->GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(frame->OpenFile(jar), 0);
    EXPECT_EQ(root->GetPageCount(), 1u);
}

TEST_F(JarPageTest, AnEntryLocationOpensItsArchiveAndThenTheEntry) {
    // Starts with no archive open, so one call has to open the archive, load "res" and then
    // "res/sub", and finally select the entry. The lower directory can't be found until the upper
    // one has been listed.
    root->OpenLocation(Location("res/sub/deep.txt"));
    Pump();
    ASSERT_EQ(root->GetPageCount(), 1u);
    VkJarPage* page = dynamic_cast<VkJarPage*>(root->GetPage(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Utf8(page->GetNotebook()->GetCurrentLocation()), Location("res/sub/deep.txt"));
    EXPECT_TRUE(page->GetTree()->IsSelected(page->GetTree()->FindEntry("res/sub/deep.txt")));
}

TEST_F(JarPageTest, AManifestLinkOpensItsClassInTheArchiveAndMarksTheClickedLine) {
    VkJarPage* page = OpenArchive();
    page->SelectEntry("META-INF/MANIFEST.MF");
    Pump();
    VkManifestPage* manifest = dynamic_cast<VkManifestPage*>(page->GetNotebook()->GetCurrentPage());
    ASSERT_NE(manifest, nullptr);
    // The manifest is under 100 characters long, so a range of 200 covers all of it.
    int mainClass = manifest->FindText(0, 200, "gui.Linked");
    ASSERT_GT(mainClass, 0);
    EXPECT_EQ(manifest->GetStyleAt(mainClass), VkManifestPage::kLinkStyle) << "the archive can load it";
    // The attribute name at the start stays plain text; only the class name is a link.
    EXPECT_EQ(manifest->GetStyleAt(0), VkManifestPage::kTextStyle);
    int named = manifest->FindText(0, 200, "gui/Other.class");
    EXPECT_EQ(manifest->GetStyleAt(named), VkManifestPage::kLinkStyle);

    // Three characters into the name: a click anywhere inside the link counts, not just on its
    // first letter.
    manifest->LinkClicked(mainClass + 3);
    Pump();
    EXPECT_EQ(Utf8(page->GetNotebook()->GetCurrentLocation()), Location("gui/Linked.class"));
    EXPECT_TRUE(page->GetTree()->IsSelected(page->GetTree()->FindEntry("gui/Linked.class")));
    EXPECT_EQ(manifest->MarkerNext(0, 1 << VkManifestPage::kClickedLineMarker), 1);
    EXPECT_EQ(manifest->MarkerNext(2, 1 << VkManifestPage::kClickedLineMarker), -1) << "one line is marked";
}

TEST_F(JarPageTest, AClassLinkToAnotherClassOfTheArchiveOpensItBesideTheFirst) {
    VkJarPage* page = OpenArchive();
    page->SelectEntry("gui/Linked.class");
    Pump();
    VkJavaSourcePage* linked = dynamic_cast<VkJavaSourcePage*>(page->GetNotebook()->GetCurrentPage());
    ASSERT_NE(linked, nullptr);
    // Whole word and exact case keep the search from stopping inside a longer name.
    int helper =
        linked->FindText(0, linked->GetLength(), "Helper", wxSTC_FIND_WHOLEWORD | wxSTC_FIND_MATCHCASE);
    ASSERT_GE(helper, 0) << Utf8(linked->GetText());
    // Checked before the click, since without an active link LinkClicked would have nothing to
    // open and the later checks would hide the cause.
    ASSERT_NE(linked->GetActiveLink(static_cast<uint32_t>(helper)), nullptr) << "the archive supplies Helper";
    linked->LinkClicked(helper + 1);
    Pump();
    EXPECT_EQ(root->GetPageCount(), 1u);
    EXPECT_EQ(page->GetNotebook()->GetPageCount(), 2u);
    EXPECT_EQ(Utf8(page->GetNotebook()->GetCurrentLocation()), Location("gui/Helper.class"));
    EXPECT_TRUE(page->GetTree()->IsSelected(page->GetTree()->FindEntry("gui/Helper.class")));
}

TEST_F(JarPageTest, AMouseClickOnATreeItemOpensItsEntry) {
    VkJarPage* page = OpenArchive();
    VkTree* tree = page->GetTree();
    wxTreeItemId readme = tree->FindEntry("readme.txt");
    wxRect rect;
    // Fails for an item that isn't visible; "readme.txt" is at the top level and needs no
    // expanding. The last argument limits the rectangle to the label, so the click lands on the
    // text.
    ASSERT_TRUE(tree->GetBoundingRect(readme, rect, true));
    // The click goes to whatever window lies on top at that point of the screen.
    frame->Raise();
    Pump();
    wxUIActionSimulator mouse;
    // The simulator works in screen coordinates, so the middle of the label is converted from the
    // tree's own.
    mouse.MouseMove(tree->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    Pump();
    mouse.MouseClick();
    // The click comes back through the system's event queue, so the loop waits up to about half a
    // second for the page to appear.
    for (int i = 0; i < 50 && page->GetNotebook()->GetPageCount() == 0; ++i) {
        wxMilliSleep(10);
        Pump();
    }
    ASSERT_EQ(page->GetNotebook()->GetPageCount(), 1u);
    EXPECT_EQ(Utf8(page->GetNotebook()->GetCurrentLocation()), Location("readme.txt"));
    EXPECT_TRUE(tree->HasFocus()) << "the focus goes back to the tree";
}

} // namespace
