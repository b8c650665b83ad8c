// A later start's side of the single-instance hand-over.
#include "app/VkAppClient.h"

#include "app/VkAppConnection.h"
#include "app/VkAppServer.h"

#include <wx/buffer.h>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

/// Appends a little-endian 32-bit length, the byte order of the toolkit's data streams.
void AppendLength(wxMemoryBuffer* frame, uint32_t length) {
    // The bytes are split by shifting, so the result does not depend on the machine's byte order:
    // 300 is 0x12C and goes out as 2C 01 00 00.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    frame->AppendData(bytes, sizeof(bytes));
}

bool SendAll(int fd, const wxMemoryBuffer& frame) {
    const char* data = static_cast<const char*>(frame.GetData());
    size_t sent = 0;
    while (sent < frame.GetDataLen()) {
        // send may take only part of the data, hence the offset and the loop. MSG_NOSIGNAL turns a
        // peer that has closed into an error return; otherwise SIGPIPE would by default end the
        // process.
        const ssize_t n = send(fd, data + sent, frame.GetDataLen() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // A signal interrupted the call before anything was sent, so the same bytes are tried
            // again. Other errors, an expired send timeout among them, give up.
            continue;
        } else {
            return false;
        }
    }
    return true;
}

/// A connected socket to `path` with send and receive timeouts, or -1.
int ConnectTo(const wxString& path) {
    const wxScopedCharBuffer name = path.fn_str();
    sockaddr_un address{};
    // The comparison is >= because the terminating NUL needs a place in sun_path too. It must
    // precede the strcpy below, which does not check the size.
    if (strlen(name.data()) >= sizeof(address.sun_path)) {
        return -1;
    }
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, name.data());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    timeval timeout{VkAppClient::kTimeout, 0};
    // Set before connect, so that no later call on this socket can wait without limit for a peer
    // that has stopped answering.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool VkAppClient::AnyoneListens(const wxString& service) {
    const wxString socketPath = VkAppServer::GetServicePath(service);
    if (socketPath.empty())
        return false;
    // Connecting is the whole test: nothing is sent. The kernel completes the connection from the
    // listen queue, so the instance need not have reached its accept call.
    const int fd = ConnectTo(socketPath);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool VkAppClient::HandOver(const wxString& service, const wxString& path) {
    return HandOver(service, path, kVkAppTopic);
}

bool VkAppClient::HandOver(const wxString& service, const wxString& path, const wxString& topic) {
    const wxString socketPath = VkAppServer::GetServicePath(service);
    const wxScopedCharBuffer topicText = topic.utf8_str();
    const wxScopedCharBuffer pathText = path.utf8_str();
    // These are the limits the receiving side enforces, checked here before connecting. The path's
    // NUL counts, so with 8192 the longest path has 8191 bytes of UTF-8.
    if (socketPath.empty() || topicText.length() > VkAppConnection::kMaxTopicLength ||
        pathText.length() + 1 > VkAppConnection::kMaxExecuteSize) {
        return false;
    }
    const int fd = ConnectTo(socketPath);
    if (fd < 0) {
        return false;
    }
    wxMemoryBuffer request;
    request.AppendByte(static_cast<char>(VkAppConnection::kConnect));
    AppendLength(&request, static_cast<uint32_t>(topicText.length()));
    request.AppendData(topicText.data(), topicText.length());
    unsigned char reply = 0;
    // Starts as a failure, so when the request cannot be sent the code falls through to the close
    // with `sent` still false.
    ssize_t received = -1;
    if (SendAll(fd, request)) {
        do {
            received = recv(fd, &reply, 1, 0);
        } while (received < 0 && errno == EINTR);
    }
    bool sent = false;
    // The path goes out only after the topic was accepted. A kFail reply, a closed connection (0
    // bytes) and a timeout (-1) all end here with false.
    if (received == 1 && reply == VkAppConnection::kConnect) {
        // The text travels with its NUL, as the toolkit's client sends it.
        wxMemoryBuffer execute;
        execute.AppendByte(static_cast<char>(VkAppConnection::kExecute));
        execute.AppendByte(static_cast<char>(VkAppConnection::kUtf8Text));
        AppendLength(&execute, static_cast<uint32_t>(pathText.length() + 1));
        // With the NUL included, an empty path still forms a valid request, of length 1.
        execute.AppendData(pathText.data(), pathText.length() + 1);
        // The disconnect travels in the same buffer as the path. No answer is awaited, so true
        // means that the bytes were handed to the socket, not that the file was opened.
        execute.AppendByte(static_cast<char>(VkAppConnection::kDisconnect));
        sent = SendAll(fd, execute);
    }
    close(fd);
    return sent;
}
