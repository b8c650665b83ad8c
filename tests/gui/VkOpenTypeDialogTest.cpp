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

std::vector<std::string> Entries(wxListBox* list) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < list->GetCount(); ++i)
        entries.push_back(Utf8(list->GetString(i)));
    return entries;
}

TEST(OpenTypeEntryTest, SimpleNameThenPackage) {
    EXPECT_EQ(VkOpenTypeDialog::EntryText("gui/Linked.class"), "Linked.class  -  gui");
    EXPECT_EQ(VkOpenTypeDialog::EntryText("a/b/C$D.class"), "C$D.class  -  a/b");
    EXPECT_EQ(VkOpenTypeDialog::EntryText("Unnamed.class"), "Unnamed.class");
}

class OpenTypeDialogTest : public resource_testing::ResourcePageTest {
protected:
    /// Runs answer inside the modal loop of the dialog that the frame's command shows.
    void OpenTypeAnswering(std::function<void(VkOpenTypeDialog*)> answer) {
        bool answered = false;
        wxTheApp->CallAfter([&]() {
            VkOpenTypeDialog* dialog =
                dynamic_cast<VkOpenTypeDialog*>(wxWindow::FindWindowById(VkOpenTypeDialog::kId));
            if (dialog == nullptr)
                return;
            answered = true;
            answer(dialog);
        });
        frame->OpenType();
        Pump();
        EXPECT_TRUE(answered) << "the dialog was not shown";
    }
};

TEST_F(OpenTypeDialogTest, ListsTheMatchingClassesInOrderAndSelectsTheFirst) {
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
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"TimeZone.class  -  a", "TZ.class", "TaskZone.class  -  c/d"}));
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(dialog.GetSelectedClassName(), "a/TimeZone.class");

    // The Down arrow moves on to the list and to the next entry, not past the last.
    dialog.Show();
    Pump();
    for (int expected : {1, 2, 2}) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_DOWN;
        down.SetEventObject(dialog.GetPattern());
        dialog.GetPattern()->GetEventHandler()->ProcessEvent(down);
        EXPECT_EQ(list->GetSelection(), expected);
    }
    EXPECT_EQ(dialog.GetSelectedClassName(), "c/d/TaskZone.class");

    dialog.GetPattern()->SetValue("*");
    EXPECT_EQ(list->GetCount(), 5u);
    dialog.GetPattern()->SetValue("Q");
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(dialog.GetSelectedClassName(), "");
    dialog.GetPattern()->SetValue("");
    EXPECT_EQ(list->GetCount(), 0u);
    dialog.Hide();
}

TEST_F(OpenTypeDialogTest, DoubleClickOpensTheClassAndCancelOpensNothing) {
    DialogCapture dialogs;
    ASSERT_EQ(frame->OpenFile(FixturePath("r8", "gui/Linked.class")), 0);
    ASSERT_EQ(root->GetPageCount(), 1u);
    OpenTypeAnswering([](VkOpenTypeDialog* dialog) {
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
        doubleClick.SetInt(0);
        dialog->GetListBox()->GetEventHandler()->ProcessEvent(doubleClick);
    });
    EXPECT_EQ(listed, std::vector<std::string>{"Other.class  -  gui"});
    ASSERT_EQ(root->GetPageCount(), 2u);
    EXPECT_EQ(root->GetPageText(1), "Other.class");
    EXPECT_NE(dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostPage()), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OpenTypeDialogTest, AClassOfTwoLoadersIsListedOnceAndOpeningAsksWhere) {
    DialogCapture dialogs;
    dialogs.choiceAnswer = 1;
    ASSERT_EQ(frame->OpenFile(FixturePath("g", "gui/Linked.class")), 0);
    ASSERT_EQ(frame->OpenFile(FixturePath("r8", "gui/Other.class")), 0);
    std::vector<std::string> listed;
    OpenTypeAnswering([&listed](VkOpenTypeDialog* dialog) {
        dialog->GetPattern()->SetValue("Linked");
        listed = Entries(dialog->GetListBox());
        dialog->EndModal(wxID_OK);
    });
    EXPECT_EQ(listed, std::vector<std::string>{"Linked.class  -  gui"});
    ASSERT_EQ(dialogs.choiceMessages.size(), 1u);
    EXPECT_NE(dialogs.choiceMessages[0].find("gui.Linked.class"), std::string::npos)
        << dialogs.choiceMessages[0];
    ASSERT_EQ(dialogs.choiceLists[0].size(), 2u);
    // Newest loader first: the second answer is the directory opened first.
    EXPECT_EQ(Utf8(root->GetCurrentLocation()), dialogs.choiceLists[0][1] + "|gui/Linked.class");
}

} // namespace
