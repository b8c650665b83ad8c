// Loading the text of an archive's resource entries: decoding, short entries, size bound.
#include "gui/VkJarNotebook.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkJarPage.h"
#include "gui/VkJarPageTestArchive.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkSimpleTextPage.h"
#include "loader/Loader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <cstring>
#include <fstream>

using gui_testing::DialogCapture;
using gui_testing::Pump;
using testing_support::Utf8;

namespace {

// Each test writes its own archive to the path in jar, opens it in a real frame and asks the
// archive's notebook for single entries. The archive must be written before Open is called. A
// refused entry shows as a null page from OpenEntry together with the captured error dialog.
class JarNotebookTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        jar = dir + "/texts.jar";
        frame = new VkFrame(nullptr);
        frame->Show();
        root = frame->GetRootNotebook();
        Pump();
    }
    void TearDown() override {
        // Destroy only queues a top-level window for deletion; the Pump after it lets that happen
        // before the directory is removed.
        frame->Destroy();
        Pump();
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    VkJarNotebook* Open() {
        // An empty entry after the bar names the archive itself.
        root->OpenLocation(jar + "|");
        Pump();
        VkJarPage* page = dynamic_cast<VkJarPage*>(root->GetPage(0));
        return page == nullptr ? nullptr : page->GetNotebook();
    }
    // Looks the page up by its location instead of taking the current one, so a page opened
    // earlier can't pass for an entry that was refused. Null also covers a page that holds no
    // text.
    VkTextPage* OpenEntry(VkJarNotebook* notebook, const std::string& entry) {
        notebook->OpenLocation(jar + "|" + entry);
        Pump();
        int index = notebook->FindPage(jar + "|" + entry);
        return index == wxNOT_FOUND ? nullptr : dynamic_cast<VkTextPage*>(notebook->GetPage(index));
    }

    std::string dir;
    std::string jar;
    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
};

