// The manifest page's scanner of class names and the links it makes.
#include "gui/VkManifestPage.h"

#include "gui/VkSimpleTextPageFixture.h"
#include "support/TestSupport.h"

using testing_support::Utf8;

namespace {

// Fills manifest pages with literal text and checks which class names the scanner turns into
// links. SetPageText does the scanning, leaving each name in the candidate style with an entry in
// the pending list. RefreshLinks then switches a name to the link style once some loader has its
// class, so the second test calls it before and after such a loader exists.
class ManifestPageTest : public resource_testing::ResourcePageTest {
protected:
    VkManifestPage* Page(const char* text) {
        VkManifestPage* page = Add(
            new VkManifestPage(root, "/x.jar|META-INF/MANIFEST.MF", frame, &frame->GetLoaderManager(), root));
        page->SetPageText(wxString::FromUTF8(text));
        return page;
    }
};

// The expected styles hold one digit for each byte, with 1 for the link. Starts follow from the
// key: "Main-Class: " takes 12 bytes and "Name: " takes 6, and a preceding line "X: 1" adds 5 to
// make 17. Key case and the space after the colon both matter.
TEST_F(ManifestPageTest, LinksMainClassAndClassSectionNames) {
    struct Case {
        const char* text;
        const char* styles;
        const char* target; ///< Null: no link
        uint32_t start;
    } cases[] = {
        {"Main-Class: com.x.Main", "0000000000001111111111", "com/x/Main.class", 12},
        {"Main-Class: a.B$C\r\n", "0000000000001111100", "a/B$C.class", 12},
        {"Main-Class:com.x.Main", "000000000000000000000", nullptr, 0},
        {"Main-Class: a.b c", "00000000000000000", nullptr, 0}, // a space abandons the line
        {"main-class: a.B", "000000000000000", nullptr, 0},
        {"Name: com/x/Y.class", "0000001111111111111", "com/x/Y.class", 6},
        {"Name: com/x/", "000000000000", nullptr, 0}, // a package section
        {"Name: a/b.txt", "0000000000000", nullptr, 0},
        {"X: 1\nMain-Class: M", "000000000000000001", "M.class", 17},
    };
    for (const Case& c : cases) {
        VkManifestPage* page = Page(c.text);
        EXPECT_EQ(Styles(page), c.styles) << c.text;
        PtrList<VkLinkInfo>& links = page->GetPendingLinks();
        if (c.target == nullptr) {
            EXPECT_EQ(links.GetCount(), 0u) << c.text;
        } else if (links.GetCount() == 1) {
            EXPECT_EQ(Utf8(links.Get(0)->target), c.target) << c.text;
            EXPECT_EQ(links.Get(0)->start, c.start) << c.text;
            // The length is read off the style string: for the first case the last '1' is at 21,
            // so 21 + 1 - 12 = 10, the length of "com.x.Main".
            EXPECT_EQ(links.Get(0)->length, std::string(c.styles).find_last_of('1') + 1 - c.start) << c.text;
            EXPECT_EQ(links.Get(0)->lineNumber, 0) << c.text;
        } else {
            ADD_FAILURE() << c.text << ": " << links.GetCount() << " links";
        }
        // Removes the page so that each case starts from a fresh one.
        root->DeletePage(root->GetPageIndex(page));
    }
}

TEST_F(ManifestPageTest, LinksStayPlainUntilALoaderCanSupplyThem) {
    VkManifestPage* page = Page("Main-Class: gui.Linked\n");
    page->RefreshLinks();
    EXPECT_EQ(page->GetStyleAt(12), VkManifestPage::kCandidateStyle) << "no loader has the class yet";
    EXPECT_EQ(page->GetPendingLinks().GetCount(), 1u);
    // A directory of compiled fixtures supplies it once it has a loader.
    ASSERT_NE(frame->GetLoaderManager().GetLoader(std::string(VORLEK_FIXTURE_DIR) + "/g/"), nullptr);
    page->RefreshLinks();
    EXPECT_EQ(page->GetStyleAt(12), VkManifestPage::kLinkStyle);
    EXPECT_TRUE(page->StyleGetUnderline(VkManifestPage::kLinkStyle));
    EXPECT_TRUE(page->StyleGetHotSpot(VkManifestPage::kLinkStyle));
    EXPECT_FALSE(page->StyleGetUnderline(VkManifestPage::kCandidateStyle));
    EXPECT_NE(page->GetActiveLink(12), nullptr);
    EXPECT_EQ(page->StyleGetForeground(VkManifestPage::kTextStyle), wxColour(85, 85, 85));
}

} // namespace
