// The open type dialog: list entries, refreshing on the pattern, the Down arrow, and the
// frame's command opening the chosen class.
#include "gui/VkOpenTypeDialog.h"

#include "gui/VkJavaSourcePage.h"
#include "gui/VkPattern.h"
#include "gui/VkSimpleTextPageFixture.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/listbox.h>

#include <functional>

using gui_testing::DialogCapture;
using gui_testing::Pump;
using testing_support::FixturePath;
using testing_support::Utf8;

namespace {

// Checks the open type dialog at three depths. Entry text and rank are tested as static functions,
// then a dialog built from a fixed name list is driven through its pattern field, and finally the
// frame's own command shows the dialog and acts on the result. Each list check sets the pattern
// and reads the list straight afterwards, so refreshing has to happen inside that call. The modal
// cases need their answer queued before the command runs, because the command does not return
// until the dialog closes.
std::vector<std::string> Entries(wxListBox* list) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i)
        entries.push_back(Utf8(list->GetString(i)));
    return entries;
}

TEST(OpenTypeEntryTest, SimpleNameThenDottedPackage) {
    EXPECT_EQ(VkOpenTypeDialog::EntryText("gui/Linked.class"), "Linked  -  gui");
    EXPECT_EQ(VkOpenTypeDialog::EntryText("a/b/C$D.class"), "C.D  -  a.b");
    EXPECT_EQ(VkOpenTypeDialog::EntryText("Unnamed.class"), "Unnamed");
}

// A lower rank is a better match and -1 means no match. Rank takes the pattern both as typed and
// prepared. "Builder" gives 0 for ImmutableList$Builder, while "ImmutableList.B" gives 1 as a
// prefix of the dotted name ImmutableList.Builder.
TEST(OpenTypeEntryTest, RanksExactThenPrefixThenCamelCaseThenTheRest) {
    struct Case {
        const char* pattern;
        const char* path;
        int rank;
    } cases[] = {
        {"Builder", "a/ImmutableList$Builder.class", 0}, // the member class's own name
        {"builder", "a/Builder.class", 0},
        {"Build", "a/Builder.class", 1},
        {"ImmutableList.B", "a/ImmutableList$Builder.class", 1},
        {"ImSoMa", "a/ImmutableSortedMap.class", 2},
        {"ISM", "a/ImmutableSortedMap.class", 2},
        {"Immutable", "a/ImmutableSortedMap.class", 1},
        {"IS*Map", "a/ImmutableSortedMap.class", 3},
        {"*Map", "a/ImmutableSortedMap.class", 3},
        {"ImSoMa", "a/ImmutableSet.class", -1},
        {"Builder", "a/ImmutableList.class", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VkOpenTypeDialog::Rank(c.path, c.pattern, VkPattern::Prepare(c.pattern)), c.rank)
            << c.pattern << " for " << c.path;
}

class OpenTypeDialogTest : public resource_testing::ResourcePageTest {
protected:
    /// Runs answer inside the modal loop of the dialog that the frame's command shows.
    void OpenTypeAnswering(std::function<void(VkOpenTypeDialog*)> answer) {
        // Stays false if the queued call finds no dialog, so a command that shows nothing fails
        // the test instead of passing unnoticed.
        bool answered = false;
        // Must be queued before OpenType: the modal loop blocks this function, and the queued call
        // is run by that loop.
        wxTheApp->CallAfter([&]() {
            VkOpenTypeDialog* dialog =
                dynamic_cast<VkOpenTypeDialog*>(wxWindow::FindWindowById(VkOpenTypeDialog::kId));
            if (dialog == nullptr)
                return;
            answered = true;
            answer(dialog);
        });
        frame->OpenType();
        // If OpenType returned without a modal loop, the queued call is still pending here and
        // refers to locals of this function, so it has to run before they go.
        Pump();
        EXPECT_TRUE(answered) << "the dialog was not shown";
    }
};

TEST_F(OpenTypeDialogTest, ListsTheMatchingClassesInOrderAndSelectsTheFirst) {
    // TZ.class stands third here but is listed first because its rank is 0. Timezone and Y do not
    // match "TZ", which leaves three entries.
    wxArrayString names;
    for (const char* name :
         {"a/TimeZone.class", "b/Timezone.class", "TZ.class", "c/d/TaskZone.class", "x/Y.class"})
        names.Add(name);
    VkOpenTypeDialog dialog(frame, names);
    EXPECT_EQ(dialog.GetTitle(), "Open Type");
    EXPECT_EQ(dialog.GetPattern()->GetName(), "text");
    EXPECT_EQ(dialog.GetListBox()->GetName(), "listBox");
    wxListBox* list = dialog.GetListBox();
    dialog.GetPattern()->SetValue("TZ");
    // The exact name first, then the camel-case matches in the list's order.
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"TZ", "TimeZone  -  a", "TaskZone  -  c.d"}));
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(dialog.GetSelectedClassName(), "TZ.class");

    // The Down arrow moves on to the list and to the next entry, not past the last.
    dialog.Show();
    Pump();
    // Selection starts at 0 and the list has three entries, so three presses give 1, 2 and again
    // 2.
    for (int expected : {1, 2, 2}) {
        // The key event is handed directly to the pattern field's handler, so the result does not
        // depend on which window has the keyboard focus.
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_DOWN;
        down.SetEventObject(dialog.GetPattern());
        dialog.GetPattern()->GetEventHandler()->ProcessEvent(down);
        EXPECT_EQ(list->GetSelection(), expected);
    }
    // The selection is reported as the class's path in the archive, not as the text shown in the
    // list.
    EXPECT_EQ(dialog.GetSelectedClassName(), "c/d/TaskZone.class");

    dialog.GetPattern()->SetValue("*");
    EXPECT_EQ(list->GetCount(), 5u);
    dialog.GetPattern()->SetValue("Q");
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(dialog.GetSelectedClassName(), "");
    // An empty pattern lists nothing, although VkPattern::Matches accepts a name for an empty
    // pattern, so the dialog has to treat this case apart from matching.
    dialog.GetPattern()->SetValue("");
    EXPECT_EQ(list->GetCount(), 0u);
    dialog.Hide();
}

