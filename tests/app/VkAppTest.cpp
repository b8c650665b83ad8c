// Start-up: command line, input check, configuration file.
#include "app/VkApp.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkRootNotebook.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/msgout.h>
#include <wx/stc/stc.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using gui_testing::DialogCapture;
using gui_testing::Pump;

namespace {

// Stands in for the toolkit's message output, so the usage text and command line errors can be
// read by a test. The text accumulates until a test clears it.
class CapturedOutput : public wxMessageOutput {
public:
    void Output(const wxString& text) override { captured += text; }
    wxString captured;
};

// A file that cannot be opened gives an empty string, so a search in the result fails instead of
// this function.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        output = new CapturedOutput;
        previousOutput = wxMessageOutput::Set(output);
        // Tests compare with this count and not with zero, because other windows may already exist
        // in the process.
        windowsBefore = wxTopLevelWindows.GetCount();
    }
    void TearDown() override {
        app().Shutdown();
        // The pointer alone does not decide: the frame is destroyed only if there are also more
        // windows than before the test.
        if (app().GetFrame() != nullptr && wxTopLevelWindows.GetCount() > windowsBefore)
            app().GetFrame()->Destroy();
        // Destroying a frame only schedules its deletion, so events must run for it to really go.
        Pump();
        // Set returns the output it replaces, here the CapturedOutput from SetUp, which is deleted
        // once the earlier one is back in place.
        delete wxMessageOutput::Set(previousOutput);
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    static VkApp& app() { return *static_cast<VkApp*>(wxTheApp); }

    /// Runs start-up with the executable placed in the temporary folder.
    bool Start(std::vector<wxString> arguments) {
        // The configuration path derives from the program path, so this keeps vorlek.cfg inside
        // the test's folder.
        arguments.insert(arguments.begin(), wxString(dir + "/vorlek"));
        std::vector<wxChar*> argv;
        storage.clear();
        for (const wxString& argument : arguments)
            storage.push_back(std::wstring(argument.wc_str()));
        // Pointers are taken only after storage is full, since a growing vector moves its strings
        // and would invalidate them. Storage is a member so that they also stay valid after this
        // function returns.
        for (std::wstring& argument : storage)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        // The count includes the program name but not the closing null: Start({}) passes 1.
        return app().Startup(static_cast<int>(arguments.size()), argv.data());
    }

    std::string dir;
    std::vector<std::wstring> storage;
    CapturedOutput* output = nullptr;
    wxMessageOutput* previousOutput = nullptr;
    size_t windowsBefore = 0;
};

TEST(VkAppConfigPath, ReplacesTheExecutablesExtensionBesideIt) {
    struct Case {
        const char* executable;
        const char* cwd;
        const char* path;
    } cases[] = {
        {"/opt/vorlek/vorlek", "/home/u", "/opt/vorlek/vorlek.cfg"},
        {"/opt/vorlek/vorlek.bin", "/home/u", "/opt/vorlek/vorlek.cfg"},
        {"/opt/vorlek-2.1/vorlek", "/home/u", "/opt/vorlek-2.1/vorlek.cfg"}, // a dot of a folder stays
        {"bin/vorlek", "/home/u", "/home/u/bin/vorlek.cfg"},
        {"./vorlek", "/home/u/", "/home/u/./vorlek.cfg"},
    };
    // In the vorlek-2.1 case the last dot belongs to the folder; cutting there would give
    // /opt/vorlek-2.cfg. The last case shows that a trailing slash of the current directory is not
    // doubled and that "./" is kept as it is.
    for (const Case& c : cases)
        EXPECT_EQ(VkApp::ConfigPathBeside(c.executable, c.cwd), c.path) << c.executable;
}

