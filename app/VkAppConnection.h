// One hand-over connection: carries a later start's input path to the running instance.
#pragma once

#include <wx/arrstr.h>
#include <wx/buffer.h>
#include <wx/string.h>

#include <cstdint>

class wxSocketBase;
class VkAppServer;

/// The running instance's side of one hand-over connection. It reads the frames the toolkit's
/// connection client sends (a connect request naming a topic, execute requests, a disconnect)
/// and checks every length against a limit before it keeps any byte of what follows, so a
/// peer that claims a huge message only loses its connection.
class VkAppConnection {
public:
    /// Message codes of the toolkit's socket IPC, the values its client sends.
    enum Code : uint8_t { kExecute = 1, kFail = 9, kConnect = 10, kDisconnect = 11 };
    /// Data formats of an execute request that carry text.
    enum Format : uint8_t { kText = 1, kUtf16Text = 13, kUtf8Text = 17, kUtf32Text = 18 };
    /// Longest topic taken; the one topic served is a short word.
    static constexpr uint32_t kMaxTopicLength = 256;
    /// Largest execute request taken: one path and its terminating NUL.
    static constexpr uint32_t kMaxExecuteSize = 8192;

    /// `socket` is owned and destroyed with the connection; `server` decides on the topic.
    VkAppConnection(wxSocketBase* socket, VkAppServer* server);
    ~VkAppConnection();
    VkAppConnection(const VkAppConnection&) = delete;
    VkAppConnection& operator=(const VkAppConnection&) = delete;

    /// Reads what the peer sent and handles each whole frame; the paths of complete execute
    /// requests are appended to `paths`. False when the connection must be closed: the peer
    /// went away or said goodbye, broke the protocol, exceeded a limit or was refused.
    bool Receive(wxArrayString* paths);

    /// The path an execute request carries, decoded from its text format (up to the first
    /// NUL); false for a format that is not text or bytes that do not decode.
    static bool DecodeText(const void* data, size_t size, uint8_t format, wxString* text);

    /// Hands a received path to the main frame, which raises itself for an empty path and
    /// otherwise opens the file (or queues it while a modal dialog runs). Runs on the GUI
    /// thread and may show a modal box, so it is static: the connection may be gone by the
    /// time the box closes. Always true.
    static bool OnExecute(const wxString& path);

    /// Milliseconds since 1970 at which the connection was accepted.
    long long GetStartTime() const { return startTime; }

private:
    /// Handles whole frames at the front of `pending`; false to close.
    bool Parse(wxArrayString* paths);
    /// Drops the first `size` bytes of `pending`.
    void Consume(size_t size);

    wxSocketBase* socket;    ///< Owned; destroyed with the connection
    VkAppServer* server;     ///< Decides on the topic; not owned
    wxMemoryBuffer pending;  ///< Bytes received but not yet part of a whole frame
    bool connected = false;  ///< The topic was accepted
    long long startTime = 0; ///< When it was accepted, milliseconds since 1970
};
