// Searching an archive built from the search fixtures through the real window: the search
// dialog (names, constants, source text cancelled and run to the end), find usages, go to
// declaration, the outline, the byte code view and the page menu, driven by clicks and keys.
#include "gui/VkSearchDialog.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkByteCodeView.h"
#include "gui/VkCodePanels.h"
#include "gui/VkJarPageTestArchive.h"
#include "gui/VkJarPage.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkOutlinePanel.h"
#include "gui/VkPageMenu.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTree.h"
#include "search/ClassCatalog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

using gui_testing::Pump;
using testing_support::Utf8;

namespace {

// Gives the event loop a turn, tests condition, and sleeps 10 ms before the next try, so it
// returns on the first round that succeeds. Only the sleeps count towards milliseconds: the
// default allows 1000 rounds, and time spent in Pump or in condition comes on top. The condition
// runs many times and must bear that.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        Pump();
        if (condition())
            return true;
        wxMilliSleep(10);
    }
    // A last turn and test catch a condition that became true during the final sleep. With
    // milliseconds at 0 this is the one test made.
    Pump();
    return condition();
}

// The 1-based line of the search fixture source that holds snippet.
unsigned FixtureLine(const char* file, const char* snippet) {
    wxString text;
    // The source is read from the source tree at run time, so expected line numbers follow edits
    // to the fixtures.
    wxFile(wxString(VORLEK_SOURCE_DIR) + "/tests/fixtures/fixtures/search/" + file).ReadAll(&text);
    // The 0 switches off wxSplit's escape character, a backslash by default, so a line ending in a
    // backslash stays separate from the next and the count stays right.
    wxArrayString lines = wxSplit(text, '\n', 0);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].Contains(snippet))
            return unsigned(i + 1);
    // Lines count from 1, so 0 stands for a snippet that was not found. The first line holding the
    // snippet wins, so callers need one that is unique or comes first.
    return 0;
}

