// Saving one class's source and an archive's sources through the real progress dialog.
#include "gui/VkSaveJarSourcesDialog.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkDialogs.h"
#include "gui/VkJarPage.h"
#include "gui/VkJarPageTestArchive.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTextWithLinksPage.h"
#include "loader/JarLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>
#include <wx/timer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

using archive_testing::ClassBytes;
using gui_testing::Pump;
using testing_support::Utf8;

namespace {

/// A configuration that remembers every value written and every flush.
class RecordingConfig : public wxFileConfig {
public:
    // Only the local file at the given path is used, which keeps the settings of the machine and
    // of the user out of the tests.
    explicit RecordingConfig(const wxString& path)
        : wxFileConfig("vorlek", wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE) {}
    // Recorded before the real flush, which still happens, so tests can also read the file back
    // from disk.
    bool Flush(bool currentOnly = false) override {
        events.push_back("flush");
        return wxFileConfig::Flush(currentOnly);
    }
    // Writes appear as "key=value" and flushes as "flush" in one list, so a test can check that
    // each write is flushed before the next one.
    std::vector<std::string> events;

protected:
    // String writes of wxConfig end up in this hook, whichever overload of Write the caller used.
    bool DoWriteString(const wxString& key, const wxString& value) override {
        events.push_back(Utf8(key) + "=" + Utf8(value));
        return wxFileConfig::DoWriteString(key, value);
    }
};

// The arguments of one message box, kept so that a test can check text, caption and icon flags
// after the command returns.
struct Shown {
    std::string message, caption;
    long style;
};
// The handlers are plain functions and cannot reach the fixture, so their state lives at namespace
// scope and SetUp has to reset it between tests.
std::vector<Shown> shown;
int questionAnswer = wxYES;
std::vector<std::string> saveRequests;
// The path the file dialog returns; empty stands for a cancelled dialog. SetUp does not reset it,
// so a test sets it before it saves.
wxString saveAnswer;

// Stands in for the real message box, which would block the test. Yes/No questions get
// questionAnswer and plain messages get wxOK.
int RecordMessage(const wxString& message, const wxString& caption, long style, wxWindow*) {
    shown.push_back({Utf8(message), Utf8(caption), style});
    return (style & wxYES_NO) != 0 ? questionAnswer : wxOK;
}

// Joins title, suggested name and filter with '|', so one string comparison checks the whole
// request.
wxString AnswerSave(const wxString& title, const wxString& fileName, const wxString& filter, wxWindow*) {
    saveRequests.push_back(Utf8(title) + "|" + Utf8(fileName) + "|" + Utf8(filter));
    return saveAnswer;
}

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kManifest = "Manifest-Version: 1.0\r\nMain-Class: gui.Linked\r\n\r\n";
// The single 0xE9 bytes are not valid UTF-8, so an export that passed resources through a text
// conversion would change them and fail the byte comparison.
const char* const kProperties = "# \xe9t\xe9\nkey=value\n";

class SaveSourcesTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        jar = dir + "/export.jar";
        // Nine entries: an inner class whose outer class is there, one whose outer class is
        // not, and resources of every kind, one stored rather than deflated.
        archive_testing::WriteArchive(
            jar,
            {
                {"META-INF/MANIFEST.MF", kManifest},
                {"gui/Linked.class", ClassBytes("gui/Linked.class")},
                {"gui/Linked$Inner.class", ClassBytes("gui/Linked$Inner.class")},
                {"gui/Other.class", ClassBytes("gui/Other.class")},
                {"fixtures/Simple$Inner.class", ClassBytes("fixtures/Simple$Inner.class")},
                {"res/app.properties", kProperties},
                {"res/logo.png", archive_testing::BinaryBytes(), true},
                {"res/notes.txt", "notes\r\n"},
                {"res/layout.xml", "<a/>"},
            },
            "archive comment");
        // The fixture keeps ownership of the configuration. The frame only uses it, so it has to
        // outlive the frame.
        config = new RecordingConfig(dir + "/vorlek.cfg");
        frame = new VkFrame(config);
        frame->Show();
        root = frame->GetRootNotebook();
        shown.clear();
        saveRequests.clear();
        questionAnswer = wxYES;
        // Installed before any command runs, since a real dialog would wait for a user.
        VkSetMessageBoxHandler(RecordMessage);
        VkSetFileSaveHandler(AnswerSave);
        Pump();
    }
    void TearDown() override {
        VkSetMessageBoxHandler(nullptr);
        VkSetFileSaveHandler(nullptr);
        // Destroy only schedules the deletion of a top-level window. Pump lets it happen before
        // the configuration is deleted.
        frame->Destroy();
        Pump();
        delete config;
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
    }

    // Expects the archive to be the first page; the result is null if that page is of another
    // type, which callers check.
    VkJarPage* OpenArchive() {
        EXPECT_EQ(frame->OpenFile(jar), 0);
        Pump();
        return dynamic_cast<VkJarPage*>(root->GetPage(0));
    }
    // The event is handled synchronously, so a command that shows a modal dialog returns here only
    // after that dialog has closed.
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        Pump();
    }
    /// Names of the files in the temporary directory.
    std::set<std::string> Files() {
        std::set<std::string> names;
        // Lists plain files without descending, so a leftover temporary file in the directory
        // shows up in the set.
        wxDir listing(dir);
        wxString name;
        for (bool more = listing.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
             more = listing.GetNext(&name))
            names.insert(Utf8(name));
        return names;
    }
    /// Runs the progress dialog modally, recording the entries done at each idle step; a
    /// guard cancels it should it never end by itself.
    int RunDialog(VkSaveJarSourcesDialog& dialog, std::vector<uint32_t>& progress,
                  std::function<void()> onStep = nullptr) {
        dialog.Bind(wxEVT_IDLE, [&dialog, &progress, onStep](wxIdleEvent& event) {
            // Without Skip the idle event would stop here and not reach handlers bound earlier on
            // the dialog.
            event.Skip();
            // Idle events can repeat without progress, so a count is added only when it changes.
            // Nine entries in steps of four give 4, 8, 9, possibly after a 0.
            if (progress.empty() || progress.back() != dialog.GetDone())
                progress.push_back(dialog.GetDone());
            if (onStep)
                onStep();
        });
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&dialog](wxTimerEvent&) { dialog.CancelExport(); });
        // Two minutes, in milliseconds. A stuck export then ends as cancelled and fails its test
        // instead of hanging the run.
        guard.StartOnce(120000);
        int result = dialog.ShowModal();
        guard.Stop();
        return result;
    }

    std::string dir;
    std::string jar;
    RecordingConfig* config = nullptr;
    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
};

