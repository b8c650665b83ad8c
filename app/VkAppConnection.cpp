// One hand-over connection: reads a later start's frames within limits and carries its
// input path to the main frame.
#include "app/VkAppConnection.h"

#include "app/VkAppServer.h"
#include "app/VkFrame.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/socket.h>
#include <wx/strconv.h>
#include <wx/time.h>

#include <cstring>

namespace {

/// A little-endian 32-bit length, the byte order of the toolkit's data streams.
uint32_t ReadLength(const unsigned char* bytes) {
    // Each byte is widened before its shift: left as int, a top byte of 0x80 or more would be
    // shifted into the sign bit. The bytes F4 01 00 00 give 500.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

/// Bytes read from the socket at a time.
const size_t kChunkSize = 4096;

} // namespace

VkAppConnection::VkAppConnection(wxSocketBase* socket, VkAppServer* server)
    : socket(socket), server(server), startTime(wxGetLocalTimeMillis().GetValue()) {}

VkAppConnection::~VkAppConnection() {
    // Destroy defers the deletion to idle time, past any event already queued for it.
    socket->Notify(false);
    socket->Destroy();
}

bool VkAppConnection::Receive(wxArrayString* paths) {
    char chunk[kChunkSize];
    for (;;) {
        socket->Read(chunk, sizeof(chunk));
        if (socket->Error()) {
            // This is the normal end of a read when the socket has no more data; the connection
            // stays open and waits for the next event.
            if (socket->LastError() == wxSOCKET_WOULDBLOCK) {
                return socket->IsConnected();
            }
            return false;
        }
        const size_t count = socket->LastReadCount();
        if (count == 0) {
            // Nothing more for now; a peer that closed its end is reported by a lost event.
            return socket->IsConnected() && !socket->IsClosed();
        }
        // Parsing after each chunk keeps `pending` within one frame's limit and one chunk.
        pending.AppendData(chunk, count);
        if (!Parse(paths)) {
            return false;
        }
    }
}

// Each pass takes one whole frame from the front of `pending` or returns true to wait for more
// bytes. Paths found before a false result stay in `paths`: an execute request followed by a
// disconnect in one chunk adds its path and then returns false, so the caller has to use `paths`
// whatever the result.
bool VkAppConnection::Parse(wxArrayString* paths) {
    for (;;) {
        const unsigned char* bytes = static_cast<const unsigned char*>(pending.GetData());
        const size_t size = pending.GetDataLen();
        if (size == 0) {
            return true;
        }
        if (!connected) {
            if (bytes[0] != kConnect) {
                wxLogDebug("VkAppConnection::Receive: Expected a connect request, got code %u.", bytes[0]);
                return false;
            }
            // The header is the code byte and four length bytes. The code was tested first, so a
            // wrong peer is dropped on its first byte.
            if (size < 5) {
                return true;
            }
            const uint32_t length = ReadLength(bytes + 1);
            // Tested before waiting for the topic's bytes; otherwise a huge claimed length would
            // keep `pending` growing.
            if (length > kMaxTopicLength) {
                wxLogDebug("VkAppConnection::Receive: A topic of %u bytes exceeds the limit.", length);
                return false;
            }
            if (size < 5 + static_cast<size_t>(length)) {
                return true;
            }
            const wxString topic = wxString::FromUTF8(reinterpret_cast<const char*>(bytes + 5), length);
            Consume(5 + length);
            // FromUTF8 gives an empty string for invalid bytes, so an empty result from a non-zero
            // length means a bad topic, and the server is not asked about it.
            const bool accepted = (length == 0 || !topic.empty()) && server->OnAcceptConnection(topic);
            const unsigned char reply = accepted ? kConnect : kFail;
            // The client waits for this one byte before it sends its path, so a refusal is
            // answered too.
            socket->Write(&reply, 1);
            if (!accepted) {
                return false;
            }
            connected = true;
            continue;
        }
        if (bytes[0] == kDisconnect) {
            return false;
        }
        if (bytes[0] != kExecute) {
            wxLogDebug("VkAppConnection::Receive: Request code %u is not served.", bytes[0]);
            return false;
        }
        // Here the header is six bytes: code, format and length. The path "/a.jar" with its NUL
        // has length 7 and makes a frame of 13 bytes.
        if (size < 6) {
            return true;
        }
        const uint8_t format = bytes[1];
        const uint32_t length = ReadLength(bytes + 2);
        if (length > kMaxExecuteSize) {
            wxLogDebug("VkAppConnection::Receive: An execute request of %u bytes exceeds the limit.", length);
            return false;
        }
        if (size < 6 + static_cast<size_t>(length)) {
            return true;
        }
        wxString path;
        // Decoding comes before Consume because `bytes` points into `pending`, whose contents
        // Consume moves.
        if (!DecodeText(bytes + 6, length, format, &path)) {
            wxLogDebug("VkAppConnection::Receive: An execute request that is not text.");
            return false;
        }
        Consume(6 + length);
        paths->Add(path);
    }
}

// `size` must not exceed the data held, or `rest` would wrap to a huge number; Parse calls this
// only once the whole frame is present. The ranges may overlap, hence memmove.
void VkAppConnection::Consume(size_t size) {
    char* data = static_cast<char*>(pending.GetData());
    const size_t rest = pending.GetDataLen() - size;
    memmove(data, data + size, rest);
    pending.SetDataLen(rest);
}

bool VkAppConnection::DecodeText(const void* data, size_t size, uint8_t format, wxString* text) {
    const char* bytes = static_cast<const char*>(data);
    switch (format) {
    case kText:
    case kUtf8Text: {
        // Bounded by `size`, since the sender may have left out the NUL.
        const size_t length = strnlen(bytes, size);
        *text = format == kUtf8Text ? wxString::FromUTF8(bytes, length) : wxString(bytes, wxConvLibc, length);
        // An empty result is good only when there was nothing to decode; otherwise the conversion
        // failed.
        return length == 0 || !text->empty();
    }
    case kUtf16Text:
    case kUtf32Text: {
        const size_t unit = format == kUtf16Text ? 2 : 4;
        size_t length = 0;
        // Moves in whole units, so a zero byte inside a UTF-16 character does not end the text. A
        // leftover part of a unit is ignored: 5 bytes of UTF-16 without a NUL give a length of 4.
        while (length + unit <= size && memcmp(bytes + length, "\0\0\0\0", unit) != 0) {
            length += unit;
        }
        wxMBConvUTF16 utf16;
        wxMBConvUTF32 utf32;
        // The cast gives both branches the common base type, so `conv` refers to one of the two
        // converters above, which must live until the conversion is done.
        const wxMBConv& conv = format == kUtf16Text ? static_cast<const wxMBConv&>(utf16) : utf32;
        *text = wxString(bytes, conv, length);
        return length == 0 || !text->empty();
    }
    default:
        return false;
    }
}

bool VkAppConnection::OnExecute(const wxString& path) {
    // A top window of another type gives null, just as a missing application or window does; the
    // path is then dropped with only a log entry, and the result is still true.
    VkFrame* frame = dynamic_cast<VkFrame*>(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    if (frame == nullptr) {
        wxLogError("VkAppConnection::OnExecute: Main frame not found.");
        return true;
    }
    frame->HandOver(path);
    return true;
}
