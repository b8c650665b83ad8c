// The pages' palettes: the dark one under a dark desktop theme or when the configuration asks
// for it, and tree pictures that stay legible on both.
#include "gui/VkTheme.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTree.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cmath>

using gui_testing::Pump;

namespace {

// Judges the viewer's palettes by measured luminance and contrast, and by exact values where the
// light palette has fixed colours. Palette tests either switch the mode directly through ThemeMode
// or let OpenUnder start a VkFrame on a configuration and read the styles back from the page it
// opens. The mode is shared by the whole process, so each change to it is wrapped in a guard that
// puts the old one back. The dark desktop case runs this same executable again with another
// environment and takes its exit status as the result. The last test counts pixels in a drawn tree
// picture.
double Luminance(const wxColour& c) {
    // Undoes the sRGB gamma of one channel, with the linear piece near black. 0 gives 0, 255 gives
    // 1 and 128 gives about 0.216, so white adds up to a luminance of 1.
    auto channel = [](unsigned char v) {
        double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.Red()) + 0.7152 * channel(c.Green()) + 0.0722 * channel(c.Blue());
}

/// The contrast ratio of the web's accessibility guidelines (1 to 21).
double Contrast(const wxColour& a, const wxColour& b) {
    // Sorting the two luminances makes the argument order irrelevant. Black on white gives 1.05 /
    // 0.05 = 21, and equal colours give 1.
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Scope guard for the process-wide mode. Guards may be nested: they unwind in reverse order, each
// restoring what it found.
class ThemeMode {
public:
    // The old mode is read in the initialiser list, before the body overwrites it.
    explicit ThemeMode(VkTheme::Mode mode) : saved(VkTheme::GetMode()) { VkTheme::SetMode(mode); }
    ~ThemeMode() { VkTheme::SetMode(saved); }

private:
    VkTheme::Mode saved;
};

/// Opens the fixture class in a frame whose configuration names a theme; the page's colours.
struct PageColours {
    // These stay default-constructed when the page that opens is not a Java source page.
    wxColour background, text, keyword, found, margin;
};
PageColours OpenUnder(const wxString& theme) {
    std::string dir = testing_support::MakeTempDir();
    PageColours colours;
    {
        // The inner block makes the configuration outlive the frame that holds a pointer to it,
        // and ends it before the directory is removed, since wxFileConfig flushes to its file on
        // destruction.
        wxFileConfig config(wxEmptyString, wxEmptyString, wxString::FromUTF8(dir + "/vorlek.cfg"), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
        config.Write("View/Theme", theme);
        // Sets the mode it has just read, so it changes nothing now; its destructor undoes
        // whatever mode the frame leaves behind.
        ThemeMode restore(VkTheme::GetMode());
        VkFrame* frame = new VkFrame(&config);
        frame->Show();
        EXPECT_EQ(frame->OpenFile(testing_support::FixturePath("g", "gui/Linked.class")), 0);
        Pump();
        VkJavaSourcePage* page = dynamic_cast<VkJavaSourcePage*>(frame->GetRootNotebook()->GetCurrentPage());
        EXPECT_NE(page, nullptr);
        // The expectation above does not stop the function, so the null test is needed, and the
        // frame is still destroyed below. Style 0 is plain text, 1 a keyword, and 16 the
        // highlighted twin of style 0.
        if (page != nullptr)
            colours = {page->StyleGetBackground(0), page->StyleGetForeground(0), page->StyleGetForeground(1),
                       page->StyleGetBackground(16), page->StyleGetBackground(wxSTC_STYLE_LINENUMBER)};
        // Destroying a top-level window is deferred to the event loop; the pump lets it finish
        // while the configuration still exists.
        frame->Destroy();
        Pump();
    }
    wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
    return colours;
}

TEST(VkTheme, TheDarkPaletteKeepsEveryRoleReadable) {
    ThemeMode dark(VkTheme::kDark);
    wxColour background = VkTheme::Background();
    EXPECT_LT(Luminance(background), 0.05);
    // The foregrounds of the Java page, the resource pages and the log page.
    const unsigned char foregrounds[][3] = {
        {0, 0, 0},      {127, 0, 85},    {0, 0, 192},   {42, 0, 255},    {100, 100, 100}, {63, 127, 95},
        {127, 159, 191}, {255, 0, 0},    {136, 136, 136}, {85, 85, 85},  {63, 127, 127},  {127, 0, 127},
        {63, 95, 191},  {10, 60, 20} /* a colour without a pair */,
    };
    // The bound on the page is the stricter one. With a background luminance of 0.01, a ratio of
    // 4.0 asks for a mapped luminance of at least 4 * 0.06 - 0.05 = 0.19.
    for (const auto& rgb : foregrounds) {
        wxColour light(rgb[0], rgb[1], rgb[2]);
        wxColour mapped = VkTheme::Colour(light);
        EXPECT_GE(Contrast(mapped, background), 4.0) << light.GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_GE(Contrast(mapped, VkTheme::FoundBackground()), 2.5) << light.GetAsString(wxC2S_HTML_SYNTAX);
    }
    // Keywords and literals stay apart from plain text.
    EXPECT_NE(VkTheme::Colour(127, 0, 85), VkTheme::Text());
    EXPECT_NE(VkTheme::Colour(42, 0, 255), VkTheme::Text());

    // Nested in the dark guard: it saves dark, goes first at the end of the test, and the outer
    // guard then restores the mode from before.
    ThemeMode light(VkTheme::kLight);
    EXPECT_EQ(VkTheme::Colour(127, 0, 85), wxColour(127, 0, 85)) << "the light palette keeps its original colours";
    EXPECT_EQ(VkTheme::Background(), *wxWHITE);
}

TEST(VkTheme, TheConfigurationForcesLightOrDark) {
    PageColours dark = OpenUnder("dark");
    EXPECT_LT(Luminance(dark.background), 0.05);
    EXPECT_GT(Luminance(dark.text), 0.5);
    EXPECT_EQ(dark.margin, dark.background) << "the line-number margin goes dark too";
    EXPECT_GE(Contrast(dark.keyword, dark.background), 4.0);
    EXPECT_NE(dark.found, dark.background);
    // Opened after the dark frame in the same process, so nothing dark may linger in the mode.
    PageColours light = OpenUnder("light");
    EXPECT_EQ(light.background, *wxWHITE);
    EXPECT_EQ(light.keyword, wxColour(127, 0, 85));
    EXPECT_EQ(light.found, wxColour(255, 255, 0));
}

// Not a check of its own: run in a separate process under a dark GTK theme by the test below.
TEST(ThemeChild, FollowsADarkDesktop) {
    // Passing a null pointer asks only whether the variable exists, whatever its value.
    if (!wxGetEnv("VORLEK_TEST_THEME_CHILD", nullptr))
        GTEST_SKIP() << "only run as the child of the dark desktop test";
    EXPECT_TRUE(VkTheme::IsDark());
    PageColours colours = OpenUnder(wxString());
    EXPECT_LT(Luminance(colours.background), 0.05);
    EXPECT_GT(Luminance(colours.text), 0.5);
}

TEST(VkTheme, FollowsADarkGtkTheme) {
    EXPECT_FALSE(VkTheme::IsDark()) << "this suite runs under the light default theme";
    wxString self = wxStandardPaths::Get().GetExecutablePath();
    wxExecuteEnv env;
    // A filled environment map replaces the child's environment instead of adding to it. Without
    // this copy the child would lose the display and the paths it needs.
    wxGetEnvMap(&env.env);
    env.env["GTK_THEME"] = "Adwaita:dark";
    env.env["VORLEK_TEST_THEME_CHILD"] = "1";
    wxArrayString output, errors;
    wxString command = "'" + self + "' --gtest_filter=ThemeChild.FollowsADarkDesktop --gtest_brief=1";
    // The synchronous call waits and returns the child's exit code. A skipped test also exits with
    // 0, so the variable set above is what gives a 0 its meaning.
    long status = wxExecute(command, output, errors, wxEXEC_SYNC | wxEXEC_NODISABLE, &env);
    wxString log;
    for (const wxString& line : output)
        log += line + "\n";
    EXPECT_EQ(status, 0) << log;
}

TEST(VkTreePictures, LettersKeepTheirPixelsAndTwiceTheDensityIsDrawnAnew) {
    for (int scale : {1, 2}) {
        wxBitmap picture = VkTree::DrawPicture(VkTree::kClassImage, scale);
        ASSERT_EQ(picture.GetSize(), wxSize(16 * scale, 16 * scale));
        wxImage image = picture.ConvertToImage();
        int opaqueWhite = 0;
        // Scans the part of the 16-unit sheet that holds the letter, 10 by 9 units: 90 pixels at
        // scale 1 and 360 at scale 2. The threshold grows with the area too, from 3 to 12.
        for (int y = 6 * scale; y < 15 * scale; ++y)
            for (int x = 3 * scale; x < 13 * scale; ++x)
                if (!image.IsTransparent(x, y) && image.GetRed(x, y) > 230 && image.GetGreen(x, y) > 230 &&
                    image.GetBlue(x, y) > 230)
                    ++opaqueWhite;
        EXPECT_GT(opaqueWhite, 3 * scale * scale) << "the letter is drawn, not a hole, at scale " << scale;
        EXPECT_TRUE(image.IsTransparent(0, 0)) << "outside the sheet the tree shows through";
    }
}

} // namespace
