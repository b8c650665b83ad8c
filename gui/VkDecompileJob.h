// One class decompiled on a worker thread for a source page, and the recording of its text
// that the GUI thread replays into the page.
#pragma once

#include "gui/VkJavaSourcePage.h"
#include "printer/RenderTarget.h"
#include "printer/VkLinkInfo.h"
#include "util/List.h"

#include <wx/buffer.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/weakref.h>

#include <atomic>
#include <memory>

class Loader;

/// A render target that keeps what the printer sends, so that a document rendered on a
/// worker thread can be put into an editor on the GUI thread.
class VkRecordedSource : public RenderTarget {
public:
    uint32_t GetLength() override { return static_cast<uint32_t>(text.GetDataLen()); }
    void AppendText(const char* utf8, uint32_t length) override { text.AppendData(utf8, length); }
    void SetStyle(uint32_t start, uint32_t length, int style) override;
    void LabelLine(uint16_t sourceLine, uint32_t position) override;
    void SetLineNumberMargin(const wxString& widest) override;
    void Finish() override { finished = true; }

    /// Renders the recorded document into target (an empty one): the whole text, then the
    /// line labels, the styles, the margin and the end, as the printer sent them.
    void ReplayInto(RenderTarget& target);
    /// Renders the next part of the document into target, in the same order as ReplayInto,
    /// doing about `work` units (a style run is one, a line label 8, 32 bytes of text one);
    /// true once everything is in. Calls on one target, until true, give what ReplayInto
    /// gives.
    bool ReplaySome(RenderTarget& target, uint32_t work);
    /// The units of work of the whole document, as ReplaySome counts them.
    uint32_t GetWork() const;

    PtrList<VkLinkInfo> links; ///< The printer's links, with starts in the recorded text

private:
    /// Where a replay in parts stands.
    enum Phase { kText, kLabels, kStyles, kEnd, kDone };
    struct StyleRun {
        uint32_t start;
        uint32_t length;
        int style;
    };
    struct Label {
        uint16_t sourceLine;
        uint32_t position;
    };
    wxMemoryBuffer text;   ///< The document's UTF-8 text
    List<StyleRun> styles; ///< Style runs in the order they came
    List<Label> labels;    ///< Line labels in the order they came
    wxString widestLabel;  ///< What SetLineNumberMargin was given
    bool finished = false; ///< Finish was called
    Phase phase = kText;   ///< What ReplaySome renders next
    uint32_t next = 0;     ///< Byte, label or style run it starts at
};

/// One decompilation of a class for a source page. The worker reads the class through a
/// loader of the workers' own, kept for later jobs (the frame's loaders keep caches and open
/// files that only the GUI thread may use), renders into a recording and posts the job back to the GUI
/// thread, which from then on owns it alone: it replays the recording into the page, or drops it when the
/// page is gone.
class VkDecompileJob {
public:
    /// Whether a loader of this kind can be opened again on the worker thread.
    static bool CanRunApart(Loader* loader);

    /// loader gives the kind and location of the worker's own loader; alignLines is the
    /// printer's line placement; page receives the result. GUI thread.
    VkDecompileJob(Loader* loader, const wxString& entry, bool alignLines, VkJavaSourcePage* page);

    /// Starts the worker; false when no thread could be made (nothing runs then).
    bool Start();
    /// Waits up to milliseconds for the worker to finish; true when it did.
    bool WaitFinished(long milliseconds);
    /// Asks the worker to finish soon: the methods it has not analysed yet become listings.
    void Stop() { stop = true; }
    /// Decompilations whose worker has not ended yet, in the whole process.
    static int GetRunningCount() { return running.load(); }
    /// Waits up to milliseconds for every worker to end; true when none runs.
    static bool WaitForAll(long milliseconds);
    /// Closes the loaders the workers keep between jobs (those not in use).
    static void ReleaseLoaders();

    // Written by the worker before it finishes; read by the GUI thread after.
    /// The rendered document; the page takes it over to put it in place
    std::unique_ptr<VkRecordedSource> source{new VkRecordedSource};
    bool failed = false;     ///< The class could not be shown
    wxString error;          ///< Why, when failed
    unsigned major = 0;      ///< Class file version the printer recorded
    unsigned minor = 0;

    bool applied = false;             ///< The GUI thread has put the result in place; GUI only
    wxWeakRef<VkJavaSourcePage> page; ///< The page waiting for the result; GUI thread only

private:
    /// The worker's body: decompile, signal, post the job back.
    void Run();

    class Worker;
    int loaderKind;                  ///< Which loader class the worker opens
    wxString loaderLocation;         ///< Its location, a copy of its own
    wxString entry;                  ///< The class's entry path, a copy of its own
    bool alignLines;                 ///< Statements placed at their source lines
    std::atomic<bool> stop{false};   ///< Read by the decompiler between methods
    wxSemaphore finished;            ///< Posted once the result is complete
    static std::atomic<int> running; ///< Workers not ended yet
};
