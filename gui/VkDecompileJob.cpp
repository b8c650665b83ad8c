// Decompiling a class on a worker thread, and replaying its rendering on the GUI thread.
#include "gui/VkDecompileJob.h"

#include "pipeline/Decompiler.h"
#include "loader/DirectoryLoader.h"
#include "loader/JarLoader.h"
#include "loader/JdkImageLoader.h"
#include "printer/JavaSourcePrinter.h"
#include "util/Exception.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/time.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <sys/stat.h>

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

/// The workers' loaders, kept between jobs: opening an archive's directory or a runtime
/// image's index again for every class costs more than most classes take to decompile (a
/// JDK image takes seconds). Each loader is lent to one worker at a time.
class LoaderPool {
public:
    /// A loader of kind for location that no other worker uses; raises the loader's
    /// exception when it cannot be opened.
    Loader* Borrow(int kind, const wxString& location) {
        // An archive or image rewritten since it was opened is opened anew.
        const long long stamp = Stamp(location);
        {
            wxMutexLocker lock(mutex);
            for (uint32_t i = slots.GetCount(); i > 0; --i) {
                Slot* slot = slots.Get(i - 1);
                if (slot->lent || slot->kind != kind || slot->location != location)
                    continue;
                if (slot->stamp != stamp) {
                    delete slots.RemoveAt(i - 1);
                    continue;
                }
                slot->lent = true;
                return slot->loader.get();
            }
        }
        // Opened outside the lock: it may take long, and other workers go on meanwhile.
        std::unique_ptr<Loader> opened;
        if (kind == kDirectory)
            opened.reset(new DirectoryLoader(location));
        else if (kind == kJar)
            opened.reset(new JarLoader(location));
        else
            opened.reset(new JdkImageLoader(location));
        Slot* slot = new Slot{std::move(opened), kind, Copy(location), stamp, true};
        wxMutexLocker lock(mutex);
        slots.Add(slot);
        return slot->loader.get();
    }

    /// Gives a loader back; the least recently used idle ones beyond the bound are closed.
    void Return(Loader* loader) {
        wxMutexLocker lock(mutex);
        for (uint32_t i = 0; i < slots.GetCount(); ++i) {
            if (slots.Get(i)->loader.get() == loader) {
                Slot* slot = slots.RemoveAt(i);
                slot->lent = false;
                slots.Add(slot); // the most recently used last
                break;
            }
        }
        uint32_t idle = 0;
        for (uint32_t i = slots.GetCount(); i > 0; --i) {
            if (!slots.Get(i - 1)->lent && ++idle > kMaxIdle)
                delete slots.RemoveAt(i - 1);
        }
    }

    /// Closes every idle loader.
    void Clear() {
        wxMutexLocker lock(mutex);
        for (uint32_t i = slots.GetCount(); i > 0; --i) {
            if (!slots.Get(i - 1)->lent)
                delete slots.RemoveAt(i - 1);
        }
    }

private:
    struct Slot {
        std::unique_ptr<Loader> loader; ///< Owned
        int kind;                       ///< Its LoaderKind
        wxString location;              ///< Where it was opened
        long long stamp;                ///< Stamp of the location when it was opened
        bool lent;                      ///< A worker uses it now
    };
    /// Size and modification time of a file in one number (0 for a folder or a missing file).
    static long long Stamp(const wxString& location) {
        struct stat info;
        if (stat(location.fn_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return 0;
        return static_cast<long long>(info.st_mtim.tv_sec) * 1000000007LL +
               static_cast<long long>(info.st_mtim.tv_nsec) + static_cast<long long>(info.st_size) * 31;
    }
    static constexpr uint32_t kMaxIdle = 4;
    wxMutex mutex;       ///< Guards slots
    PtrList<Slot> slots; ///< Open loaders, least recently used first
};

LoaderPool& Pool() {
    static LoaderPool pool;
    return pool;
}

// The JDK's runtime image from the pool, for the supertypes of platform classes; null when
// the machine has none or it cannot be read (the analysis then keeps the declared types).
Loader* BorrowPlatformImage() {
    wxString image = JdkImageLoader::FindPlatformImage();
    if (image.IsEmpty())
        return nullptr;
    try {
        return Pool().Borrow(kJdkImage, image);
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised);
        wxLogDebug(wxS("Platform image '%s': %s"), image, failure->GetMessage());
        return nullptr;
    }
}

} // namespace

