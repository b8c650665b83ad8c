// The properties page's line scanner.
#include "gui/VkPropertiesPage.h"

#include "gui/VkSimpleTextPageFixture.h"

namespace {

// Loads short property texts into a page and compares the style given to each character, written
// as one digit: 0 for keys, separators and line ends, 1 for values, 2 for comments. For "a=b\n"
// the result is "0010", since only b is a value. A second test checks the colours behind those
// styles.
class PropertiesPageTest : public resource_testing::ResourcePageTest {};

TEST_F(PropertiesPageTest, StylesValuesAfterTheFirstEqualsSignAndHashComments) {
    struct Case {
        const char* text;
        const char* styles;
    } cases[] = {
        {"a=b\n", "0010"},
        {"a=b=c", "00111"},
        {"a:b", "000"},   // only '=' separates
        {"a b", "000"},   // nor does whitespace
        {"!x=y", "0001"}, // '!' starts no comment
        {"key=", "0000"},
        {"# c\nk=v", "2220001"},
        {"  # c\n", "002220"}, // indented comments count
        {"\n\n\t#x\r\nk=v\r", "00022000010"},
        {"a=#b", "0011"}, // a '#' inside a value is part of it
    };
    // Every case gets a new page, which is deleted at the end of the round, so no styling carries
    // over from one text to the next.
    for (const Case& c : cases) {
        VkPropertiesPage* page = Add(new VkPropertiesPage(root, "/x.jar|a.properties", frame));
        page->SetPageText(wxString::FromUTF8(c.text));
        EXPECT_EQ(Styles(page), c.styles) << c.text;
        root->DeletePage(root->GetPageIndex(page));
    }
}

TEST_F(PropertiesPageTest, ColoursKeysValuesAndComments) {
    VkPropertiesPage* page = Add(new VkPropertiesPage(root, "/x.jar|a.properties", frame));
    // Keys have no colour of their own, so they must look like default text.
    EXPECT_EQ(page->StyleGetForeground(VkPropertiesPage::kKeyStyle),
              page->StyleGetForeground(wxSTC_STYLE_DEFAULT));
    EXPECT_EQ(page->StyleGetForeground(VkPropertiesPage::kValueStyle), wxColour(42, 0, 255));
    EXPECT_EQ(page->StyleGetForeground(VkPropertiesPage::kCommentStyle + 16), wxColour(63, 127, 95));
    EXPECT_EQ(page->StyleGetBackground(VkPropertiesPage::kCommentStyle + 16), wxColour(255, 255, 0));
}

} // namespace
