// The about box: its fixed content and the new-version notice.
#include "app/VkAboutDialog.h"

#include "app/VkFrame.h"
#include "app/VkUpdateThread.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <functional>

namespace {

/// Every static text of a window tree, in creation order.
void CollectTexts(wxWindow* window, wxArrayString* texts) {
    // Walks depth first and adds a label before descending, so texts nested in panels are found
    // too. `texts` is appended to and not cleared.
    for (wxWindow* child : window->GetChildren()) {
        if (wxStaticText* text = dynamic_cast<wxStaticText*>(child)) {
            texts->Add(text->GetLabel());
        }
        CollectTexts(child, texts);
    }
}

// Link fonts are checked as an offset from this size, so the expectations do not depend on the
// default font of the desktop that runs them.
int GuiFontSize() {
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
}

} // namespace

TEST(VkAboutDialog, ShowsTheNameAndTheVersions) {
    // With no file names and a style of 0 the config is not tied to a file, so the dialog sees
    // just the keys written here.
    wxFileConfig config("", "", "", "", 0);
    config.Write("Update/Site", "http://mirror.test");
    VkAboutDialog about(nullptr, &config);
    EXPECT_EQ(about.GetTitle(), "About Tessaly");
    EXPECT_EQ(about.GetName(), "dialog");
    // The mask must come out as 0, which means that none of the three styles is set; a single one
    // of them would fail the check.
    EXPECT_EQ(about.GetWindowStyleFlag() & (wxCLOSE_BOX | wxRESIZE_BORDER | wxSYSTEM_MENU), 0);
    EXPECT_NE(about.GetWindowStyleFlag() & wxCAPTION, 0);

    wxGenericHyperlinkCtrl* site = about.GetSiteLink();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetLabel(), "Tessaly");
    EXPECT_EQ(site->GetURL(), "http://mirror.test");
    EXPECT_EQ(site->GetNormalColour(), wxColour(0, 0, 204));
    EXPECT_EQ(site->GetFont().GetPointSize(), GuiFontSize() + 2);
    EXPECT_TRUE(site->GetParent()->HasFlag(wxSIMPLE_BORDER));

    wxArrayString texts;
    CollectTexts(&about, &texts);
    // Index compares whole labels, so the leading blanks and the tab are part of the expected
    // text.
    EXPECT_NE(texts.Index("  GUI\tversion 0.2.6"), wxNOT_FOUND);
    EXPECT_NE(texts.Index("  Core\tversion 0.4.5"), wxNOT_FOUND);
    // No Update/CurrentVersion was written, so the notice must be absent.
    EXPECT_EQ(texts.Index("A new version is available at :"), wxNOT_FOUND);
    EXPECT_NE(about.FindWindow(wxID_OK), nullptr);
}