// Each test gets its own temporary archive, opened in a shown frame of its own, so no results,
// pages or cached texts carry over through the window.
class SearchTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        jar = dir + "/search.jar";
        std::vector<archive_testing::Entry> entries;
        wxArrayString files;
        wxString classes = wxString::FromUTF8(testing_support::FixturePath("g", "search"));
        // Without wxDIR_DIRS the scan stays in this one directory, which suits the flat "search/"
        // prefix given to every entry below.
        wxDir::GetAllFiles(classes, &files, "*.class", wxDIR_FILES);
        // The order of a directory scan is up to the file system; sorting gives the archive the
        // same entry order on each run.
        files.Sort();
        for (const wxString& file : files)
            entries.push_back(
                {"search/" + Utf8(wxFileName(file).GetFullName()),
                 archive_testing::ClassBytes("search/" + Utf8(wxFileName(file).GetFullName()))});
        archive_testing::WriteArchive(jar, entries);
        frame = new VkFrame(nullptr);
        frame->SetSize(1100, 800);
        frame->Show();
        // The simulated mouse acts on whatever lies on top at a screen position, so the frame has
        // to be in front.
        frame->Raise();
        root = frame->GetRootNotebook();
        Pump();
        // A failure here skips the test body but still runs TearDown, which needs frame; that is
        // set by now.
        ASSERT_EQ(frame->OpenFile(wxString::FromUTF8(jar)), 0);
        Pump();
    }
    void TearDown() override {
        // Destroy leaves the deletion of a top-level window to the event loop, so the Pump comes
        // before the directory with the opened archive is removed.
        frame->Destroy();
        Pump();
        wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
    }

    // The entry is a path inside the archive, such as "search/Drawing.class". The result is null
    // when the innermost page is not a Java source page, so callers check it before use.
    VkJavaSourcePage* Open(const char* entry) {
        root->OpenClass(entry);
        Pump();
        return dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostClassPage());
    }
    // Looked up afresh on each call, because a jump to a declaration changes the current page. It
    // can be null while a wait is still running.
    VkJavaSourcePage* Current() const {
        return dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostClassPage());
    }
    // Gives a character index, or a negative value if text is absent. Callers use it as an editor
    // position, which counts UTF-8 bytes, so the two agree only while the text before the match is
    // ASCII.
    static int Find(wxStyledTextCtrl* page, const char* text) { return page->GetText().Find(text); }
    static std::string Selected(wxStyledTextCtrl* page) { return Utf8(page->GetSelectedText()); }
    // Asks for the focus on window, then reports whether any window of this program has it. True
    // therefore means that the display hands out keyboard focus, not that window itself received
    // it.
    static bool HasFocus(wxWindow* window) {
        window->SetFocus();
        Pump();
        return wxWindow::FindFocus() != nullptr;
    }
    /// "class|member|line|text" of every result row, as the list shows them.
    static std::set<std::string> Rows(VkSearchDialog* dialog) {
        // A set makes comparisons independent of the order in which results arrive; equal rows
        // collapse into one.
        std::set<std::string> rows;
        wxListCtrl* list = dialog->GetResultList();
        for (long i = 0; i < list->GetItemCount(); ++i)
            rows.insert(Utf8(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1) + "|" +
                             list->GetItemText(i, 2) + "|" + list->GetItemText(i, 3)));
        return rows;
    }
    // Clicks at point, in client coordinates of window, or in its middle when point is left out.
    // The window must be visible and uncovered there, since the click goes to the screen position.
    void Click(wxWindow* window, wxPoint point = wxDefaultPosition) {
        if (point == wxDefaultPosition)
            point = wxPoint(window->GetSize().x / 2, window->GetSize().y / 2);
        wxUIActionSimulator mouse;
        mouse.MouseMove(window->ClientToScreen(point));
        // The move is handled before the button goes down, so the window under the pointer already
        // knows of it.
        Pump();
        mouse.MouseClick();
        Pump();
    }
    /// The middle of the character at position of page, in its client coordinates.
    static wxPoint PointOf(wxStyledTextCtrl* page, int position) {
        // PointFromPosition gives the character's top left corner; three pixels right and half a
        // line down lie inside the glyph, away from the border with its neighbours.
        return page->PointFromPosition(position) + wxPoint(3, page->TextHeight(0) / 2);
    }
    /// Runs the dialog's search with its current settings by a click on Search.
    void ClickSearch(VkSearchDialog* dialog) {
        // Click pumps events before the wait starts, which gives the dialog its turn to become
        // busy. Without that, the wait for an idle dialog could end before the search began.
        Click(dialog->GetSearchButton());
        // A failed assertion leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(WaitFor([&] { return !dialog->IsBusy(); }));
    }
    // Null means either no keyboard focus or a dialog that did not appear within three seconds of
    // Ctrl+Shift+F.
    VkSearchDialog* OpenSearchWithKeys() {
        if (!HasFocus(root))
            return nullptr;
        wxUIActionSimulator keyboard;
        keyboard.Char('F', wxMOD_CONTROL | wxMOD_SHIFT);
        WaitFor([&] { return frame->GetSearchDialog()->IsShown(); }, 3000);
        return frame->GetSearchDialog()->IsShown() ? frame->GetSearchDialog() : nullptr;
    }
    // Sends the menu event straight to the frame's handler, so neither an open menu nor keyboard
    // focus is needed. ProcessEvent returns after the handler has run; the Pump deals with what it
    // queued.
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
        Pump();
    }

    std::string dir;
    std::string jar;
    // Ended by Destroy in TearDown, not by delete.
    VkFrame* frame = nullptr;
    // Taken from frame and not to be used once that is destroyed.
    VkRootNotebook* root = nullptr;
};

