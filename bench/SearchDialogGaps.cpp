// The search dialog's source-text search on a whole archive (guava by default, or the jar in
// VORLEK_BENCH_JAR) in the real window, run under Xvfb: a 5 ms timer ticks on the event loop
// throughout, and the longest gap between two ticks is how long the window could not answer.
// Prints the classes, results, the wall time and that gap, for the catalogue reading and for
// the search, then a second search that finds the texts in the cache; first the same loop
// while the window is idle, which is what the machine's other load alone costs.
//   xvfb-run -a build/bench/SearchDialogGaps
#include "GuiBench.h"
#include "app/VkFrame.h"
#include "gui/VkSearchDialog.h"

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

/// Runs the event loop until done() holds, and returns the longest gap between timer ticks.
double LongestGap(const std::function<bool()>& done, double& seconds) {
    wxTimer timer;
    Clock::time_point last = Clock::now();
    Clock::time_point start = last;
    double longest = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        Clock::time_point now = Clock::now();
        double gap = std::chrono::duration<double, std::milli>(now - last).count();
        longest = std::max(longest, gap);
        last = now;
    });
    timer.Start(5);
    gui_bench::RunUntil(done);
    timer.Stop();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return longest;
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxEventLoop eventLoop;
    wxEventLoopActivator activate(&eventLoop);
    const char* jar = std::getenv("VORLEK_BENCH_JAR");
    VkFrame* frame = new VkFrame(nullptr);
    frame->Show();
    if (frame->OpenFile(jar != nullptr ? wxString::FromUTF8(jar) : wxString("/usr/share/java/guava.jar")) !=
        0) {
        std::fprintf(stderr, "cannot open the archive\n");
        return 1;
    }
    VkSearchDialog* dialog = frame->GetSearchDialog();
    dialog->Show();
    dialog->GetText()->SetValue("return null");
    // The same loop with nothing to do: what the machine's own load costs the window.
    {
        Clock::time_point idleEnd = Clock::now() + std::chrono::milliseconds(1500);
        double seconds = 0;
        double gap = LongestGap([&] { return Clock::now() >= idleEnd; }, seconds);
        std::printf("idle window: longest event-loop gap %.1f ms in %.2f s\n", gap, seconds);
    }
    for (int run = 0; run < 2; ++run) {
        // The first run reads the catalogue first, the second finds the texts in the cache.
        dialog->GetScopeBox()->SetSelection(VkSearchDialog::kScopeSourceText);
        dialog->StartSearch();
        double seconds = 0;
        double gap = LongestGap([&] { return !dialog->IsBusy(); }, seconds);
        std::printf("%s: %u results in %.2f s, longest event-loop gap %.1f ms (%s)\n",
                    run == 0 ? "source text, catalogue and decompiling" : "source text, from the cache",
                    dialog->GetResultCount(), seconds, gap,
                    static_cast<const char*>(dialog->GetStatus()->GetLabel().utf8_str()));
    }
    dialog->GetScopeBox()->SetSelection(VkSearchDialog::kScopeNames);
    dialog->GetText()->SetValue("get");
    Clock::time_point start = Clock::now();
    dialog->StartSearch();
    double seconds = 0;
    LongestGap([&] { return !dialog->IsBusy(); }, seconds);
    std::printf("names: %u results in %.3f s\n", dialog->GetResultCount(),
                std::chrono::duration<double>(Clock::now() - start).count());
    frame->Destroy();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
    return 0;
}
