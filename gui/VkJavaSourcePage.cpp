// Styles and rendering of the Java source page.
#include "gui/VkJavaSourcePage.h"

#include "app/VkFrame.h"
#include "pipeline/Decompiler.h"
#include "gui/VkDecompileJob.h"
#include "gui/VkLocation.h"
#include "gui/VkMemberNavigation.h"
#include "gui/VkTheme.h"
#include "loader/JdkImageLoader.h"
#include "printer/JavaSourcePrinter.h"
#include "util/Exception.h"

#include <wx/activityindicator.h>
#include <wx/confbase.h>
#include <wx/time.h>

#include <algorithm>

#include <wx/fileconf.h>

#include <memory>

namespace {

struct StyleLook {
    bool bold;
    bool italic;
    bool link;            ///< Underlined hot spot
    int red, green, blue; ///< Negative red: the default text colour
};

// Indexed by the printer's style ids 0 to 13.
const StyleLook kStyles[] = {
    {false, false, false, -1, 0, 0},      // text
    {true, false, false, 127, 0, 85},     // keywords
    {true, false, false, 127, 0, 85},     // built-in names printed like keywords
    {false, false, false, 0, 0, 192},     // field name in its declaration
    {false, true, false, 0, 0, 192},      // static field name
    {false, true, false, -1, 0, 0},       // static method name
    {false, false, false, 42, 0, 255},    // literals
    {false, false, false, -1, 0, 0},      // type name that may become a link
    {false, false, true, -1, 0, 0},       // validated link
    {false, false, false, 100, 100, 100}, // annotations
    {false, false, true, 100, 100, 100},  // validated link inside an annotation
    {false, false, false, 63, 127, 95},   // comments
    {true, false, false, 127, 159, 191},  // javadoc
    {false, false, false, 255, 0, 0},     // error markers
};

const int kLineNumberMargin = 0;
const int kJumpMarker = 1;

} // namespace

// Short: the wait is time the window does not answer.
long VkJavaSourcePage::placeholderDelay = 20;
// About 15 ms of the editor's work on a loaded machine: 24,000 style runs, 3,000 line labels
// or 768 KB of text.
uint32_t VkJavaSourcePage::handOverWork = 24000;

VkJavaSourcePage::VkJavaSourcePage(wxWindow* notebook, LoaderManager* loaderManager,
                                   VkRootNotebook* rootNotebook, const wxString& location, VkFrame* frame)
    : VkTextWithLinksPage(notebook, location, frame, loaderManager, rootNotebook), owner(frame),
      budgetTimer(this) {
    DefineStyles();
    Bind(wxEVT_LEFT_DOWN, &VkJavaSourcePage::OnLeftDown, this);
    Bind(wxEVT_STC_ZOOM, &VkJavaSourcePage::OnZoom, this);
    Bind(wxEVT_TIMER, &VkJavaSourcePage::OnBudgetTimer, this);
    Bind(wxEVT_IDLE, &VkJavaSourcePage::OnIdle, this);
}

VkJavaSourcePage::~VkJavaSourcePage() {
    // The worker finishes soon and its result is dropped: the job's page reference is cleared
    // by this page going.
    if (job != nullptr)
        job->Stop();
}

double VkJavaSourcePage::GetTimeBudget(wxConfigBase* config) {
    const double kDefault = 10;
    double seconds = kDefault;
    if (config == nullptr || !config->Read("Decompilation/TimeBudget", &seconds) || seconds < 0 ||
        seconds != seconds)
        return kDefault;
    return seconds;
}

VkJavaSourcePage::Outcome VkJavaSourcePage::StartDecompile(Loader* loader, const wxString& entry,
                                                           const Finished& done) {
    Outcome outcome;
    if (!VkDecompileJob::CanRunApart(loader)) {
        // A loader that cannot be opened twice (pasted texts) is used here, as it stands.
        try {
            Decompile(loader, entry, outcome.major, outcome.minor);
            outcome.state = Outcome::kDone;
        } catch (Exception* raised) {
            std::unique_ptr<Exception> failure(raised);
            outcome.state = Outcome::kFailed;
            outcome.error = DescribeFailure(*failure);
        }
        return outcome;
    }
    std::unique_ptr<VkDecompileJob> created(new VkDecompileJob(loader, entry, AlignsLines(), this));
    const double budget = GetTimeBudget(GetConfig());
    const long budgetMs = budget > 1e9 ? 1000000000L : static_cast<long>(budget * 1000);
    if (budgetMs <= 0)
        created->Stop();
    if (!created->Start()) {
        outcome.state = Outcome::kFailed;
        outcome.error = "Can not start a thread.";
        return outcome;
    }
    VkDecompileJob* started = created.release(); // from now on deleted by DecompileJobEnded
    // A class done within the delay shows at once, as if it had been decompiled here; the
    // budget may run out while waiting.
    const wxLongLong start = wxGetLocalTimeMillis();
    const long wait = placeholderDelay;
    bool ended = false;
    for (;;) {
        const long elapsed = (wxGetLocalTimeMillis() - start).ToLong();
        if (elapsed >= budgetMs)
            started->Stop();
        if (elapsed >= wait) {
            ended = started->WaitFinished(0);
            break;
        }
        const long slice = elapsed < budgetMs ? std::min(wait, budgetMs) - elapsed : wait - elapsed;
        if (started->WaitFinished(slice)) {
            ended = true;
            break;
        }
    }
    if (ended) {
        outcome = TakeResult(*started);
        if (outcome.state == Outcome::kRunning)
            finished = done; // told when the rest of the source is in
        return outcome;
    }
    job = started;
    finished = done;
    const long left = budgetMs - (wxGetLocalTimeMillis() - start).ToLong();
    if (left > 0)
        budgetTimer.StartOnce(static_cast<int>(std::min(left, 1000000000L)));
    else
        job->Stop();
    ShowPlaceholder(entry);
    return outcome;
}