TEST_F(OpenTypeDialogTest, DoubleClickOpensTheClassAndCancelOpensNothing) {
    DialogCapture dialogs;
    ASSERT_EQ(frame->OpenFile(FixturePath("r8", "gui/Linked.class")), 0);
    ASSERT_EQ(root->GetPageCount(), 1u);
    OpenTypeAnswering([](VkOpenTypeDialog* dialog) {
        // The pattern leaves an entry that could be opened, so the unchanged page count shows that
        // Cancel discards a selection.
        dialog->GetPattern()->SetValue("Oth");
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog);
        dialog->GetEventHandler()->ProcessEvent(cancel);
    });
    EXPECT_EQ(root->GetPageCount(), 1u);

    std::vector<std::string> listed;
    OpenTypeAnswering([&listed](VkOpenTypeDialog* dialog) {
        dialog->GetPattern()->SetValue("Oth");
        listed = Entries(dialog->GetListBox());
        wxCommandEvent doubleClick(wxEVT_LISTBOX_DCLICK, VkOpenTypeDialog::kListBoxId);
        doubleClick.SetEventObject(dialog->GetListBox());
        // A hand-made event carries no row of its own; 0 names the first entry, as a real double
        // click there would.
        doubleClick.SetInt(0);
        dialog->GetListBox()->GetEventHandler()->ProcessEvent(doubleClick);
    });
    EXPECT_EQ(listed, std::vector<std::string>{"Other  -  gui"});
    ASSERT_EQ(root->GetPageCount(), 2u);
    EXPECT_EQ(root->GetPageText(1), "Other.class");
    EXPECT_NE(dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostPage()), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OpenTypeDialogTest, AClassOfTwoLoadersIsListedOnceAndOpeningAsksWhere) {
    DialogCapture dialogs;
    // Picks the second item whenever a choice is asked for; the last check relies on this index.
    dialogs.choiceAnswer = 1;
    // The two files come from different fixture directories, and each directory has a
    // gui/Linked.class, though the second is opened through Other.
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    ASSERT_EQ(frame->OpenFile(FixturePath("r8", "gui/Other.class")), 0);
    std::vector<std::string> listed;
    OpenTypeAnswering([&listed](VkOpenTypeDialog* dialog) {
        dialog->GetPattern()->SetValue("Linked");
        listed = Entries(dialog->GetListBox());
        // Accepts the dialog without choosing a row, so the entry selected by default, the exact
        // match "Linked", is the one opened.
        dialog->EndModal(wxID_OK);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"Linked  -  gui", "Linked.Inner  -  gui"}));
    ASSERT_EQ(dialogs.choiceMessages.size(), 1u);
    EXPECT_NE(dialogs.choiceMessages[0].find("gui.Linked.class"), std::string::npos)
        << dialogs.choiceMessages[0];
    ASSERT_EQ(dialogs.choiceLists[0].size(), 2u);
    // Newest loader first: the second answer is the directory opened first.
    EXPECT_EQ(Utf8(root->GetCurrentLocation()), dialogs.choiceLists[0][1] + "|gui/Linked.class");
}

} // namespace
