// How long the real window cannot answer while it shows a very large class: a 10 ms timer
// ticks on the event loop throughout, and the longest gap between two ticks is the longest
// event. For each class file given, the window opens it, waits until the page holds the
// whole source, idles 1.5 s and scrolls to the end; the figures are the time until the
// source was complete, the longest gap and the three longest, first for the window idling
// alone (what the machine's other load costs). bench/class-page-gaps.sh makes the inputs
// and runs this under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/ClassPageGaps CLASS...
#include "GuiBench.h"
#include "app/VkFrame.h"
#include "gui/VkJavaSourcePage.h"
#include "gui/VkRootNotebook.h"

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) {
    return std::chrono::duration<double, std::milli>(span).count();
}

/// Gaps between the ticks of a 10 ms timer while it runs.
class Ticker {
public:
    Ticker() {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            const Clock::time_point now = Clock::now();
            gaps.push_back(Milliseconds(now - last));
            last = now;
        });
        last = Clock::now();
        timer.Start(10);
    }
    ~Ticker() { timer.Stop(); }
    /// The longest gaps, longest first.
    std::vector<double> Longest(size_t count) const {
        std::vector<double> sorted = gaps;
        std::sort(sorted.begin(), sorted.end(), std::greater<double>());
        sorted.resize(std::min(count, sorted.size()));
        return sorted;
    }
    std::vector<double> gaps;

private:
    wxTimer timer;
    Clock::time_point last;
};

void PrintGaps(const char* what, const Ticker& ticker) {
    const std::vector<double> longest = ticker.Longest(3);
    std::printf("  %s: longest event-loop gaps", what);
    for (double gap : longest)
        std::printf(" %.0f", gap);
    std::printf(" ms\n");
}

void Idle(int milliseconds) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    gui_bench::RunUntil([&] { return Clock::now() >= end; });
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ClassPageGaps CLASS...\n");
        return 2;
    }
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxEventLoop eventLoop;
    wxEventLoopActivator activate(&eventLoop);
    VkFrame* frame = new VkFrame(nullptr);
    frame->SetSize(1200, 900);
    frame->Show();
    {
        Ticker ticker;
        Idle(1500);
        PrintGaps("idle window", ticker);
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const wxString path = wxString::FromUTF8(argv[i]);
        std::printf("%s\n", argv[i]);
        Ticker ticker;
        // Opened from an event of the loop, so that the opening itself counts as an event.
        bool opened = false;
        int result = -1;
        double opening = 0;
        const Clock::time_point start = Clock::now();
        wxTheApp->CallAfter([&] {
            const Clock::time_point called = Clock::now();
            result = frame->OpenFile(path);
            opening = Milliseconds(Clock::now() - called);
            opened = true;
        });
        VkJavaSourcePage* page = nullptr;
        gui_bench::RunUntil(
            [&] {
                if (!opened)
                    return false;
                page = dynamic_cast<VkJavaSourcePage*>(frame->GetRootNotebook()->GetCurrentInnermostPage());
                return result != 0 || page == nullptr || !page->IsDecompiling();
            });
        if (result != 0 || page == nullptr) {
            std::printf("  cannot open it\n");
            status = 1;
            continue;
        }
        const double shown = Milliseconds(Clock::now() - start);
        Idle(1500);
        wxTheApp->CallAfter([page] { page->DocumentEnd(); });
        Idle(1000);
        std::printf("  %d lines, %d bytes, complete after %.0f ms; the opening call took %.0f ms\n",
                    page->GetLineCount(), page->GetLength(), shown, opening);
        PrintGaps("open, idle 1.5 s, scroll to the end", ticker);
        frame->GetRootNotebook()->DeleteAllPages();
        Idle(200);
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return status;
}