void VkJavaSourcePage::ShowPlaceholder(const wxString& entry) {
    SetReadOnly(false);
    ClearAll();
    const wxString text = wxString::Format("Decompiling %s ...", VkLocation::QualifiedName(entry));
    SetText(text);
    SetReadOnly(true);
    // The indicator comes in an event of its own: the first one a program makes costs as much
    // as the rest of the opening.
    CallAfter([this, text] {
        if (job == nullptr || busy != nullptr)
            return;
        busy = new wxActivityIndicator(this, wxID_ANY);
        const wxSize size = busy->GetBestSize();
        busy->SetSize(TextWidth(0, text) + 16, 2, size.x, size.y);
        busy->Start();
    });
}

void VkJavaSourcePage::OnBudgetTimer(wxTimerEvent&) {
    if (job != nullptr)
        job->Stop();
}

void VkJavaSourcePage::GoToSourceLine(uint16_t line) {
    if (IsDecompiling()) {
        pendingLine = line;
        return;
    }
    VkTextWithLinksPage::GoToSourceLine(line);
}

VkJavaSourcePage::Outcome VkJavaSourcePage::TakeResult(VkDecompileJob& finishedJob) {
    finishedJob.applied = true;
    Outcome outcome;
    if (finishedJob.failed) {
        outcome.state = Outcome::kFailed;
        outcome.error = finishedJob.error;
        return outcome;
    }
    outcome.state = Outcome::kDone;
    outcome.major = finishedJob.major;
    outcome.minor = finishedJob.minor;
    SetReadOnly(false);
    ClearAll();
    // A read-only page needs no copy of its text for undoing.
    SetUndoCollection(false);
    handOver = std::move(finishedJob.source);
    handedOver = outcome;
    if (HandOverSome())
        return outcome;
    outcome.state = Outcome::kRunning;
    return outcome;
}

bool VkJavaSourcePage::HandOverSome() {
    SetReadOnly(false);
    if (!handOver->ReplaySome(*this, handOverWork)) {
        SetReadOnly(true); // nothing is typed in between the pieces
        return false;
    }
    // The links come last: styled as links before the styles of their text are in, the
    // styles would undo them. A link check made meanwhile found none, so the next one checks
    // them all.
    pendingLinks.MoveAllFrom(handOver->links);
    checkedLoaderCount = 0;
    handOver.reset();
    return true;
}

void VkJavaSourcePage::EndHandOver() {
    RefreshLinks();
    if (pendingLine != 0) {
        const uint16_t line = pendingLine;
        pendingLine = 0;
        GoToSourceLine(line);
    }
    Finished done = finished;
    finished = nullptr;
    // May destroy the page.
    if (done)
        done(this, handedOver);
}

void VkJavaSourcePage::OnIdle(wxIdleEvent& event) {
    event.Skip();
    if (handOver == nullptr)
        return;
    if (!HandOverSome()) {
        event.RequestMore();
        return;
    }
    EndHandOver();
}

void VkJavaSourcePage::DecompileJobEnded(VkDecompileJob* endedJob) {
    std::unique_ptr<VkDecompileJob> owned(endedJob);
    VkJavaSourcePage* page = endedJob->page;
    if (endedJob->applied || page == nullptr || page->job != endedJob)
        return;
    page->job = nullptr;
    page->budgetTimer.Stop();
    if (page->busy != nullptr) {
        page->busy->Destroy();
        page->busy = nullptr;
    }
    const Outcome outcome = page->TakeResult(*endedJob);
    if (outcome.state == Outcome::kRunning)
        return; // the page goes on putting the source in, and ends it
    if (outcome.state == Outcome::kDone) {
        page->EndHandOver();
        return;
    }
    Finished done = page->finished;
    page->finished = nullptr;
    // May destroy the page.
    if (done)
        done(page, outcome);
}