TEST_F(SaveSourcesTest, SavesTheCurrentClassAsUtf8AndAsksBeforeReplacing) {
    VkJarPage* page = OpenArchive();
    ASSERT_NE(page, nullptr);
    // Selecting the entry opens the class, and the save command then works on that innermost page.
    page->SelectEntry("gui/Linked.class");
    Pump();
    VkTextWithLinksPage* source = root->GetCurrentInnermostClassPage();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(frame->saveSourceItem->IsEnabled());

    std::string out = dir + "/Linked.java";
    saveAnswer = out;
    Command(wxID_SAVE);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0], "Save|Linked.java|Java file (*.java)|*.java");
    std::string saved = ReadBytes(out);
    // The file must hold exactly the text on the page, so saving adds no header and changes no
    // line end.
    EXPECT_EQ(saved, Utf8(source->GetText()));
    EXPECT_NE(saved.find("class Linked"), std::string::npos);
    EXPECT_NE(saved.substr(0, 3), "\xef\xbb\xbf") << "no byte-order mark";
    EXPECT_TRUE(shown.empty());

    // Different content makes the two answers distinguishable: after No the file still reads
    // "mine", after Yes it holds the source again.
    gui_testing::WriteFile(out, "mine");
    questionAnswer = wxNO;
    Command(wxID_SAVE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message,
              "The file '" + out + "' already exists.\nDo you want to replace the existing file?");
    EXPECT_EQ(shown[0].caption, "Save");
    EXPECT_EQ(ReadBytes(out), "mine") << "No keeps the file";
    questionAnswer = wxYES;
    Command(wxID_SAVE);
    EXPECT_EQ(ReadBytes(out), saved);

    // A file that cannot be written is reported, not passed over in silence.
    shown.clear();
    // The folder does not exist, so opening the file for writing fails.
    saveAnswer = dir + "/no such folder/Linked.java";
    Command(wxID_SAVE);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Can not write file '" + dir + "/no such folder/Linked.java'.");
    EXPECT_EQ(shown[0].caption, "Save");
    EXPECT_NE(shown[0].style & wxICON_ERROR, 0);

    // Cancelling the file dialog writes nothing.
    saveAnswer.clear();
    std::set<std::string> before = Files();
    Command(wxID_SAVE);
    EXPECT_EQ(Files(), before);
}

