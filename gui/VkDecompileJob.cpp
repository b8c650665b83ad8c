// Decompiling a class on a worker thread, and replaying its rendering on the GUI thread.
#include "gui/VkDecompileJob.h"

#include "classfile/Decompiler.h"
#include "loader/DirectoryLoader.h"
#include "loader/JarLoader.h"
#include "loader/JdkImageLoader.h"
#include "printer/JavaSourcePrinter.h"
#include "util/Exception.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/time.h>

#include <exception>
#include <memory>

namespace {

enum LoaderKind { kNone, kDirectory, kJar, kJdkImage };

int KindOf(Loader* loader) {
    if (dynamic_cast<DirectoryLoader*>(loader) != nullptr)
        return kDirectory;
    if (dynamic_cast<JarLoader*>(loader) != nullptr)
        return kJar;
    if (dynamic_cast<JdkImageLoader*>(loader) != nullptr)
        return kJdkImage;
    return kNone;
}

/// A string that shares no buffer with the original, for handing to another thread.
wxString Copy(const wxString& text) {
    return wxString(text.wc_str(), text.length());
}

} // namespace

std::atomic<int> VkDecompileJob::running{0};

void VkRecordedSource::SetStyle(uint32_t start, uint32_t length, int style) {
    styles.Add(StyleRun{start, length, style});
}

void VkRecordedSource::LabelLine(uint16_t sourceLine, uint32_t position) {
    labels.Add(Label{sourceLine, position});
}

void VkRecordedSource::SetLineNumberMargin(const wxString& widest) {
    widestLabel = Copy(widest);
}

void VkRecordedSource::ReplayInto(RenderTarget& target) const {
    target.AppendText(static_cast<const char*>(text.GetData()), static_cast<uint32_t>(text.GetDataLen()));
    for (uint32_t i = 0; i < labels.GetCount(); ++i)
        target.LabelLine(labels.Get(i).sourceLine, labels.Get(i).position);
    for (uint32_t i = 0; i < styles.GetCount(); ++i)
        target.SetStyle(styles.Get(i).start, styles.Get(i).length, styles.Get(i).style);
    if (finished) {
        target.SetLineNumberMargin(widestLabel);
        target.Finish();
    }
}

/// The thread that runs one job; it deletes itself when done.
class VkDecompileJob::Worker : public wxThread {
public:
    explicit Worker(VkDecompileJob* job) : wxThread(wxTHREAD_DETACHED), job(job) {}

protected:
    ExitCode Entry() override {
        job->Run();
        return nullptr;
    }

private:
    VkDecompileJob* job; ///< Handed to the GUI thread at the end of Run
};

bool VkDecompileJob::CanRunApart(Loader* loader) {
    return KindOf(loader) != kNone;
}

VkDecompileJob::VkDecompileJob(Loader* loader, const wxString& entry, bool alignLines, VkJavaSourcePage* page)
    : page(page), loaderKind(KindOf(loader)), loaderLocation(Copy(loader->GetLocation())), entry(Copy(entry)),
      alignLines(alignLines) {}

bool VkDecompileJob::Start() {
    Worker* worker = new Worker(this);
    ++running;
    if (worker->Run() != wxTHREAD_NO_ERROR) {
        --running;
        delete worker;
        return false;
    }
    return true;
}

bool VkDecompileJob::WaitFinished(long milliseconds) {
    return finished.WaitTimeout(static_cast<unsigned long>(milliseconds < 0 ? 0 : milliseconds)) ==
           wxSEMA_NO_ERROR;
}

bool VkDecompileJob::WaitForAll(long milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (running.load() > 0 && wxGetLocalTimeMillis() < end)
        wxMilliSleep(10);
    return running.load() == 0;
}

void VkDecompileJob::Run() {
    try {
        std::unique_ptr<Loader> loader;
        if (loaderKind == kDirectory)
            loader.reset(new DirectoryLoader(loaderLocation));
        else if (loaderKind == kJar)
            loader.reset(new JarLoader(loaderLocation));
        else
            loader.reset(new JdkImageLoader(loaderLocation));
        JavaSourcePrinter printer(&source, &source.links);
        printer.SetLinePlacement(alignLines);
        Decompiler::DecompileClass(*loader, printer, entry, &stop);
        major = printer.GetMajorVersion();
        minor = printer.GetMinorVersion();
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised);
        failed = true;
        error = Copy(failure->GetMessage());
    } catch (const std::exception& raised) {
        // Out of memory, typically: the page reports it like any other failure.
        failed = true;
        error = wxString::FromUTF8(raised.what());
    }
    // From here on the GUI thread may read the result; this thread touches the job no more
    // than to hand it over.
    VkDecompileJob* job = this;
    finished.Post();
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app != nullptr)
        app->CallAfter([job] { VkJavaSourcePage::DecompileJobEnded(job); });
    --running;
}
