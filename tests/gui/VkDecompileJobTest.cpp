// Class pages decompiled off the GUI thread: the placeholder, a page closed while its class
// is decompiled, the time budget, and a window that keeps handling events meanwhile.
#include "gui/VkDecompileJob.h"

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkJarNotebook.h"
#include "gui/VkJarPage.h"
#include "gui/VkJarPageTestArchive.h"
#include "gui/VkCodePanels.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkOutlinePanel.h"
#include "gui/VkRootNotebook.h"
#include "gui/VkTree.h"
#include "support/ClassAssembler.h"
#include "support/TestSupport.h"
#include "tests/app/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <wx/activityindicator.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using gui_testing::DialogCapture;
using gui_testing::Pump;
using shell_testing::PumpUntil;
using testing_support::ClassAssembler;
using testing_support::Utf8;

namespace {

/// A class slow/Big of `methods` static methods m0, m1, ..., each a long run of int
/// arithmetic over 200 locals: slow enough to decompile that the window must not wait.
void WriteBigClass(const std::string& path, int methods, int statements) {
    ClassAssembler assembler;
    const uint16_t self = assembler.Class("slow/Big");
    for (int m = 0; m < methods; ++m) {
        std::vector<uint8_t> code;
        for (uint8_t slot = 2; slot < 202; ++slot)
            code.insert(code.end(), {0x03, 0x36, slot}); // iconst_0; istore slot
        for (int k = 0; k < statements; ++k) {
            const uint8_t a = uint8_t(k % 200 + 2), b = uint8_t((k * 7) % 200 + 2),
                          c = uint8_t((k * 13) % 200 + 2);
            code.insert(code.end(), {0x15, a, 0x15, b, 0x60, 0x36, c}); // iload a; iload b; iadd; istore c
        }
        code.insert(code.end(), {0x1a, 0xac}); // iload_0; ireturn
        assembler.Method(0x0009, "m" + std::to_string(m), "(II)I", 2, 202, code);
    }
    assembler.Write(path, self);
}

/// A class big/Many of `methods` static methods `static Other mK(Other o) { return o; }`
/// on source lines 10, 13, 16, ..., and the class big/Other they name, in dir/big.
void WriteManyMethods(const std::string& dir, int methods) {
    wxFileName::Mkdir(wxString::FromUTF8(dir + "/big"), 0700, wxPATH_MKDIR_FULL);
    ClassAssembler other;
    other.Write(dir + "/big/Other.class", other.Class("big/Other"));
    ClassAssembler assembler;
    const uint16_t self = assembler.Class("big/Many");
    for (int m = 0; m < methods; ++m) {
        ClassAssembler::Bytes lines;
        ClassAssembler::U2(lines, 1);
        ClassAssembler::U2(lines, 0);
        ClassAssembler::U2(lines, uint16_t(10 + 3 * m));
        assembler.Method(0x0009, "m" + std::to_string(m), "(Lbig/Other;)Lbig/Other;", 1, 1, {0x2A, 0xB0}, {},
                         {{"LineNumberTable", lines}}); // aload_0; areturn
    }
    assembler.Write(dir + "/big/Many.class", self);
}

/// What a source page shows: text and styles, the margin's labels, the active links.
struct PageContent {
    std::string styledText;
    std::vector<std::string> margin;
    std::vector<std::pair<uint32_t, std::string>> links;
    int readOnly = 0;
};

PageContent ContentOf(VkJavaSourcePage* page) {
    PageContent content;
    const wxMemoryBuffer styled = page->GetStyledText(0, page->GetLength());
    content.styledText.assign(static_cast<const char*>(styled.GetData()), styled.GetDataLen());
    for (int line = 0; line < page->GetLineCount(); ++line)
        content.margin.push_back(Utf8(page->MarginGetText(line)));
    for (uint32_t at = 0; at < uint32_t(page->GetLength()); ++at)
        if (const VkLinkInfo* link = page->GetActiveLink(at))
            content.links.emplace_back(at, Utf8(link->target));
    content.readOnly = page->GetReadOnly();
    return content;
}

class DecompileJobTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir();
        config = std::make_unique<wxFileConfig>("", "", wxString::FromUTF8(dir + "/test.cfg"), "",
                                                wxCONFIG_USE_LOCAL_FILE);
        // A recent check: the frame makes no update request.
        config->Write("Update/LastCheck", wxGetLocalTime());
        frame = new VkFrame(config.get());
        frame->Show();
        root = frame->GetRootNotebook();
        Pump();
        savedDelay = VkJavaSourcePage::GetPlaceholderDelay();
    }
    void TearDown() override {
        VkJavaSourcePage::SetPlaceholderDelay(savedDelay);
        frame->Destroy();
        Pump();
        EXPECT_TRUE(VkDecompileJob::WaitForAll(60000));
        Pump();
        config.reset();
        wxFileName::Rmdir(wxString::FromUTF8(dir), wxPATH_RMDIR_RECURSIVE);
    }

    VkJavaSourcePage* CurrentSource() {
        return dynamic_cast<VkJavaSourcePage*>(root->GetCurrentInnermostPage());
    }
    /// The big class, in a package folder of the test's own.
    std::string BigClass(int methods = 20, int statements = 1500) {
        wxFileName::Mkdir(wxString::FromUTF8(dir + "/slow"), 0700, wxPATH_MKDIR_FULL);
        const std::string path = dir + "/slow/Big.class";
        WriteBigClass(path, methods, statements);
        return path;
    }

    std::string dir;
    std::unique_ptr<wxFileConfig> config;
    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
    long savedDelay = 0;
};