void VkDecompileJob::ReleaseLoaders() {
    Pool().Clear();
}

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

namespace {
const uint32_t kTextBytesPerUnit = 32;
const uint32_t kUnitsPerLabel = 8;
} // namespace

uint32_t VkRecordedSource::GetWork() const {
    const uint64_t work = text.GetDataLen() / kTextBytesPerUnit + uint64_t(labels.GetCount()) * kUnitsPerLabel +
                          styles.GetCount();
    return work > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(work);
}

void VkRecordedSource::ReplayInto(RenderTarget& target) {
    while (!ReplaySome(target, 0xFFFFFFFFu)) {
    }
}

bool VkRecordedSource::ReplaySome(RenderTarget& target, uint32_t work) {
    uint64_t left = work == 0 ? 1 : work;
    if (phase == kText) {
        const char* bytes = static_cast<const char*>(text.GetData());
        const uint32_t size = static_cast<uint32_t>(text.GetDataLen());
        uint64_t end = std::min<uint64_t>(size, next + left * kTextBytesPerUnit);
        if (end < size) {
            // A piece ends after a line where it can, and never inside a character.
            uint32_t cut = static_cast<uint32_t>(end);
            while (cut > next && bytes[cut - 1] != '\n')
                --cut;
            if (cut == next) {
                cut = static_cast<uint32_t>(end);
                while (cut > next + 1 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
                    --cut;
            }
            end = cut;
        }
        if (end > next)
            target.AppendText(bytes + next, static_cast<uint32_t>(end) - next);
        left -= std::min<uint64_t>(left, (end - next) / kTextBytesPerUnit);
        next = static_cast<uint32_t>(end);
        if (next < size)
            return false;
        phase = kLabels;
        next = 0;
    }
    if (phase == kLabels) {
        for (; next < labels.GetCount() && left > 0; ++next, left -= std::min<uint64_t>(left, kUnitsPerLabel))
            target.LabelLine(labels.Get(next).sourceLine, labels.Get(next).position);
        if (next < labels.GetCount())
            return false;
        phase = kStyles;
        next = 0;
    }
    if (phase == kStyles) {
        for (; next < styles.GetCount() && left > 0; ++next, --left)
            target.SetStyle(styles.Get(next).start, styles.Get(next).length, styles.Get(next).style);
        if (next < styles.GetCount())
            return false;
        phase = kEnd;
    }
    if (phase == kEnd) {
        if (finished) {
            target.SetLineNumberMargin(widestLabel);
            target.Finish();
        }
        phase = kDone;
    }
    return true;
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
    Loader* loader = nullptr;
    Loader* platform = nullptr;
    try {
        loader = Pool().Borrow(loaderKind, loaderLocation);
        platform = BorrowPlatformImage();
        JavaSourcePrinter printer(source.get(), &source->links);
        printer.SetLinePlacement(alignLines);
        Decompiler::DecompileClass(*loader, printer, entry, &stop, nullptr, platform);
        major = printer.GetMajorVersion();
        minor = printer.GetMinorVersion();
    } catch (Exception* raised) {
        std::unique_ptr<Exception> failure(raised);
        failed = true;
        error = Copy(DescribeFailure(*failure));
    } catch (const std::exception& raised) {
        // Out of memory, typically: the page reports it like any other failure.
        failed = true;
        error = wxString::FromUTF8(raised.what());
    }
    if (loader != nullptr)
        Pool().Return(loader);
    if (platform != nullptr)
        Pool().Return(platform);
    // From here on the GUI thread may read the result; this thread touches the job no more
    // than to hand it over.
    VkDecompileJob* job = this;
    finished.Post();
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app != nullptr)
        app->CallAfter([job] { VkJavaSourcePage::DecompileJobEnded(job); });
    --running;
}