TEST_F(SearchTest, ANameSearchTypedIntoTheDialogOpensTheDeclarationOfTheChosenResult) {
    VkSearchDialog* dialog = OpenSearchWithKeys();
    if (dialog == nullptr)
        GTEST_SKIP() << "the display gives no keyboard focus";
    dialog->GetText()->SetFocus();
    wxUIActionSimulator keyboard;
    keyboard.Text("stroke");
    // Simulated keys arrive through the event queue, so the test waits for the whole word before
    // it goes on.
    ASSERT_TRUE(WaitFor([&] { return dialog->GetText()->GetValue() == "stroke"; }));
    // Pen also has a field strokeWidth, whose name contains the typed text; with fields switched
    // off only the method is left.
    dialog->GetFieldsBox()->SetValue(false);
    keyboard.Char(WXK_RETURN);
    // An idle dialog alone would not do: just after Return the search may not have started, so a
    // result is required too.
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsBusy() && dialog->GetResultCount() > 0; }));
    // Class files record line numbers for code, not for declarations, so the expected line is that
    // of a statement inside the method.
    unsigned line = FixtureLine("Drawing.java", "strokeWidth = drawing");
    EXPECT_EQ(Rows(dialog), (std::set<std::string>{"search.Drawing.Pen|stroke(Drawing)|" +
                                                   std::to_string(line) + "|stroke(Drawing)"}));

    // A double click on the row opens the page with the method's name selected.
    wxListCtrl* list = dialog->GetResultList();
    // The row's rectangle is relative to the list, hence the conversion to screen coordinates
    // below; 20 pixels in and half the height down lands in the first column.
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(0, rect));
    wxUIActionSimulator mouse;
    mouse.MouseMove(list->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
    Pump();
    mouse.MouseDblClick();
    ASSERT_TRUE(WaitFor([&] { return Current() != nullptr; }));
    VkJavaSourcePage* page = Current();
    // Pen is nested in Drawing, so its method opens on the page of the outer class.
    EXPECT_EQ(Utf8(page->GetLocation()), jar + "|search/Drawing.class");
    EXPECT_EQ(Selected(page), "stroke");
    EXPECT_NE(Utf8(page->GetLineText(page->GetCurrentLine())).find("void stroke("), std::string::npos)
        << page->GetCurrentLine() << ": " << Utf8(page->GetLineText(page->GetCurrentLine()));
}

TEST_F(SearchTest, AConstantSearchFindsTheStringWhereTheCodeLoadsItAndSelectsIt) {
    VkSearchDialog* dialog = frame->GetSearchDialog();
    dialog->Show();
    // Capitals against a lower-case literal: the search finds it only while case is ignored, which
    // the Match case step below turns round.
    dialog->GetText()->SetValue("NEEDLE");
    dialog->GetScopeBox()->SetSelection(VkSearchDialog::kScopeConstants);
    ClickSearch(dialog);
    unsigned line = FixtureLine("Drawing.java", "\"needle in the drawing\"");
    EXPECT_EQ(Rows(dialog), (std::set<std::string>{"search.Drawing|caption()|" + std::to_string(line) +
                                                   "|\"needle in the drawing\""}));
    dialog->GetCaseBox()->SetValue(true);
    ClickSearch(dialog);
    EXPECT_EQ(dialog->GetResultCount(), 0u) << "Match case";
    // The search with Match case left no rows, so it is repeated without it to have a row 0 to
    // open.
    dialog->GetCaseBox()->SetValue(false);
    ClickSearch(dialog);
    dialog->OpenResult(0);
    VkJavaSourcePage* page = Current();
    ASSERT_NE(page, nullptr);
    // The row shows the literal with its quotes, while the selection covers just the text between
    // them.
    EXPECT_EQ(Selected(page), "needle in the drawing");
    EXPECT_EQ(page->GetLineLabel(page->GetCurrentLine()), line);
}