TEST_F(SaveSourcesTest, ExportsTheArchiveFromTheCommandWithResourcesByteForByte) {
    ASSERT_NE(OpenArchive(), nullptr);
    ASSERT_TRUE(frame->saveJarSourcesItem->IsEnabled());
    std::string out = dir + "/export.src.zip";
    // An existing output makes the command ask first; SetUp has set the answer to Yes.
    gui_testing::WriteFile(out, "an older export");
    saveAnswer = out;
    Command(VkFrame::kSaveJarSourcesId);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0], "Save|export.src.zip|Zip file (*.zip)|*.zip");
    ASSERT_EQ(shown.size(), 1u) << "only the replace question";
    EXPECT_EQ(shown[0].caption, "Save");

    std::map<std::string, std::string> entries = archive_testing::ReadArchive(out);
    std::set<std::string> names;
    for (const auto& entry : entries)
        names.insert(entry.first);
    // Nine entries become eight. Linked$Inner gets no file because Linked is in the archive,
    // whereas Simple$Inner keeps its own because its outer class is not.
    EXPECT_EQ(names, (std::set<std::string>{"META-INF/MANIFEST.MF", "fixtures/Simple$Inner.java",
                                            "gui/Linked.java", "gui/Other.java", "res/app.properties",
                                            "res/layout.xml", "res/logo.png", "res/notes.txt"}));
    // Resources are compared with the bytes that went in, including the manifest's CRLF line ends.
    EXPECT_EQ(entries["META-INF/MANIFEST.MF"], kManifest);
    EXPECT_EQ(entries["res/app.properties"], kProperties);
    EXPECT_EQ(entries["res/logo.png"], archive_testing::BinaryBytes());
    EXPECT_EQ(entries["res/notes.txt"], "notes\r\n");
    EXPECT_EQ(entries["res/layout.xml"], "<a/>");
    const std::string& linked = entries["gui/Linked.java"];
    EXPECT_NE(linked.find("public class Linked"), std::string::npos) << linked;
    EXPECT_NE(linked.find("class Inner"), std::string::npos)
        << "the inner class is printed inside its outer class";
    EXPECT_NE(entries["gui/Other.java"].find("class Other"), std::string::npos);
    EXPECT_FALSE(entries["fixtures/Simple$Inner.java"].empty());

    wxFFileInputStream file(out);
    wxZipInputStream zip(file);
    // GetNextEntry passes ownership to the caller, hence the delete; just the stream's comment is
    // wanted here.
    delete zip.GetNextEntry();
    EXPECT_EQ(Utf8(zip.GetComment()), "archive comment") << "the archive's metadata is taken over";
    // The exact set also rules out a temporary file left beside the export.
    EXPECT_EQ(Files(), (std::set<std::string>{"export.jar", "export.src.zip", "vorlek.cfg"}));
    // A second configuration object reads the file afresh, so values held only in the memory of
    // the first one would not be found.
    wxFileConfig saved("vorlek", wxEmptyString, dir + "/vorlek.cfg", wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    EXPECT_TRUE(saved.HasEntry("Decompilation/LastClassId")) << "flushed to the file";
    EXPECT_EQ(Utf8(saved.Read("Decompilation/LastClassId", "unset")), "");
}