TEST_F(DecompileJobTest, APageShowsThePlaceholderThenTheSourceWhileTheWindowKeepsHandlingEvents) {
    DialogCapture dialogs;
    VkJavaSourcePage::SetPlaceholderDelay(0);
    const std::string path = BigClass(60, 2500);
    ASSERT_EQ(frame->OpenFile(path), 0);
    VkJavaSourcePage* page = CurrentSource();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsDecompiling()) << "the big class was done at once";
    EXPECT_EQ(Utf8(page->GetText()), "Decompiling slow.Big ...");
    ASSERT_TRUE(PumpUntil([&] { return page->GetBusyIndicator() != nullptr || !page->IsDecompiling(); }, 60000));
    ASSERT_NE(page->GetBusyIndicator(), nullptr);
    EXPECT_TRUE(page->GetBusyIndicator()->IsRunning());

    // A timer of the window ticks on while the class is decompiled.
    int ticks = 0;
    int ticksWhileBusy = 0;
    long longestGap = 0;
    wxLongLong last = wxGetLocalTimeMillis();
    wxTimer ticker;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const wxLongLong now = wxGetLocalTimeMillis();
        longestGap = std::max(longestGap, (now - last).ToLong());
        last = now;
        ++ticks;
        if (page->IsDecompiling())
            ++ticksWhileBusy;
    });
    ticker.Start(10);
    const wxLongLong start = wxGetLocalTimeMillis();
    ASSERT_TRUE(PumpUntil([&] { return !page->IsDecompiling(); }, 120000));
    ticker.Stop();
    const long took = (wxGetLocalTimeMillis() - start).ToLong();
    std::printf("big class decompiled in %ld ms off the GUI thread; %d timer ticks, longest gap %ld ms\n",
                took, ticks, longestGap);
    EXPECT_GE(ticksWhileBusy, 1) << "the event loop was blocked while the class was decompiled";

    const std::string text = Utf8(page->GetText());
    EXPECT_NE(text.find("public class Big"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("public static int m59(int"), std::string::npos);
    EXPECT_EQ(text.find("Decompiling"), std::string::npos);
    EXPECT_EQ(page->GetBusyIndicator(), nullptr);
    EXPECT_TRUE(page->GetReadOnly());
    const int index = root->GetPageIndex(page);
    ASSERT_NE(index, wxNOT_FOUND);
    EXPECT_NE(root->GetPageToolTip(static_cast<size_t>(index)).Find("Java Class Version: 1.4"), wxNOT_FOUND)
        << root->GetPageToolTip(static_cast<size_t>(index));
    EXPECT_TRUE(dialogs.messages.empty());
}