void VkJavaSourcePage::OnLeftDown(wxMouseEvent& event) {
    if (!event.ControlDown()) {
        event.Skip();
        return;
    }
    int position = PositionFromPoint(event.GetPosition());
    if (GetMemberLinkAt(position) == nullptr) {
        event.Skip(); // a type link's hot spot follows it as before
        return;
    }
    SetSelection(position, position);
    // After the click: opening the declaration may switch or close this page.
    CallAfter([this, position] {
        VkFrame* owner = dynamic_cast<VkFrame*>(wxGetTopLevelParent(this));
        if (owner != nullptr)
            VkMemberNavigation::GoToDeclaration(owner, this, position);
    });
}

void VkJavaSourcePage::OnZoom(wxStyledTextEvent& event) {
    event.Skip();
    SetMarginWidth(kLineNumberMargin, GetLineNumberMarginWidth());
}

int VkJavaSourcePage::GetLineNumberMarginWidth() {
    if (widestLabel.empty())
        return 0;
    // Room for the widest label and a few pixels between the numbers and the text; the
    // label's width already follows the zoom.
    return TextWidth(wxSTC_STYLE_LINENUMBER, widestLabel) + 11;
}

void VkJavaSourcePage::DefineStyles() {
    SetLexer(wxSTC_LEX_CONTAINER); // every style comes from the printer and the page
    // The palette follows the desktop's theme (or the configuration's choice).
    wxColour grey = VkTheme::Colour(136, 136, 136);
    wxColour white = VkTheme::Background();
    wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_MODERN));
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, grey);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, white);
    StyleClearAll();
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, grey);
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, white);

    wxColour text = VkTheme::Text();
    SetCaretForeground(text);
    for (int i = 0; i < int(sizeof(kStyles) / sizeof(kStyles[0])); ++i) {
        const StyleLook& look = kStyles[i];
        wxColour foreground = look.red < 0 ? text : VkTheme::Colour(look.red, look.green, look.blue);
        for (int highlight = 0; highlight <= kHighlightBit; highlight += kHighlightBit) {
            int style = i | highlight;
            StyleSetFont(style, font);
            StyleSetBold(style, look.bold);
            StyleSetItalic(style, look.italic);
            StyleSetUnderline(style, look.link);
            StyleSetHotSpot(style, look.link);
            StyleSetForeground(style, foreground);
            StyleSetBackground(style, highlight ? VkTheme::FoundBackground() : white);
        }
    }
    SetHotspotActiveUnderline(true);

    MarkerDefine(kJumpMarker, wxSTC_MARK_BACKGROUND, wxNullColour, VkTheme::Colour(232, 242, 254));
    SetYCaretPolicy(wxSTC_CARET_SLOP, 5);

    // Source line numbers are labels, not the editor's own numbering.
    SetMarginType(kLineNumberMargin, wxSTC_MARGIN_RTEXT);
    SetMarginWidth(kLineNumberMargin, 0);
    for (int margin = 1; margin < 5; ++margin)
        SetMarginWidth(margin, 0);
}

JavaSourcePrinter* VkJavaSourcePage::CreatePrinter() {
    JavaSourcePrinter* printer = new JavaSourcePrinter(this, &pendingLinks);
    printer->SetLinePlacement(AlignsLines());
    return printer;
}

wxConfigBase* VkJavaSourcePage::GetConfig() const {
    return owner != nullptr ? owner->GetConfig() : nullptr;
}

bool VkJavaSourcePage::AlignsLines() const {
    wxConfigBase* config = GetConfig();
    return config == nullptr || config->ReadBool("Decompilation/AlignLines", true);
}

void VkJavaSourcePage::Decompile(Loader* loader, const wxString& entry, unsigned& major, unsigned& minor) {
    std::unique_ptr<JavaSourcePrinter> printer(CreatePrinter());
    std::unique_ptr<JdkImageLoader> platform = JdkImageLoader::OpenPlatformImage();
    Decompiler::DecompileClass(*loader, *printer, entry, nullptr, nullptr, platform.get());
    major = printer->GetMajorVersion();
    minor = printer->GetMinorVersion();
}

uint32_t VkJavaSourcePage::GetLength() {
    return static_cast<uint32_t>(wxStyledTextCtrl::GetLength());
}

void VkJavaSourcePage::AppendText(const char* utf8, uint32_t length) {
    AppendTextRaw(utf8, static_cast<int>(length));
}

void VkJavaSourcePage::SetStyle(uint32_t start, uint32_t length, int style) {
    StartStyling(static_cast<int>(start));
    SetStyling(static_cast<int>(length), style & 31);
}

void VkJavaSourcePage::LabelLine(uint16_t sourceLine, uint32_t position) {
    VkTextWithLinksPage::LabelLine(sourceLine, position);
}

void VkJavaSourcePage::AddLineEntry(uint16_t sourceLine, uint32_t position) {
    VkTextWithLinksPage::AddLineEntry(sourceLine, position);
}

void VkJavaSourcePage::SetLineNumberMargin(const wxString& widest) {
    widestLabel = widest;
    SetMarginWidth(kLineNumberMargin, GetLineNumberMarginWidth());
}

void VkJavaSourcePage::Finish() {
    SetReadOnly(true);
    SetSelection(0, 0);
    EnsureCaretVisible();
}