TEST_F(SaveSourcesTest, RunsInIdleStepsOfAtMostFourEntriesAndRecordsEachClassWhileItIsDecompiled) {
    ASSERT_NE(OpenArchive(), nullptr);
    JarLoader* loader = dynamic_cast<JarLoader*>(frame->GetLoaderManager().GetLoader(jar));
    ASSERT_NE(loader, nullptr);
    std::string out = dir + "/steps.src.zip";
    // Built directly rather than through the frame's command, so its counters can still be read
    // after the modal loop ends.
    VkSaveJarSourcesDialog dialog(frame, loader, out, config);
    EXPECT_EQ(dialog.GetId(), 6011);
    EXPECT_EQ(Utf8(dialog.GetTitle()), "Save Jar sources");
    EXPECT_EQ(dialog.GetGauge()->GetRange(), 1024);
    // Start comes before ShowModal, and the total is known from then on.
    ASSERT_TRUE(dialog.Start());
    EXPECT_EQ(dialog.GetTotal(), 9u);
    // Drops whatever was recorded while the archive was opened, leaving just the events of the
    // export.
    config->events.clear();
    std::vector<uint32_t> progress;
    EXPECT_EQ(RunDialog(dialog, progress), wxID_OK);
    std::vector<uint32_t> steps;
    // An idle event may or may not arrive before the first step, so a leading 0 is left out of the
    // comparison.
    for (uint32_t done : progress)
        if (done != 0)
            steps.push_back(done);
    EXPECT_EQ(steps, (std::vector<uint32_t>{4, 8, 9}));
    EXPECT_EQ(dialog.GetStepCount(), 4u) << "three steps take entries, a fourth finds none";
    EXPECT_EQ(dialog.GetGauge()->GetValue(), 1024);
    std::string key = "Decompilation/LastClassId=";
    EXPECT_EQ(config->events,
              (std::vector<std::string>{key + jar + "|gui/Linked.class", "flush", key, "flush",
                                        key + jar + "|gui/Other.class", "flush", key, "flush",
                                        key + jar + "|fixtures/Simple$Inner.class", "flush", key, "flush"}));
    EXPECT_EQ(archive_testing::ReadArchive(out).size(), 8u);
}

TEST_F(SaveSourcesTest, CancelMidwayLeavesNoOutputFile) {
    ASSERT_NE(OpenArchive(), nullptr);
    JarLoader* loader = dynamic_cast<JarLoader*>(frame->GetLoaderManager().GetLoader(jar));
    std::string out = dir + "/cancelled.src.zip";
    VkSaveJarSourcesDialog dialog(frame, loader, out, config);
    ASSERT_TRUE(dialog.Start());
    std::vector<uint32_t> progress;
    bool clicked = false;
    // Runs at every idle event. It clicks once, at the first event that sees four or more of the
    // nine entries done.
    int result = RunDialog(dialog, progress, [&dialog, &clicked] {
        if (clicked || dialog.GetDone() < 4)
            return;
        clicked = true;
        wxWindow* button = dialog.FindWindow(VkSaveJarSourcesDialog::kCancelId);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, VkSaveJarSourcesDialog::kCancelId);
        click.SetEventObject(button);
        // Sent through the button so that the event travels up to the dialog as a real click does.
        button->ProcessWindowEvent(click);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(dialog.IsCancelled());
    // Fewer than nine entries done shows that the click arrived during the work and not after it.
    EXPECT_LT(dialog.GetDone(), 9u) << "cancelled mid-way";
    // Neither the output nor a partial file under another name may remain; vorlek.cfg is there
    // because recording the classes flushes it.
    EXPECT_EQ(Files(), (std::set<std::string>{"export.jar", "vorlek.cfg"})) << "nothing is left behind";
}

TEST_F(SaveSourcesTest, EscapeCancelsAReplacingExportAndKeepsTheEarlierOutput) {
    // Guava takes seconds to export: time enough for a key pressed at the start to arrive.
    const std::string guava = "/usr/share/java/guava.jar";
    ASSERT_TRUE(wxFileExists(guava)) << "tools/install-deps.sh installs libguava-java";
    ASSERT_EQ(frame->OpenFile(guava), 0);
    Pump();
    std::string out = dir + "/earlier.src.zip";
    gui_testing::WriteFile(out, "earlier output");
    saveAnswer = out;
    questionAnswer = wxYES; // replace it
    std::vector<std::string> counts;
    bool pressed = false;
    uint32_t doneAtEnd = 0, total = 0;
    wxTimer driver;
    // The frame's command blocks in the modal loop of a dialog it creates itself, so a timer
    // firing inside that loop has to find the dialog by its id and act on it.
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        VkSaveJarSourcesDialog* dialog =
            dynamic_cast<VkSaveJarSourcesDialog*>(wxWindow::FindWindowById(VkSaveJarSourcesDialog::kDialogId));
        // The dialog may exist before its modal loop starts; a key sent then would come too early.
        if (dialog != nullptr && dialog->IsModal()) {
            counts.push_back(Utf8(dialog->GetCountText()->GetLabel()));
            doneAtEnd = dialog->GetDone();
            total = dialog->GetTotal();
            EXPECT_EQ(ReadBytes(out), "earlier output") << "not touched while the export runs";
            // Waits for the first finished entries, so that there is work to cancel, and presses
            // the key a single time.
            if (!pressed && dialog->GetDone() > 0) {
                dialog->Raise();
                // The simulated key goes to whichever window has the focus, so the dialog has to
                // take it first.
                dialog->SetFocus();
                wxUIActionSimulator keyboard;
                keyboard.Char(WXK_ESCAPE);
                pressed = true;
            }
        }
        // A one-shot timer set again at the end of each tick, so the next tick is counted from the
        // end of this one. It goes on until Stop is called after the command.
        driver.StartOnce(10);
    });
    driver.StartOnce(10);
    Command(VkFrame::kSaveJarSourcesId);
    driver.Stop();
    ASSERT_TRUE(pressed);
    // Both numbers come from the last tick that saw the dialog, as it no longer exists here.
    EXPECT_LT(doneAtEnd, total) << "cancelled before the end";
    EXPECT_EQ(ReadBytes(out), "earlier output") << "Escape cancelled the export and kept the earlier file";
    EXPECT_EQ(Files(), (std::set<std::string>{"export.jar", "vorlek.cfg", "earlier.src.zip"}))
        << "no temporary file is left behind";
    ASSERT_FALSE(counts.empty());
    const std::string expected = " of " + std::to_string(total) + " entries";
    for (const std::string& text : counts) {
        // The label may still be empty before the first step. Any other text has to end with the
        // total, in the form "4 of 9 entries".
        if (!text.empty()) {
            EXPECT_EQ(text.substr(text.find(" of ")), expected) << text;
        }
    }

    // A completed export does replace it.
    frame->GetRootNotebook()->SetSelection(0);
    // Makes the small archive the current one, so that the next command exports it instead of
    // Guava.
    ASSERT_EQ(frame->OpenFile(jar), 0);
    Pump();
    Command(VkFrame::kSaveJarSourcesId);
    wxFFileInputStream file(out);
    wxZipInputStream zip(file);
    // The eight entries of the small archive's export, which a leftover text file or a Guava
    // export could not give.
    EXPECT_EQ(zip.GetTotalEntries(), 8) << "the new archive of sources replaced the earlier file";
}