TEST_F(SearchTest, ASourceTextSearchCanBeCancelledHalfWayAndRunsToTheEndAfter) {
    // Enough classes for one worker to be stopped half-way: the fixtures archive too.
    ASSERT_EQ(frame->OpenFile(wxString::FromUTF8(testing_support::FixtureJar("g"))), 0);
    Pump();
    VkSearchDialog* dialog = frame->GetSearchDialog();
    dialog->Show();
    // With a single worker the number of classes handled before Cancel is exact, which the count
    // of 4 below depends on.
    dialog->SetWorkerCount(1);
    // The worker waits after a few classes until Cancel has been clicked.
    std::atomic<int> seen{0};
    // Set by the test while the worker reads it in the observer, so both this and the counter are
    // atomic.
    std::atomic<bool> released{false};
    // The first three calls pass at once; the fourth raises seen to 4 and holds the worker until
    // released is set. Calls after that go straight through.
    dialog->SetSearchObserver([&](const wxString&) {
        if (++seen > 3)
            while (!released)
                wxMilliSleep(1);
    });
    dialog->GetText()->SetValue("return");
    // A first search reads the catalogue, so that Search starts decompiling at once.
    ClickSearch(dialog);
    dialog->GetScopeBox()->SetSelection(VkSearchDialog::kScopeSourceText);
    // A plain click, since ClickSearch would wait for the end of a search that is being held open.
    Click(dialog->GetSearchButton());
    EXPECT_TRUE(dialog->GetCancelButton()->IsEnabled());
    ASSERT_TRUE(WaitFor([&] { return seen > 3; }));
    Click(dialog->GetCancelButton());
    // Set only after the click on Cancel. The other way round, the worker could run on, perhaps to
    // the end, before the cancellation arrived.
    released = true;
    ASSERT_TRUE(WaitFor([&] { return !dialog->IsBusy(); }));
    std::string cancelled = Utf8(dialog->GetStatus()->GetLabel());
    // A match at index 0 means that the label begins with this text.
    EXPECT_EQ(cancelled.rfind("Cancelled after ", 0), 0u) << cancelled;
    uint32_t partial = dialog->GetResultCount();
    EXPECT_TRUE(dialog->GetSearchButton()->IsEnabled());
    EXPECT_FALSE(dialog->GetCancelButton()->IsEnabled());
    uint32_t kept = dialog->GetCache().GetCount();
    EXPECT_GT(kept, 0u);

    // Run to the end on every core; the texts decompiled before are read from the cache.
    EXPECT_EQ(kept, 4u) << "the classes searched before Cancel";
    dialog->SetWorkerCount(0);
    // The observer refers to local variables of this test and has no part in the full run, so it
    // is taken out.
    dialog->SetSearchObserver(nullptr);
    ClickSearch(dialog);
    std::string finished = Utf8(dialog->GetStatus()->GetLabel());
    EXPECT_NE(finished.find(" results in "), std::string::npos) << finished;
    EXPECT_GT(dialog->GetResultCount(), partial);
    EXPECT_GT(dialog->GetCache().GetCount(), kept);
    unsigned line = FixtureLine("Shape.java", "return sides * 10;");
    EXPECT_EQ(
        Rows(dialog).count("search.Shape|area()|" + std::to_string(line) + "|return (this.sides * 10);"), 1u);
    // A source-text result opens its page with the match selected.
    for (uint32_t i = 0; i < dialog->GetResultCount(); ++i)
        if (dialog->GetResult(i)->entry == "search/Shape.class") {
            // The row is looked up by its entry, because several workers may deliver results in
            // any order.
            dialog->OpenResult(long(i));
            break;
        }
    VkJavaSourcePage* page = Current();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Selected(page), "return");
}

TEST_F(SearchTest, FindUsagesByKeyOnAMethodCalledThroughASubclass) {
    VkJavaSourcePage* page = Open("search/Drawing.class");
    ASSERT_NE(page, nullptr);
    int call = Find(page, "square.area()");
    ASSERT_GE(call, 0) << Utf8(page->GetText());
    // "square." takes seven characters, so offset 8 falls just after the "a" of "area".
    page->GotoPos(call + 8); // inside "area"
    if (!HasFocus(page))
        GTEST_SKIP() << "the display gives no keyboard focus";
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_F7, wxMOD_ALT);
    VkSearchDialog* dialog = frame->GetSearchDialog();
    ASSERT_TRUE(
        WaitFor([&] { return dialog->IsShown() && !dialog->IsBusy() && dialog->GetResultCount() > 0; }));
    // The calls go through variables of different types, square and shape, yet both resolve to the
    // one declaration in Shape, so both lines are expected.
    std::string total = std::to_string(FixtureLine("Drawing.java", "square.area()"));
    std::string shape = std::to_string(FixtureLine("Drawing.java", "shape.area()"));
    EXPECT_EQ(Rows(dialog), (std::set<std::string>{"search.Drawing|total()|" + total + "|area()",
                                                   "search.Drawing|total()|" + shape + "|area()"}));
    // The status names the class that declares the method, although the caret stood on a call
    // through Square.
    EXPECT_EQ(Utf8(dialog->GetStatus()->GetLabel()), "2 usages of search.Shape.area()");

    // From the archive tree: Alt+F7 on a class item lists the usages of the class.
    VkJarPage* archive = dynamic_cast<VkJarPage*>(root->GetCurrentPage());
    ASSERT_NE(archive, nullptr);
    VkTree* tree = archive->GetTree();
    tree->SelectEntry("search/Circle.class");
    Pump();
    // The search dialog is open by now, so the frame is brought forward before its tree is given
    // the focus.
    frame->Raise();
    tree->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tree; }, 2000));
    keyboard.Char(WXK_F7, wxMOD_ALT);
    // The old results are still shown and the dialog is idle at first. The label ends in "area()"
    // until the new search replaces it, so waiting for "Circle" tells the two apart.
    ASSERT_TRUE(
        WaitFor([&] { return !dialog->IsBusy() && dialog->GetStatus()->GetLabel().EndsWith("Circle"); }));
    EXPECT_EQ(Utf8(dialog->GetStatus()->GetLabel()), "2 usages of search.Circle");
    // Both creating a Circle and calling a method on one count as usages of the class, even though
    // greeting() is declared in Named.
    EXPECT_EQ(Rows(dialog),
              (std::set<std::string>{
                  "search.Drawing|Drawing()|" + std::to_string(FixtureLine("Drawing.java", "new Circle()")) +
                      "|search.Circle",
                  "search.Drawing|caption()|" +
                      std::to_string(FixtureLine("Drawing.java", "circle.greeting()")) + "|search.Circle"}));
}