TEST_F(JarNotebookTest, DecodesWithTheSystemEncodingAndFallsBackToOneCharacterPerByte) {
    archive_testing::WriteArchive(
        jar, {{"utf8.txt", "caf\xc3\xa9"}, {"latin1.txt", "caf\xe9 cr\xe8me"}, {"empty.txt", ""}});
    DialogCapture dialogs;
    VkJarNotebook* notebook = Open();
    ASSERT_NE(notebook, nullptr);
    VkTextPage* utf8 = OpenEntry(notebook, "utf8.txt");
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(Utf8(utf8->GetText()), "caf\xc3\xa9");
    VkTextPage* latin1 = OpenEntry(notebook, "latin1.txt");
    ASSERT_NE(latin1, nullptr);
    // The lone bytes E9 and E8 form no valid UTF-8. Read as one character each they are U+00E9 and
    // U+00E8, which come back as the pairs C3 A9 and C3 A8.
    EXPECT_EQ(Utf8(latin1->GetText()), "caf\xc3\xa9 cr\xc3\xa8me")
        << "bytes that are no UTF-8 read as Latin-1";
    VkTextPage* empty = OpenEntry(notebook, "empty.txt");
    ASSERT_NE(empty, nullptr) << "an empty entry is an empty page, not an error";
    EXPECT_EQ(empty->GetLength(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(utf8->StyleGetForeground(0), wxColour(0, 0, 0));
    // Style 16 is style 0 with the highlight bit added, the form a find match takes in plain text.
    EXPECT_EQ(utf8->StyleGetBackground(16), wxColour(255, 255, 0));
}

TEST_F(JarNotebookTest, RefusesAnEntryThatInflatesBeyondTheBound) {
    // About 17 MB of zeros deflate to a few kilobytes: a small archive, a big page.
    std::string zeros(VkJarNotebook::kMaxTextSize + 1024 * 1024, '\0');
    archive_testing::WriteArchive(jar, {{"bomb.txt", zeros}, {"fine.txt", std::string(1000, 'x')}});
    DialogCapture dialogs;
    VkJarNotebook* notebook = Open();
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(OpenEntry(notebook, "bomb.txt"), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Can not load 'bomb.txt' file.");
    EXPECT_EQ(dialogs.messages[0].caption, "Error");
    EXPECT_EQ(notebook->GetPageCount(), 0u);
    // A refusal affects just that entry; the same open archive still delivers the next one.
    EXPECT_NE(OpenEntry(notebook, "fine.txt"), nullptr);
}

TEST_F(JarNotebookTest, RefusesAnEntryShorterThanItsHeaderClaims) {
    archive_testing::WriteArchive(jar, {{"short.txt", "abcdef", true}});
    // Raise the uncompressed size of the stored entry to 100 in both headers.
    std::string bytes;
    {
        // The inner block closes the stream before the file is written again below.
        std::ifstream in(jar, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // These signatures start the entry's local header and its record in the central directory.
    // With a single entry, the first hit of each is the right one.
    size_t local = bytes.find("PK\x03\x04");
    size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(local, std::string::npos);
    ASSERT_NE(central, std::string::npos);
    // The uncompressed size is a little-endian number, 22 bytes into the local header and 24 into
    // the central record. Its old value of 6 fits the low byte, so changing that byte gives 100,
    // while six bytes of data remain.
    bytes[local + 22] = 100;
    bytes[central + 24] = 100;
    gui_testing::WriteFile(jar, bytes);

    DialogCapture dialogs;
    VkJarNotebook* notebook = Open();
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(OpenEntry(notebook, "short.txt"), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Can not load 'short.txt' file.");
}

TEST_F(JarNotebookTest, AnEntryTheArchiveDoesNotHaveOpensNothingAndSaysNothing) {
    archive_testing::WriteArchive(jar, {{"here.txt", "x"}});
    DialogCapture dialogs;
    VkJarNotebook* notebook = Open();
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(OpenEntry(notebook, "gone.txt"), nullptr);
    // Sharing the name "here" with an existing entry is not enough; the extension has to match as
    // well.
    EXPECT_EQ(OpenEntry(notebook, "here.bin"), nullptr);
    EXPECT_EQ(notebook->GetPageCount(), 0u);
    EXPECT_TRUE(dialogs.messages.empty());
}

/// A loader whose one entry is a stream of zeros without end or stated length.
class EndlessLoader : public Loader {
public:
    // Fills every request completely and never reports an end, so a reader stops only by its own
    // limit. It doesn't override the length query, so that answers "unknown".
    class Zeros : public wxInputStream {
    public:
        // Counts into the loader's field, so the number can still be read once the stream is gone.
        // The loader has to outlive its streams.
        explicit Zeros(size_t& produced) : produced(produced) {}

    protected:
        size_t OnSysRead(void* buffer, size_t size) override {
            std::memset(buffer, 0, size);
            produced += size;
            return size;
        }

    private:
        size_t& produced;
    };

    wxString GetLocation() const override { return "endless"; }
    wxInputStream* Load(const wxString&) override { return new Zeros(produced); }
    bool CanLoad(const wxString&) override { return true; }
    int GetType() const override { return kMemory; }
    void CollectClassNames(wxArrayString&) override {}

    size_t produced = 0;
};

TEST_F(JarNotebookTest, StopsReadingAStreamWithoutLengthAtTheBound) {
    DialogCapture dialogs;
    EndlessLoader loader;
    // Made as a bare child window and never added to the notebook as a page, so the test destroys
    // it itself.
    VkSimpleTextPage* page = new VkSimpleTextPage(root, "endless|endless.txt", frame);
    EXPECT_FALSE(VkJarNotebook::LoadPageText(*page, loader, "endless.txt", frame));
    page->Destroy();
    EXPECT_GT(loader.produced, VkJarNotebook::kMaxTextSize) << "it read up to the bound";
    // Together with the check above this allows exactly kMaxTextSize + 1 bytes. That one extra
    // byte is what tells a text that is too long from one that just fits.
    EXPECT_LE(loader.produced, VkJarNotebook::kMaxTextSize + 1) << "and not a byte further";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Can not load 'endless.txt' file.");
}

} // namespace
