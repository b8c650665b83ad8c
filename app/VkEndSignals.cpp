// Ending the window from outside: the session's logout, kill, or Ctrl+C in a terminal.
#include "app/VkEndSignals.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

/// The pipe's write end, for the signal handler: a handler can reach nothing else safely.
std::atomic<int> signalPipe{-1};

extern "C" void OnEndSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int fd = signalPipe.load();
    if (fd >= 0)
        (void)!write(fd, &byte, 1);
    errno = saved;
}

/// On the GUI thread: the main frame closes as if the user closed it. A second signal
/// while it goes finds no top window and ends the loop.
void CloseForSignal() {
    if (!wxTheApp)
        return;
    wxWindow* top = wxTheApp->GetTopWindow();
    if (top && !top->IsBeingDeleted())
        top->Close(true);
    else
        wxTheApp->ExitMainLoop();
}

} // namespace

VkEndSignals::VkEndSignals() {
    int expected = -1;
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // The handler must never block the thread it interrupts.
    fcntl(pipeFds[1], F_SETFL, fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
    if (!signalPipe.compare_exchange_strong(expected, pipeFds[1])) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        pipeFds[0] = pipeFds[1] = -1;
        return;
    }
    watcher = std::thread([this] { Watch(); });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    installed = true;
}

VkEndSignals::~VkEndSignals() {
    if (!installed)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    signalPipe.store(-1);
    // The watcher reads the end of the pipe and returns.
    close(pipeFds[1]);
    watcher.join();
    close(pipeFds[0]);
}

void VkEndSignals::Watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = read(pipeFds[0], &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (wxTheApp)
            wxTheApp->CallAfter(&CloseForSignal);
    }
}
