// The page that shows one decompiled class.
#pragma once

#include "gui/VkTextWithLinksPage.h"
#include "printer/RenderTarget.h"

#include <wx/timer.h>

#include <functional>
#include <memory>

class Loader;
class JavaSourcePrinter;
class VkDecompileJob;
class VkRecordedSource;
class wxActivityIndicator;
class wxConfigBase;

/// Decompiled, coloured, read-only Java source. The source printer renders into the page
/// through the render target; the page's styles give the printer's style ids their look.
/// A class is decompiled on a worker thread: the page waits a moment for it, and when it
/// takes longer, shows a placeholder naming the class with a busy indicator, stays usable
/// (and closable) meanwhile, and takes the source when it comes.

class VkJavaSourcePage : public VkTextWithLinksPage, public RenderTarget {
public:
    VkJavaSourcePage(wxWindow* notebook, LoaderManager* loaderManager, VkRootNotebook* rootNotebook,
                     const wxString& location, VkFrame* frame);

    /// A source printer that renders into the page and hands it its links; the caller
    /// deletes it once the class has been written.
    JavaSourcePrinter* CreatePrinter();
    /// Decompiles entry of loader into the page and returns the class file version the
    /// printer recorded. Raises the program's exceptions when the class cannot be shown.
    /// Runs on the calling thread with the given loader.
    void Decompile(Loader* loader, const wxString& entry, unsigned& major, unsigned& minor);

    /// Where a decompilation started by StartDecompile stands.
    struct Outcome {
        enum State { kDone, kRunning, kFailed };
        State state = kRunning;
        wxString error;     ///< Why the class cannot be shown, when kFailed
        unsigned major = 0; ///< Class file version, when kDone
        unsigned minor = 0;
    };
    /// Called on the GUI thread when a decompilation that was still running ends, only while
    /// the page exists; it may destroy the page (a failed class, say).
    using Finished = std::function<void(VkJavaSourcePage* page, const Outcome& outcome)>;
    /// Decompiles entry of loader on a worker thread. The caller waits up to the placeholder
    /// delay: a class done by then is in the page (kDone) or failed (kFailed) as with
    /// Decompile. Otherwise (kRunning) the page shows its placeholder and `finished` gets the
    /// outcome later. The time budget comes from the frame's configuration: methods not
    /// analysed when it runs out are written as marked listings.
    Outcome StartDecompile(Loader* loader, const wxString& entry, const Finished& finished);
    /// Whether the source is not all in the page yet: the decompilation still runs (the
    /// placeholder is shown), or its result is being put into the page.
    bool IsDecompiling() const { return job != nullptr || handOver != nullptr; }
    /// Whether the result is being put into the page, a piece per idle event.
    bool IsHandingOver() const { return handOver != nullptr; }
    /// Units of work (see VkRecordedSource::ReplaySome) the page puts in per event; a result
    /// of no more than that is put in place at once.
    static void SetHandOverWork(uint32_t units) { handOverWork = units; }
    static uint32_t GetHandOverWork() { return handOverWork; }
    /// The busy indicator shown with the placeholder, null when none is shown.
    wxActivityIndicator* GetBusyIndicator() const { return busy; }
    /// A line to go to is kept until the source is there.
    void GoToSourceLine(uint16_t line) override;

    /// Seconds a class may take before its remaining methods become listings:
    /// "Decompilation/TimeBudget" (seconds, fractions allowed; 0 lists every method at
    /// once), 10 when absent or negative.
    static double GetTimeBudget(wxConfigBase* config);
    /// Milliseconds the GUI thread waits for a decompilation before it shows the placeholder.
    static void SetPlaceholderDelay(long milliseconds) { placeholderDelay = milliseconds; }
    static long GetPlaceholderDelay() { return placeholderDelay; }
    /// GUI thread: a worker's job came back; the page takes its result, or the job is dropped
    /// when the page is gone. Deletes the job.
    static void DecompileJobEnded(VkDecompileJob* job);

    ~VkJavaSourcePage() override;

    uint32_t GetLength() override;
    void AppendText(const char* utf8, uint32_t length) override;
    void SetStyle(uint32_t start, uint32_t length, int style) override;
    void LabelLine(uint16_t sourceLine, uint32_t position) override;
    void AddLineEntry(uint16_t sourceLine, uint32_t position) override;
    void SetLineNumberMargin(const wxString& widestLabel) override;
    void Finish() override;

    /// Bit of a style number that marks text found by the find panel.
    static const int kHighlightBit = 16;

    /// The margin's width for the widest label at the current zoom.
    int GetLineNumberMarginWidth();

private:
    /// The frame's configuration, null when there is none.
    wxConfigBase* GetConfig() const;
    /// Whether the printer places statements at their source lines ("Decompilation/AlignLines").
    bool AlignsLines() const;
    /// Starts putting a finished job's result in place of the placeholder; the outcome:
    /// kRunning while the result is too large to go in at once (the hand-over goes on in idle
    /// events, and then ends as a decompilation that ran long).
    Outcome TakeResult(VkDecompileJob& finishedJob);
    /// Puts the next piece of the result in; true once it is all in.
    bool HandOverSome();
    /// The result is all in: the links, the line asked for meanwhile, and the outcome to
    /// `finished`, when the page waited for one. May destroy the page.
    void EndHandOver();
    void OnIdle(wxIdleEvent& event);
    void ShowPlaceholder(const wxString& entry);
    void OnBudgetTimer(wxTimerEvent& event);
    void DefineStyles();
    /// Ctrl+click on a member's name goes to its declaration.
    void OnLeftDown(wxMouseEvent& event);
    void OnZoom(wxStyledTextEvent& event);

    wxString widestLabel;                ///< The widest line label; the margin is sized to it at every zoom
    VkFrame* owner;                      ///< Holds the configuration; may be null in tests (not owned)
    VkDecompileJob* job = nullptr;       ///< The running decompilation; owned by its worker until it ends
    Finished finished;                   ///< Told when the running decompilation ends
    wxActivityIndicator* busy = nullptr; ///< Shown with the placeholder; a child window
    wxTimer budgetTimer;                 ///< Stops the running decompilation at its time budget
    uint16_t pendingLine = 0;            ///< Line to go to once the source is there, 0 for none
    std::unique_ptr<VkRecordedSource> handOver; ///< The result being put in, null when none
    Outcome handedOver;                  ///< The outcome once it is all in
    static long placeholderDelay;        ///< See SetPlaceholderDelay
    static uint32_t handOverWork;        ///< See SetHandOverWork
};