// A large source goes into the page in pieces, an idle event each, whether the class was
// done within the placeholder's delay or after it; meanwhile the page is read-only and a line
// asked for is gone to at the end. Once all is in, the page holds what it holds when the
// source goes in at once: text, styles, margin labels and active links, and the outline lists
// every method.
TEST_F(DecompileJobTest, ALargeSourceGoesInInPiecesAndEndsAsItWouldAtOnce) {
    DialogCapture dialogs;
    const int kMethods = 1500;
    WriteManyMethods(dir, kMethods);
    const std::string path = dir + "/big/Many.class";
    const uint32_t savedWork = VkJavaSourcePage::GetHandOverWork();
    struct Case {
        const char* name;
        long delay;     ///< Placeholder delay
        uint32_t work;  ///< Work per piece
    };
    const Case cases[] = {
        {"at once", 600000, 0xFFFFFFFFu},
        {"in pieces, done within the delay", 600000, 1000},
        {"in pieces, after the placeholder", 0, 1000},
    };
    frame->GetCodePanels()->ShowOutline(true);
    VkOutlinePanel* outline = frame->GetCodePanels()->GetOutline();
    PageContent reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VkJavaSourcePage::SetPlaceholderDelay(c.delay);
        VkJavaSourcePage::SetHandOverWork(c.work);
        ASSERT_EQ(frame->OpenFile(path), 0);
        VkJavaSourcePage* page = CurrentSource();
        ASSERT_NE(page, nullptr);
        const uint16_t lastLine = uint16_t(10 + 3 * (kMethods - 1));
        if (c.work != 0xFFFFFFFFu) {
            ASSERT_TRUE(page->IsDecompiling()) << "the source went in at once";
            ASSERT_TRUE(PumpUntil([&] { return page->IsHandingOver(); }, 60000));
            // The first piece is in, not the whole text; the page is read-only between pieces.
            const int firstLength = page->GetLength();
            EXPECT_TRUE(page->GetReadOnly());
            page->GoToSourceLine(lastLine);
            bool writable = false;
            ASSERT_TRUE(PumpUntil(
                [&] {
                    writable = writable || !page->GetReadOnly();
                    return !page->IsDecompiling();
                },
                60000));
            EXPECT_LT(firstLength, page->GetLength());
            EXPECT_FALSE(writable);
            EXPECT_EQ(page->GetCurrentLine(), page->FindLabelledLine(lastLine)) << "the line asked for meanwhile";
        }
        ASSERT_FALSE(page->IsDecompiling());
        const PageContent content = ContentOf(page);
        if (c.work == 0xFFFFFFFFu) {
            reference = content;
            // The reference itself is whole: every method, both links of each, its label.
            const std::string text = Utf8(page->GetText());
            EXPECT_NE(text.find("public static Other m" + std::to_string(kMethods - 1) + "(Other"),
                      std::string::npos);
            EXPECT_EQ(content.links.size(), size_t(2 * kMethods));
            EXPECT_GT(page->FindLabelledLine(lastLine), kMethods);
            EXPECT_TRUE(content.readOnly);
        } else {
            EXPECT_TRUE(content.styledText == reference.styledText) << "text or styles differ";
            EXPECT_EQ(content.margin, reference.margin);
            EXPECT_EQ(content.links, reference.links);
            EXPECT_EQ(content.readOnly, reference.readOnly);
        }
        // The class and its methods.
        EXPECT_TRUE(PumpUntil([&] { return outline->GetCount() == unsigned(kMethods + 1); }, 10000))
            << outline->GetCount();
        const int index = root->GetPageIndex(page);
        ASSERT_NE(index, wxNOT_FOUND);
        EXPECT_NE(root->GetPageToolTip(static_cast<size_t>(index)).Find("Java Class Version: 1.4"), wxNOT_FOUND);
        root->DeletePage(static_cast<size_t>(index));
        Pump();
    }
    VkJavaSourcePage::SetHandOverWork(savedWork);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DecompileJobTest, ClosingAPageWhileItsClassIsDecompiledDropsTheResult) {
    DialogCapture dialogs;
    VkJavaSourcePage::SetPlaceholderDelay(0);
    const std::string path = BigClass();
    ASSERT_EQ(frame->OpenFile(path), 0);
    ASSERT_NE(CurrentSource(), nullptr);
    ASSERT_TRUE(CurrentSource()->IsDecompiling());
    ASSERT_EQ(root->GetPageCount(), 1u);
    root->DeletePage(0);
    Pump();
    EXPECT_TRUE(VkDecompileJob::WaitForAll(60000)) << "the worker ended";
    Pump();
    EXPECT_EQ(root->GetPageCount(), 0u);
    // The window goes on: the same class opens again, decompiled at once and put in place
    // in pieces.
    VkJavaSourcePage::SetPlaceholderDelay(600000);
    ASSERT_EQ(frame->OpenFile(path), 0);
    ASSERT_NE(CurrentSource(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !CurrentSource()->IsDecompiling(); }, 60000));
    EXPECT_NE(Utf8(CurrentSource()->GetText()).find("public class Big"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DecompileJobTest, MethodsLeftWhenTheTimeBudgetRunsOutAreMarkedListings) {
    DialogCapture dialogs;
    struct Case {
        const char* budget;
        int methods;
        int statements;
        bool allListed; ///< Every method is a listing; else none
    };
    const Case cases[] = {
        {"0", 3, 20, true},        // no time at all: every method listed at once
        {"1000", 20, 1500, false}, // plenty of time: no method is listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        config->Write("Decompilation/TimeBudget", c.budget);
        const std::string path = BigClass(c.methods, c.statements);
        ASSERT_EQ(frame->OpenFile(path), 0);
        VkJavaSourcePage* page = CurrentSource();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !page->IsDecompiling(); }, 60000));
        const std::string text = Utf8(page->GetText());
        size_t listings = 0;
        for (size_t at = text.find("// ERROR //"); at != std::string::npos;
             at = text.find("// ERROR //", at + 1))
            ++listings;
        if (c.allListed)
            EXPECT_EQ(listings, static_cast<size_t>(c.methods)) << text.substr(0, 600);
        else
            EXPECT_EQ(listings, 0u);
        // Every declaration is there, the last method's too, and the class is closed.
        const std::string last = "public static int m" + std::to_string(c.methods - 1) + "(int";
        EXPECT_NE(text.find(last), std::string::npos);
        EXPECT_EQ(text.substr(text.find_last_not_of("\n")), "}");
        root->DeletePage(0);
        Pump();
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DecompileJobTest, AClassThatFailsAfterThePlaceholderClosesItsPageWithTheMessage) {
    DialogCapture dialogs;
    VkJavaSourcePage::SetPlaceholderDelay(0);
    const std::string jar = dir + "/cut.jar";
    // The magic number and version, then nothing: the reader fails on the constant pool.
    archive_testing::WriteArchive(jar,
                                  {{"bad/Cut.class", std::string("\xca\xfe\xba\xbe\x00\x00\x00\x34\x00", 9)},
                                   {"bad/Fine.txt", "fine"}});
    ASSERT_EQ(frame->OpenFile(jar), 0);
    Pump();
    VkJarPage* archive = dynamic_cast<VkJarPage*>(root->GetPage(0));
    ASSERT_NE(archive, nullptr);
    const size_t pages = archive->GetNotebook()->GetPageCount();
    archive->GetTree()->SelectEntry("bad/Cut.class");
    EXPECT_TRUE(PumpUntil([&] { return !dialogs.messages.empty(); }, 30000));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(
        Utf8(dialogs.messages[0].message).rfind("Invalid class file '" + jar + "' 'bad/Cut.class': ", 0), 0u)
        << dialogs.messages[0].message;
    Pump();
    EXPECT_EQ(archive->GetNotebook()->GetPageCount(), pages) << "the page of the class is gone";
}

} // namespace
