// What the benchmarks of the real window share: the application without its start-up, and
// the event loop run until a condition holds.
#pragma once

#include "app/VkApp.h"

#include <wx/evtloop.h>

#include <functional>

/// The application without its start-up: the benchmark makes its own frame.
class BenchApp : public VkApp {
public:
    bool OnInit() override { return true; }
    int OnExit() override { return 0; }
};

namespace gui_bench {

/// Runs the event loop until done() holds: the events, what CallAfter queued, idle time.
inline void RunUntil(const std::function<bool()>& done) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (!done()) {
        while (loop->Pending())
            loop->Dispatch();
        loop->DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

} // namespace gui_bench