TEST_F(SaveSourcesTest, ReportsAVanishedArchiveAndKeepsFilesItMustNotReplace) {
    ASSERT_NE(OpenArchive(), nullptr);
    std::string out = dir + "/kept.src.zip";
    gui_testing::WriteFile(out, "kept");
    saveAnswer = out;
    // With No, the replace question is the only message and the export does not start.
    questionAnswer = wxNO;
    Command(VkFrame::kSaveJarSourcesId);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ReadBytes(out), "kept");

    // Choosing the archive itself would delete it before reading it: refused before asking.
    shown.clear();
    // The choice is refused even with Yes as the answer, and the one message shown is the refusal,
    // not the replace question.
    std::string original = ReadBytes(jar);
    saveAnswer = jar;
    questionAnswer = wxYES;
    Command(VkFrame::kSaveJarSourcesId);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "The output file '" + jar + "' is the input file.");
    EXPECT_EQ(ReadBytes(jar), original);

    shown.clear();
    // The archive disappears while its page is still open, so the command has to look for the file
    // again before it asks for an output name.
    ASSERT_TRUE(wxRemoveFile(jar));
    Command(VkFrame::kSaveJarSourcesId);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "The Jar file '" + jar + "' cannot be found.");
    EXPECT_EQ(shown[0].caption, "Save");
    // The two requests come from the earlier attempts in this test, for kept.src.zip and for the
    // archive itself.
    EXPECT_EQ(saveRequests.size(), 2u) << "no file dialog for a vanished archive";
}