TEST_F(SearchTest, GoToDeclarationOfInheritedMembersByCtrlClickAndByF12) {
    VkJavaSourcePage* page = Open("search/Drawing.class");
    ASSERT_NE(page, nullptr);
    int call = Find(page, "square.area()");
    ASSERT_GE(call, 0);
    // The click needs a place on the screen, so the call is scrolled into view before its point is
    // worked out.
    page->ScrollToLine(page->LineFromPosition(call));
    Pump();
    // Ctrl+click on "area", called on a Square: the declaration is Shape's.
    frame->Raise();
    wxUIActionSimulator mouse;
    mouse.MouseMove(page->ClientToScreen(PointOf(page, call + 8)));
    Pump();
    // Control is held around the click and let go at once, so that it does not alter the keys and
    // clicks that follow.
    mouse.KeyDown(WXK_CONTROL);
    mouse.MouseClick();
    mouse.KeyUp(WXK_CONTROL);
    ASSERT_TRUE(WaitFor([&] {
        return Current() != nullptr && Current()->GetLocation().EndsWith("Shape.class");
    })) << Utf8(Current() != nullptr ? Current()->GetLocation() : wxString());
    VkJavaSourcePage* shape = Current();
    EXPECT_EQ(Selected(shape), "area");
    EXPECT_NE(Utf8(shape->GetLineText(shape->GetCurrentLine())).find("public int area()"), std::string::npos);

    // F12 on "greeting", called on a Circle: the default method of the interface Named.
    root->OpenClass("search/Drawing.class");
    Pump();
    // The jump left Shape's page current, so the Drawing page is fetched again after it is
    // reopened.
    page = Current();
    ASSERT_NE(page, nullptr);
    int greeting = Find(page, "greeting()");
    ASSERT_GE(greeting, 0);
    page->GotoPos(greeting + 2);
    if (!HasFocus(page))
        GTEST_SKIP() << "the display gives no keyboard focus";
    wxUIActionSimulator keyboard;
    keyboard.Char(WXK_F12);
    ASSERT_TRUE(
        WaitFor([&] { return Current() != nullptr && Current()->GetLocation().EndsWith("Named.class"); }));
    EXPECT_EQ(Selected(Current()), "greeting");

    // A declaration in no opened file says where it is.
    gui_testing::DialogCapture dialogs;
    page = Open("search/Square.class");
    ASSERT_NE(page, nullptr);
    int sides = Find(page, "sides = 4");
    ASSERT_GE(sides, 0);
    page->GotoPos(sides + 1);
    // Called directly instead of by key, so this part does not depend on keyboard focus.
    frame->GoToDeclaration();
    EXPECT_EQ(Selected(Current()), "sides") << "a field of the super class";
    // The previous jump moved to the page of Shape, so Square is opened again for the second case.
    page = Open("search/Square.class");
    int super = Find(page, "super.describe()");
    ASSERT_GE(super, 0);
    // "super." takes six characters, so offset 8 lies two characters into "describe".
    page->GotoPos(super + 8);
    frame->GoToDeclaration();
    EXPECT_TRUE(Current()->GetLocation().EndsWith("Shape.class"));
    EXPECT_EQ(Selected(Current()), "describe");
    // Both members are declared in Shape, which is in the opened archive, so neither jump has
    // cause for a message.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SearchTest, TheOutlineListsTheMembersSelectsOnClickAndFollowsTheCaret) {
    VkJavaSourcePage* page = Open("search/Drawing.class");
    ASSERT_NE(page, nullptr);
    Command(VkFrame::kOutlineId);
    VkOutlinePanel* outline = frame->GetCodePanels()->GetOutline();
    ASSERT_TRUE(outline->IsShown());
    std::vector<std::string> labels;
    // A std::function, because the lambda calls itself for the children of each item.
    std::function<void(const wxTreeItemId&, int)> walk = [&](const wxTreeItemId& parent, int depth) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = outline->GetFirstChild(parent, cookie); child.IsOk();
             child = outline->GetNextChild(parent, cookie)) {
            // Depth becomes leading spaces and the image index the last word, so one string checks
            // nesting, label, kind and access together. A field of Drawing has one space in front,
            // a field of Pen two.
            labels.push_back(std::string(size_t(depth), ' ') + Utf8(outline->GetItemText(child)) + " " +
                             std::to_string(outline->GetItemImage(child)));
            walk(child, depth + 1);
        }
    };
    // Only the children of the root are listed, so the top-level class has depth 0.
    walk(outline->GetRootItem(), 0);
    using P = VkOutlinePanel;
    // Builds the same string as the walk above; the two formats must change together.
    auto item = [](int depth, const char* label, P::Kind kind, P::Access access) {
        return std::string(size_t(depth), ' ') + label + " " + std::to_string(P::ImageOf(kind, access));
    };
    // Only the presence of the expected items is checked, so neither their order nor further items
    // matter.
    std::set<std::string> shown(labels.begin(), labels.end());
    for (const std::string& expected :
         {item(0, "Drawing", P::kClassKind, P::kPublic), item(1, "square", P::kFieldKind, P::kPrivate),
          item(1, "Drawing()", P::kConstructorKind, P::kPublic),
          item(1, "total()", P::kMethodKind, P::kPublic), item(1, "caption()", P::kMethodKind, P::kPublic),
          item(1, "Pen", P::kClassKind, P::kPackage), item(2, "strokeWidth", P::kFieldKind, P::kPackage),
          item(2, "stroke(Drawing)", P::kMethodKind, P::kPackage)})
        EXPECT_EQ(shown.count(expected), 1u) << expected << "\n" << ::testing::PrintToString(labels);

    // A click on an item selects its declaration in the page.
    wxTreeItemId caption = outline->FindItem(Find(page, "caption()"));
    ASSERT_TRUE(caption.IsOk());
    wxRect rect;
    // With true the rectangle covers the label alone, so its middle is on the text. The call fails
    // for an item that is not visible.
    ASSERT_TRUE(outline->GetBoundingRect(caption, rect, true));
    Click(outline, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    ASSERT_TRUE(WaitFor([&] { return Selected(page) == "caption"; })) << Selected(page);

    // Moving the caret into another member moves the outline's selection.
    page->SetFocus();
    // This call is in the body of stroke, two levels down, so the outline has to pick the method
    // rather than its class Pen.
    page->GotoPos(Find(page, "drawing.total()"));
    // The selection may be missing for a moment, so it is tested before its text is read.
    ASSERT_TRUE(WaitFor([&] {
        return outline->GetSelection().IsOk() &&
               outline->GetItemText(outline->GetSelection()) == "stroke(Drawing)";
    }));
}

