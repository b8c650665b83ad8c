// Text pages show the whole of a text that holds NUL bytes, each NUL as a visible mark.
#include "gui/VkTextPage.h"

#include "gui/VkJarNotebook.h"
#include "gui/VkJarPage.h"
#include "gui/VkLogPage.h"
#include "gui/VkSimpleTextPageFixture.h"
#include "gui/VkTree.h"
#include "gui/VkJarPageTestArchive.h"
#include "support/TestSupport.h"

#include <wx/filename.h>

using gui_testing::DialogCapture;
using gui_testing::Pump;

namespace {

// Adds a temporary directory to the frame of the base fixture, for the files that the tests write
// and open.
class NulTextTest : public resource_testing::ResourcePageTest {
protected:
    void SetUp() override {
        ResourcePageTest::SetUp();
        dir = testing_support::MakeTempDir();
    }
    void TearDown() override {
        // The frame goes first, so the files are no longer on show when their directory is
        // removed.
        ResourcePageTest::TearDown();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }
    std::string dir;
};

// Built from a count, because a "\0" literal converted to a string would end at its first byte and
// be empty.
const std::string kNul(1, '\0');
const wxString kMark(VkTextPage::kNulMark);

TEST_F(NulTextTest, ALogShowsTheTextAfterANulAndLinksItsFrames) {
    DialogCapture dialogs;
    const std::string path = dir + "/nul.log";
    gui_testing::WriteFile(path,
                           "head" + kNul + kNul + "tail\n\tat logs.Thrower.fail(Thrower.java:9)\n" + kNul);
    ASSERT_EQ(frame->OpenFile(path), 0);
    VkLogPage* log = dynamic_cast<VkLogPage*>(root->GetCurrentInnermostPage());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetText(),
              "head" + kMark + kMark + "tail\n\tat logs.Thrower.fail(Thrower.java:9)\n" + kMark);
    ASSERT_EQ(log->GetPendingLinks().GetCount(), 1u) << "the frame after the NULs is scanned";
    // The link covers the class name in the shown text, whose marks take three bytes each.
    const int start = log->PositionFromLine(1) + 4;
    // Positions count bytes. The first line takes 4 + 2 * 3 + 4 + 1 = 15, and the tab and "at "
    // add 4, so the link starts at 19. In the file, with one byte for each NUL, the same name is
    // at 15.
    EXPECT_EQ(static_cast<int>(log->GetPendingLinks().Get(0)->start), start);
    // "logs.Thrower." is 13 characters long, the final dot included.
    EXPECT_EQ(log->GetTextRange(start, start + 13), "logs.Thrower.");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(NulTextTest, EveryKindOfTextPageInAnArchiveShowsTheMarkAndWhatFollows) {
    DialogCapture dialogs;
    const std::string jar = dir + "/nul.jar";
    // The names differ in extension and place, so that different kinds of page are chosen for the
    // same content.
    const char* const entries[] = {"notes.txt", "layout.xml", "app.properties", "META-INF/MANIFEST.MF",
                                   "trace.log"};
    std::vector<archive_testing::Entry> archive;
    for (const char* name : entries) {
        archive.push_back({name, "key=one" + kNul + "two\nlast=line\n"});
    }
    archive_testing::WriteArchive(jar, archive);
    ASSERT_EQ(frame->OpenFile(jar), 0);
    Pump();
    VkJarPage* page = dynamic_cast<VkJarPage*>(root->GetPage(0));
    ASSERT_NE(page, nullptr);
    for (const char* name : entries) {
        SCOPED_TRACE(name);
        // Selecting an entry in the tree also opens it, which makes its page the current one in
        // the archive's own notebook.
        page->GetTree()->SelectEntry(name);
        Pump();
        // A page of another type gives null and ends the test here, with the entry's name in the
        // trace.
        VkTextPage* text = dynamic_cast<VkTextPage*>(page->GetNotebook()->GetCurrentPage());
        ASSERT_NE(text, nullptr);
        // The text after the mark shows that the page did not stop at the NUL.
        EXPECT_EQ(text->GetText(), "key=one" + kMark + "two\nlast=line\n");
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