TEST(VkAboutDialog, OffersTheDownloadsPageOnlyForANewerVersion) {
    struct Case {
        const char* announced; ///< nullptr: no key
        bool notice;
    };
    // The announced version has to be greater than the GUI version 0.2.6: an equal one gives no
    // notice, 0.3.0 does, and an empty value counts like a missing key.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0.2.6", false}, {"0.3.0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced != nullptr ? c.announced : "(absent)");
        wxFileConfig config("", "", "", "", 0);
        config.Write("Update/Site", "http://mirror.test/");
        // Skipping the write keeps the missing key a separate case from the empty value.
        if (c.announced != nullptr) {
            config.Write("Update/CurrentVersion", c.announced);
        }
        VkAboutDialog about(nullptr, &config);
        wxArrayString texts;
        CollectTexts(&about, &texts);
        EXPECT_EQ(texts.Index("A new version is available at :") != wxNOT_FOUND, c.notice);
        // These assertions end the test on a mismatch, so the pointers used below are not null
        // once a notice is expected.
        ASSERT_EQ(about.GetDownloadsLink() != nullptr, c.notice);
        ASSERT_EQ(about.GetNewVersionPanel() != nullptr, c.notice);
        if (!c.notice) {
            continue;
        }
        wxGenericHyperlinkCtrl* link = about.GetDownloadsLink();
        EXPECT_EQ(link->GetLabel(), "http://mirror.test");
        EXPECT_EQ(link->GetURL(), "http://mirror.test/vorlek/downloads");
        EXPECT_EQ(link->GetNormalColour(), wxColour(0, 0, 204));
        EXPECT_EQ(link->GetFont().GetPointSize(), GuiFontSize() + 1);
        // The notice is two nested windows: the link's parent has the lighter background, and the
        // panel around it has the darker one.
        wxWindow* inner = link->GetParent();
        EXPECT_EQ(inner->GetBackgroundColour(), wxColour(179, 255, 191));
        EXPECT_EQ(inner->GetParent(), about.GetNewVersionPanel());
        EXPECT_EQ(about.GetNewVersionPanel()->GetBackgroundColour(), wxColour(123, 215, 138));
        // The notice sits between the name panel and the button.
        EXPECT_GT(about.GetNewVersionPanel()->GetPosition().y,
                  about.GetSiteLink()->GetParent()->GetPosition().y);
        EXPECT_LT(about.GetNewVersionPanel()->GetPosition().y, about.FindWindow(wxID_OK)->GetPosition().y);
    }
}

TEST(VkAboutDialog, TheAboutCommandShowsItModallyOverTheFrame) {
    wxFileConfig config("", "", "", "", 0);
    config.Write("Update/LastCheck", wxGetLocalTime());
    VkFrame* frame = new VkFrame(&config);
    frame->Show();
    gui_testing::Pump();
    bool seen = false;
    wxTimer closer;
    // The command below blocks in the dialog's modal loop, so the dialog has to be inspected and
    // closed from a timer event that this loop delivers.
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            VkAboutDialog* about = dynamic_cast<VkAboutDialog*>(window);
            if (about != nullptr && about->IsModal()) {
                // `seen` stays false unless a modal about box was found whose parent is this
                // frame.
                seen = about->GetParent() == frame;
                about->EndModal(wxID_OK);
                return;
            }
        }
        // Reached only when no modal about box is open yet. The timer fires once per start, so it
        // is armed again to look 20 ms later; the return above ends the polling.
        closer.StartOnce(20);
    });
    closer.StartOnce(50);
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    // Returns only after the handler has ended the modal dialog, so `seen` is settled when it is
    // checked.
    frame->GetEventHandler()->ProcessEvent(about);
    EXPECT_TRUE(seen);
    // Destroy only queues a top-level window for deletion; the pump that follows lets it go while
    // `config`, which the frame was given, still exists.
    frame->Destroy();
    gui_testing::Pump();
}

// Not a check: holds the about box with a newer version on the display for
// tools/about-screenshot.sh, which sets the variable and photographs the screen.
TEST(AboutScreenshot, Show) {
    wxString seconds;
    long hold = 0;
    // A variable that is unset or not a whole number skips the test, so ordinary runs do not wait
    // here.
    if (!wxGetEnv("VORLEK_SCREENSHOT_SECONDS", &seconds) || !seconds.ToLong(&hold)) {
        GTEST_SKIP() << "only run by the screenshot script";
    }
    wxFileConfig config("", "", "", "", 0);
    config.Write("Update/CurrentVersion", "0.3.0");
    config.Write("Update/Site", VkUpdateThread::kBuiltInSite);
    VkAboutDialog about(nullptr, &config);
    // Shown without a modal loop, so the loop below keeps control and can end by the clock.
    about.Show();
    // The variable counts seconds and the clock milliseconds: a value of 5 holds the window for
    // 5000 ms.
    const wxLongLong end = wxGetLocalTimeMillis() + hold * 1000;
    while (wxGetLocalTimeMillis() < end) {
        gui_testing::Pump();
        // The short sleep keeps the wait from using a full processor core while the window is
        // still served about every 20 ms.
        wxMilliSleep(20);
    }
}
