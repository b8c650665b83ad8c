// Ending the window from outside: the session's logout, kill, or Ctrl+C in a terminal.
#pragma once

#include <atomic>
#include <thread>

/// Turns SIGTERM, SIGINT and SIGHUP into a close of the main frame on the GUI thread, so
/// the layout is saved and the instance lock and socket go with the process. The signal
/// handler only writes a byte to a pipe; a thread waiting on the pipe posts the close to the
/// application, which wakes the toolkit's loop. (The toolkit's own signal handling runs only
/// when some other event arrives, so an idle window would never see the signal.)
class VkEndSignals {
public:
    /// Installs the handlers; a second instance in one process is refused (false from
    /// IsInstalled()).
    VkEndSignals();
    /// Restores the default handlers and ends the thread.
    ~VkEndSignals();
    VkEndSignals(const VkEndSignals&) = delete;
    VkEndSignals& operator=(const VkEndSignals&) = delete;

    bool IsInstalled() const { return installed; }

private:
    void Watch();

    int pipeFds[2] = {-1, -1};
    bool installed = false;
    std::thread watcher;
};