TEST_F(SearchTest, TheByteCodeViewFollowsTheCaretOnBothSides) {
    VkJavaSourcePage* page = Open("search/Drawing.class");
    ASSERT_NE(page, nullptr);
    Command(VkFrame::kByteCodeViewId);
    VkByteCodeView* view = frame->GetCodePanels()->GetByteCodeView();
    ASSERT_TRUE(frame->GetCodePanels()->IsByteCodeShown());
    ASSERT_TRUE(WaitFor([&] { return view->GetPage() == page && view->GetLength() > 0; }));
    // The listing for Drawing's page includes the nested class as well.
    EXPECT_NE(Utf8(view->GetText()).find("// class search.Drawing.Pen"), std::string::npos);

    // The caret on the source line of shape.area() marks that line's instructions.
    unsigned shapeLine = FixtureLine("Drawing.java", "shape.area()");
    page->SetFocus();
    page->GotoPos(Find(page, "shape.area()"));
    ASSERT_TRUE(WaitFor([&] { return !view->GetMarkedLines().IsEmpty(); }));
    bool call = false;
    // Every marked line must map back to the caret's source line and carry the marker. MarkerGet
    // returns a bit mask, hence the shift by the marker's number.
    for (uint32_t line : view->GetMarkedLines()) {
        EXPECT_EQ(view->GetListing().GetSourceLine(line), shapeLine);
        EXPECT_NE(view->MarkerGet(int(line)) & (1 << VkByteCodeView::kMarker), 0);
        call = call || (view->GetLineText(int(line)).Contains("invokevirtual") &&
                        view->GetLineText(int(line)).Contains("search/Shape:area"));
    }
    EXPECT_TRUE(call);
    // At least the first marked instruction must have been scrolled into sight.
    int first = int(view->GetMarkedLines()[0]);
    EXPECT_TRUE(first >= view->GetFirstVisibleLine() &&
                first < view->GetFirstVisibleLine() + view->LinesOnScreen());

    // A click on the ldc of the caption's constant marks its source line in the page.
    int ldc = view->GetText().Find("// String needle in the drawing");
    ASSERT_GE(ldc, 0);
    int ldcLine = view->LineFromPosition(ldc);
    // Leaves two lines above the target where there are any; near the top, max keeps the line
    // number from going negative.
    view->ScrollToLine(std::max(0, ldcLine - 2));
    Pump();
    frame->Raise();
    Click(view, PointOf(view, view->PositionFromLine(ldcLine) + 4));
    ASSERT_TRUE(WaitFor([&] { return view->GetCurrentLine() == ldcLine; })) << view->GetCurrentLine();
    unsigned needle = FixtureLine("Drawing.java", "\"needle in the drawing\"");
    ASSERT_TRUE(WaitFor([&] { return view->GetMarkedPageLine() > 0; }));
    EXPECT_EQ(page->GetLineLabel(view->GetMarkedPageLine()), needle);
    EXPECT_NE(page->MarkerGet(view->GetMarkedPageLine()) & (1 << VkByteCodeView::kMarker), 0);

    // Closing the page empties the view.
    Command(wxID_CLOSE);
    // The closed page may already be deleted, so its pointer is only compared and not followed.
    ASSERT_TRUE(WaitFor([&] { return view->GetPage() != page; }));
}

