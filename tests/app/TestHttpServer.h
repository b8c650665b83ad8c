// A small HTTP server on 127.0.0.1 for the update check's tests: it answers each request
// with one canned response, or holds the connection without answering.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shell_testing {

class TestHttpServer {
public:
    /// `status` 0 means: accept, read the request and never answer. A non-empty `raw` is sent
    /// as the whole response instead of one made of the status and the body.
    TestHttpServer(int status, std::string body, std::string raw = std::string())
        : status(status), body(std::move(body)), raw(std::move(raw)) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener, 8) != 0) {
            return;
        }
        socklen_t length = sizeof(address);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { Serve(); });
    }

    ~TestHttpServer() {
        stop = true;
        if (worker.joinable()) {
            worker.join();
        }
        if (listener >= 0) {
            close(listener);
        }
    }

    /// "http://127.0.0.1:PORT", the value for "Update/Site".
    std::string Site() const { return "http://127.0.0.1:" + std::to_string(port); }

    /// Request lines received so far ("GET /vorlek/update/ HTTP/1.1").
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }

private:
    void Serve() {
        // Bounded: the server ends by itself after a minute even if the test forgets it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<int> held;
        while (!stop && std::chrono::steady_clock::now() < end) {
            pollfd waiting{listener, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            const std::string request = ReadRequest(client, end);
            {
                std::lock_guard<std::mutex> lock(mutex);
                requests.push_back(request.substr(0, request.find("\r\n")));
            }
            if (status == 0) {
                held.push_back(client);
                continue;
            }
            const std::string reason = status == 200 ? "OK" : "Not Found";
            const std::string response =
                !raw.empty()
                    ? raw
                    : "HTTP/1.1 " + std::to_string(status) + " " + reason +
                          "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
            size_t sent = 0;
            while (sent < response.size()) {
                const ssize_t n = send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<size_t>(n);
            }
            close(client);
        }
        for (int client : held) {
            close(client);
        }
    }

    std::string ReadRequest(int client, std::chrono::steady_clock::time_point end) {
        std::string request;
        char chunk[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stop &&
               std::chrono::steady_clock::now() < end) {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 50) <= 0) {
                continue;
            }
            const ssize_t n = recv(client, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                break;
            }
            request.append(chunk, static_cast<size_t>(n));
        }
        return request;
    }

    const int status;
    const std::string body;
    const std::string raw;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::string> requests;
    std::thread worker;
};

} // namespace shell_testing