TEST_F(SaveSourcesTest, SavesGuavaInBoundedStepsEqualToTheCommandLineExportAndCancelsMidway) {
    const std::string guava = "/usr/share/java/guava.jar";
    ASSERT_TRUE(wxFileExists(guava)) << "tools/install-deps.sh installs libguava-java";
    ASSERT_EQ(frame->OpenFile(guava), 0);
    Pump();
    JarLoader* loader = dynamic_cast<JarLoader*>(frame->GetLoaderManager().GetLoader(guava));
    ASSERT_NE(loader, nullptr);

    std::string out = dir + "/guava.src.zip";
    {
        // The inner scope destroys this dialog before the same loader is used by the second one
        // further down.
        VkSaveJarSourcesDialog dialog(frame, loader, out, config);
        ASSERT_TRUE(dialog.Start());
        std::vector<uint32_t> progress;
        ASSERT_EQ(RunDialog(dialog, progress), wxID_OK);
        uint32_t total = dialog.GetTotal();
        EXPECT_GT(total, 2000u);
        // (total + 3) / 4 rounds up to whole steps of four, and one more step finds nothing left.
        // Nine entries would give 3 + 1 = 4.
        EXPECT_EQ(dialog.GetStepCount(), (total + 3) / 4 + 1)
            << "never more than four entries between events";
    }
    std::string cli = std::string(VORLEK_BINARY_DIR) + "/vorlek-cli";
    ASSERT_TRUE(wxFileExists(cli)) << cli;
    std::string expected = dir + "/guava-cli.src.zip";
    wxArrayString output;
    wxArrayString errors;
    // Waits for the process to end and checks its exit code; a failed export would otherwise
    // appear below as thousands of differing entries.
    ASSERT_EQ(wxExecute(wxString::Format("\"%s\" export \"%s\" \"%s\"", cli, guava, expected), output, errors,
                        wxEXEC_SYNC),
              0);
    // Entries are compared by name and content, so differences in compression or timestamps
    // between the two archives do not count.
    std::map<std::string, std::string> saved = archive_testing::ReadArchive(out);
    std::map<std::string, std::string> exported = archive_testing::ReadArchive(expected);
    // The loop below goes through the command-line export alone, so an extra entry in the dialog's
    // export is caught by this size check.
    EXPECT_EQ(saved.size(), exported.size());
    size_t differing = 0;
    for (const auto& entry : exported) {
        auto found = saved.find(entry.first);
        if (found == saved.end() || found->second != entry.second) {
            // All differences are counted, but just the first five are named, to keep a broad
            // failure readable.
            if (++differing <= 5)
                ADD_FAILURE() << entry.first << " differs from the command-line export";
        }
    }
    EXPECT_EQ(differing, 0u);

    std::string cancelled = dir + "/cancelled.src.zip";
    VkSaveJarSourcesDialog dialog(frame, loader, cancelled, config);
    ASSERT_TRUE(dialog.Start());
    std::vector<uint32_t> progress;
    bool clicked = false;
    int result = RunDialog(dialog, progress, [&dialog, &clicked] {
        // Halfway through a large archive there is plenty of finished output that cancelling has
        // to remove.
        if (clicked || dialog.GetDone() < dialog.GetTotal() / 2)
            return;
        clicked = true;
        wxWindow* button = dialog.FindWindow(VkSaveJarSourcesDialog::kCancelId);
        wxCommandEvent click(wxEVT_BUTTON, VkSaveJarSourcesDialog::kCancelId);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_LT(dialog.GetDone(), dialog.GetTotal());
    EXPECT_EQ(Files().count("cancelled.src.zip"), 0u);
    EXPECT_EQ(Files().size(), 4u) << "the archive, the configuration and the two finished exports";
}

TEST_F(SaveSourcesTest, AnOutputThatCannotBeCreatedIsReportedBeforeTheDialogShows) {
    ASSERT_NE(OpenArchive(), nullptr);
    JarLoader* loader = dynamic_cast<JarLoader*>(frame->GetLoaderManager().GetLoader(jar));
    VkSaveJarSourcesDialog dialog(frame, loader, dir + "/no such folder/out.src.zip", config);
    // A failed Start means there is no export to show, so ShowModal is not called.
    EXPECT_FALSE(dialog.Start());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Save");
    EXPECT_NE(shown[0].message.find("out.src.zip"), std::string::npos) << shown[0].message;
    EXPECT_EQ(Files(), (std::set<std::string>{"export.jar"}))
        << "nothing was written, not even the configuration";
}

} // namespace