TEST(PageMenu, OffersTheViewersCommandsInsteadOfTheEditors) {
    // These menus are attached to no window, so the test has to delete them itself.
    std::unique_ptr<wxMenu> classMenu(VkPageMenu::CreatePageMenu(true, true));
    std::unique_ptr<wxMenu> textMenu(VkPageMenu::CreatePageMenu(false, false));
    // GetItemLabelText drops mnemonics and shortcuts, so the expected lists hold plain words; a
    // ticked item gets a suffix and separators are left out.
    auto labels = [](wxMenu* menu) {
        std::vector<std::string> items;
        for (wxMenuItem* item : menu->GetMenuItems())
            if (!item->IsSeparator())
                items.push_back(Utf8(item->GetItemLabelText()) +
                                (item->IsCheckable() && item->IsChecked() ? " (checked)" : ""));
        return items;
    };
    EXPECT_EQ(labels(classMenu.get()),
              (std::vector<std::string>{"Copy", "Select All", "Go to Declaration", "Find Usages",
                                        "Open Type...", "Byte Code (checked)"}));
    // With both flags off, the commands that need a class are absent, not merely disabled.
    EXPECT_EQ(labels(textMenu.get()), (std::vector<std::string>{"Copy", "Select All", "Open Type..."}));
}

} // namespace