TEST(VkAppConfigPath, FallsBackToTheUsersConfigurationFolder) {
    std::string home = testing_support::MakeTempDir();
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    EXPECT_EQ(VkApp::GetConfigPath("/nonexistent-folder/vorlek"), wxString(home + "/vorlek/vorlek.cfg"));
    std::string beside = home + "/vorlek-bin";
    EXPECT_EQ(VkApp::GetConfigPath(beside), wxString(beside + ".cfg")) << "a writable folder is used";
    // An unset variable is removed again and not left empty, so later tests see the same
    // environment.
    if (previous != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    wxFileName::Rmdir(home, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(AppTest, StartsWithoutAnArgumentAndWritesTheConfiguration) {
    ASSERT_TRUE(Start({}));
    ASSERT_NE(app().GetFrame(), nullptr);
    EXPECT_TRUE(app().GetFrame()->IsShown());
    EXPECT_NE(app().GetFrame()->GetDropTarget(), nullptr);
    EXPECT_EQ(app().GetFrame()->GetConfig(), app().GetConfig());
    EXPECT_FALSE(wxFileExists(dir + "/vorlek.cfg")) << "written at exit";
    // TearDown calls Shutdown once more, so a repeated call has to be harmless.
    app().Shutdown();
    std::string text = ReadText(dir + "/vorlek.cfg");
    EXPECT_NE(text.find("[Manifest]\nVersion=1"), std::string::npos) << text;
}

TEST_F(AppTest, OpensTheInputFileGivenOnTheCommandLine) {
    // A relative argument is made absolute against the current directory.
    wxString cwd = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(std::string(VORLEK_FIXTURE_DIR) + "/g/gui"));
    bool started = Start({"../gui/./Linked.class"});
    // The working directory belongs to the whole process, so it is restored before the assertion,
    // which could leave the test early.
    wxSetWorkingDirectory(cwd);
    ASSERT_TRUE(started);
    VkRootNotebook* root = app().GetFrame()->GetRootNotebook();
    ASSERT_EQ(root->GetPageCount(), 1u);
    // The bar separates the class path root from the class file's path within it; the "../gui/./"
    // of the argument is resolved away.
    EXPECT_EQ(root->GetPageLocation(0), std::string(VORLEK_FIXTURE_DIR) + "/g/|gui/Linked.class");
    EXPECT_NE(static_cast<wxStyledTextCtrl*>(root->GetPage(0))->GetText().Find("class Linked"), wxNOT_FOUND);
}

TEST_F(AppTest, KeepsAnExistingManifestVersion) {
    gui_testing::WriteFile(dir + "/vorlek.cfg", "[Manifest]\nVersion=3\n[Update]\nLastCheck=17\n");
    ASSERT_TRUE(Start({}));
    // Version 1 is written when the file has none, as an earlier test shows; a 3 already there
    // must not be reset.
    EXPECT_EQ(app().GetConfig()->ReadLong("Manifest/Version", 0), 3);
    EXPECT_EQ(app().GetConfig()->ReadLong("Update/LastCheck", 0), 17);
}

TEST_F(AppTest, ShowsTheUsageForTheHelpSwitchAndExits) {
    for (const char* help : {"-h", "--help"}) {
        output->captured.clear();
        EXPECT_FALSE(Start({help})) << help;
        EXPECT_EQ(app().GetFrame(), nullptr);
        EXPECT_EQ(wxTopLevelWindows.GetCount(), windowsBefore);
        EXPECT_NE(output->captured.Find("displays this help"), wxNOT_FOUND) << output->captured;
        EXPECT_NE(output->captured.Find("input file"), wxNOT_FOUND);
    }
}

TEST_F(AppTest, RejectsABadCommandLine) {
    // One input file is the most that the command line accepts.
    EXPECT_FALSE(Start({"a.class", "b.class"}));
    EXPECT_FALSE(Start({"--unknown"}));
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windowsBefore);
    EXPECT_FALSE(output->captured.empty());
}

TEST_F(AppTest, RejectsAnInvalidInputFileWithoutAWindow) {
    DialogCapture dialogs;
    wxString cwd = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(dir));
    // The content is the Java class file magic number, so a check of those four bytes alone would
    // let this file through.
    gui_testing::WriteFile(dir + "/notes.clazz", "\xca\xfe\xba\xbe");
    EXPECT_FALSE(Start({"notes.clazz"}));
    // There is no folder "sub", yet the message names the path without it, so ".." is resolved
    // from the text alone.
    EXPECT_FALSE(Start({"sub/../missing.class"}));
    wxSetWorkingDirectory(cwd);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].message, "Invalid input file '" + dir + "/notes.clazz'");
    EXPECT_EQ(dialogs.messages[1].message, "Invalid input file '" + dir + "/missing.class'");
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windowsBefore);
    EXPECT_FALSE(wxFileExists(dir + "/vorlek.cfg")) << "the configuration is not touched";
}

} // namespace
