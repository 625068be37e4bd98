/*
 * Listens on a free loopback port and plays back one scripted answer per connection. An acceptor
 * thread gives each client its own thread, which reads the whole request, records it, looks up the
 * answer by method and path, and sends it with the fault that its kind calls for. Scripts, records
 * and the thread list are shared between these threads and the test under one mutex, while the
 * stop flag and byte counter are atomic. Script an answer before the client asks for it, since a
 * request without one gets a 404.
 */
#pragma once
// A loopback HTTP server on raw sockets that misbehaves on purpose: short bodies, connections
// reset mid-body, stalls, floods and drips. Each path gets a scripted answer; every request is recorded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Tests fill this by position, so the field order matters: kind, status, body, declared length.
struct FaultAnswer {
    enum class Kind {
        Respond,       ///< status and body as given
        ShortBody,     ///< announces `declaredLength` but sends only `body`, then closes
        ResetMidBody,  ///< announces `declaredLength`, sends `body`, then resets the connection
        Stall,         ///< reads the request and never answers
        Flood,         ///< no Content-Length, then `declaredLength` bytes as fast as the peer reads
        Drip,          ///< announces `declaredLength`, then sends one byte every 100 ms
    };
    Kind kind = Kind::Respond;
    int status = 200;
    std::string body;
    // Ignored for Respond, which announces the real body size, and for Stall, which sends nothing.
    size_t declaredLength = 0;
};

struct FaultRequest {
    // `head` is the request line and headers without the blank line that ends them.
    std::string method, path, body, head;
};

class FaultServer {
public:
    FaultServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Zeroed, so the port is 0 and the kernel picks a free one; getsockname reads it back
        // below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the socket listens and the port is known. Clients can connect as soon
        // as the constructor returns.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~FaultServer() {
        // Set before the listener is shut down, so that the accept loop finds the flag when its
        // accept call fails.
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& thread : connections_) thread.join();
    }

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    // Scripting the same method and path again replaces the earlier answer. The path must match
    // the request line exactly, query included.
    void answer(const std::string& method, const std::string& path, FaultAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_[method + " " + path] = std::move(answer);
    }

    /// Body bytes handed to the kernel for Flood and Drip answers, all connections together.
    size_t bytesSent() const { return bytesSent_; }

    // Returns a copy, because connection threads may still be appending.
    std::vector<FaultRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t count(const std::string& method) const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& request : requests_) n += request.method == method;
        return n;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            // Taken only after accept returns, so waiting for a client never blocks the test's own
            // calls.
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        // The head may arrive in pieces, so the search is repeated after each read. A client that
        // leaves before the blank line is not recorded.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                close(client);
                return;
            }
            data.append(buffer, static_cast<size_t>(got));
        }
        FaultRequest request;
        request.head = data.substr(0, headEnd);
        const size_t space = request.head.find(' ');
        request.method = request.head.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so 6 − 3 − 1 = 2 characters are taken:
        // "/a".
        request.path = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
        size_t contentLength = 0;
        if (const size_t at = request.head.find("Content-Length: "); at != std::string::npos)
            contentLength = std::stoul(request.head.substr(at + 16));
        // The last read may have brought the start of the body along with the head.
        std::string body = data.substr(headEnd + 4);
        while (body.size() < contentLength) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            body.append(buffer, static_cast<size_t>(got));
        }
        request.body = body;

        FaultAnswer answer{FaultAnswer::Kind::Respond, 404, "not scripted", 0};
        {
            // Recorded before anything is sent, so a client that has its answer is already in the
            // log. The lock ends here, and a long flood or drip does not hold it.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (auto found = answers_.find(request.method + " " + request.path); found != answers_.end())
                answer = found->second;
        }

        if (answer.kind == FaultAnswer::Kind::Stall) {
            while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(client);
            return;
        }
        const size_t length =
            answer.kind == FaultAnswer::Kind::Respond ? answer.body.size() : answer.declaredLength;
        // Without a length the client can't refuse a flood by its header; it has to count the
        // bytes.
        const std::string lengthLine = answer.kind == FaultAnswer::Kind::Flood
                                           ? ""
                                           : "Content-Length: " + std::to_string(length) + "\r\n";
        const std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n" + lengthLine +
                                 "Connection: close\r\n\r\n";
        sendAll(client, head + answer.body);
        if (answer.kind == FaultAnswer::Kind::Flood) flood(client, length);
        if (answer.kind == FaultAnswer::Kind::Drip) drip(client, length);
        if (answer.kind == FaultAnswer::Kind::ResetMidBody) {
            // A zero linger time turns close() into a reset.
            linger reset{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        } else {
            // Ends the stream in the normal way after the data. For ShortBody the client sees it
            // end before the announced length is reached.
            shutdown(client, SHUT_WR);
        }
        close(client);
    }

    /// Sends `length` filler bytes, stopping early when the peer hangs up.
    void flood(int client, size_t length) {
        const std::string chunk(64 * 1024, 'x');
        for (size_t sent = 0; sent < length && !stopping_;) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the test process.
            const ssize_t n = send(client, chunk.data(), std::min(chunk.size(), length - sent), MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
            bytesSent_ += static_cast<size_t>(n);
        }
    }

    void drip(int client, size_t length) {
        // At ten bytes a second, 4096 bytes would take nearly seven minutes.
        for (size_t sent = 0; sent < length && !stopping_; ++sent) {
            if (send(client, "x", 1, MSG_NOSIGNAL) != 1) return;
            ++bytesSent_;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    static void sendAll(int client, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // One send may take only part of the data, so the loop goes on from where it stopped.
            const ssize_t n = send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> bytesSent_{0};
    std::thread acceptor_;
    // Guards connections_, answers_ and requests_; mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::map<std::string, FaultAnswer> answers_;
    std::vector<FaultRequest> requests_;
};

}  // namespace testing_support
