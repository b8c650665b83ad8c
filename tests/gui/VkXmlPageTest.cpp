// The XML page's scanner on tags, attributes, processing instructions, CDATA and comments.
#include "gui/VkXmlPage.h"

#include "gui/VkSimpleTextPageFixture.h"
#include "support/TestSupport.h"

namespace {

// Gives short XML texts to a VkXmlPage and compares the style of each byte with a string holding
// one digit per byte. Pages are added to the notebook supplied by the base fixture, and setting
// the text is what gets them styled. The last test ties the same style numbers to colours and to
// highlighted twins 16 higher.
class XmlPageTest : public resource_testing::ResourcePageTest {};

TEST_F(XmlPageTest, StylesEachConstructOfTheMarkup) {
    // The digits read as 0 plain, 1 processing instruction, 2 tag, 3 attribute name, 4 quoted
    // value, 5 CDATA marker, 6 comment or doctype. In the third case the tag start takes 22, the
    // space 0, the name 3, the equals sign 0, the quoted value 444 and the closing bracket 2.
    struct Case {
        const char* text;
        const char* styles;
    } cases[] = {
        {"<a>x</a>", "22202222"},
        {"  <a>", "00222"},
        {"<a b=\"c\">", "220304442"},
        {"<a b='1'/>", "2203044422"},
        {"<br/>", "22222"},
        {"<?xml version=\"1.0\"?>", "111110333333304444411"},
        {"<?pi?>", "111111"},
        {"<!-- c -->x", "66666666660"},
        {"<!DOCTYPE a>b", "6666666666660"},
        {"<![CDATA[<a>]]>", "555555555000555"},
        // Unclosed comment: nothing after it is styled, not even the tag that follows.
        {"<!-- open <a>", "0000000000000"},
        // An attribute without '=' or without its closing quote ends the tag's scan.
        {"<a b>x", "220000"},
        {"<a b='x><c>", "22030000222"},
        {"<a\tb=\"1\" c=\"2\">", "220304440304442"},
    };
    for (const Case& c : cases) {
        VkXmlPage* page = Add(new VkXmlPage(root, "/x.jar|a.xml", frame));
        page->SetPageText(wxString::FromUTF8(c.text));
        EXPECT_EQ(Styles(page), c.styles) << c.text;
        // Deleting the page by its index keeps the notebook from filling up; the pointer is dead
        // from here on.
        root->DeletePage(root->GetPageIndex(page));
    }
}

TEST_F(XmlPageTest, StylesBytesOfNonAsciiTextAtTheirEditorPositions) {
    VkXmlPage* page = Add(new VkXmlPage(root, "/x.jar|a.xml", frame));
    // "é" is two bytes: the attribute's value and the closing '>' keep their places.
    page->SetPageText(wxString::FromUTF8("<\xc3\xa9 a=\"\xc3\xa9\">"));
    // Eleven digits for nine characters: the tag start takes 222 and the quoted value 4444,
    // because the accented letter counts twice in each.
    EXPECT_EQ(Styles(page), "22203044442");
}

TEST_F(XmlPageTest, GivesEveryStyleItsColourAndAYellowTwin) {
    VkXmlPage* page = Add(new VkXmlPage(root, "/x.jar|a.xml", frame));
    // The index is the style number. Entry 0 is read from the page itself, so plain text must
    // match the default style, whatever that is.
    const wxColour colours[] = {page->StyleGetForeground(wxSTC_STYLE_DEFAULT),
                                wxColour(63, 127, 127),
                                wxColour(127, 0, 85),
                                wxColour(127, 0, 127),
                                wxColour(42, 0, 255),
                                wxColour(63, 95, 191),
                                wxColour(63, 127, 95)};
    for (int style = 0; style < 7; ++style) {
        EXPECT_EQ(page->StyleGetForeground(style), colours[style]) << style;
        EXPECT_EQ(page->StyleGetForeground(style + 16), colours[style]) << style;
        EXPECT_EQ(page->StyleGetBackground(style), wxColour(255, 255, 255)) << style;
        EXPECT_EQ(page->StyleGetBackground(style + 16), wxColour(255, 255, 0)) << style;
        EXPECT_EQ(page->StyleGetSize(style), 9);
        EXPECT_EQ(page->StyleGetFont(style).GetFamily(), wxFONTFAMILY_TELETYPE) << "fixed pitch";
    }
    // Scintilla gives margin 1 a width by default, so zero shows that the page has hidden it.
    EXPECT_EQ(page->GetMarginWidth(1), 0);
    EXPECT_NE(page->GetDropTarget(), nullptr);
}

} // namespace
