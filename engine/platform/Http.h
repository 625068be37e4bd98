#pragma once
// Asynchronous HTTP GET and POST on one libcurl worker thread. Callbacks run on the main thread:
// the worker hands each finished transfer to App::post, so a response is seen at the start of a
// later frame, never inside the call that sent the request.
//
//     engine::Http::getInstance().get(url, [](const engine::HttpResponse& response) {
//         if (response.succeeded) use(response.body);
//     });
//
// HTTPS checks the peer's certificate and host name; only http:// and https:// URLs are fetched
// and redirects are not followed. Every transfer is bounded: its body by the request's
// maxBodyBytes (256 KiB unless the caller asks for more), its time by a 10 s connect, a 30 s total
// and a low-speed limit (under 1 KiB/s for 10 s). An answer past its cap is cut off and reported
// as a failure with `tooLarge` set; nothing of it is handed over.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post };

/// Time limits of one transfer. A zero field takes the worker's default (see Http::setTimeouts).
struct HttpTimeouts {
    /// Until the connection (TLS included) is up.
    std::chrono::milliseconds connect{0};
    /// The whole transfer, connect to last byte.
    std::chrono::milliseconds total{0};
    /// A transfer averaging fewer than lowSpeedBytes bytes a second over lowSpeedTime is cut off
    /// (a server that drips its answer).
    long lowSpeedBytes = 0;
    std::chrono::seconds lowSpeedTime{0};
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    /// Sent as is for POST (set a Content-Type header to match).
    std::string body;
    /// Extra header lines, "Name: value".
    std::vector<std::string> headers;
    /// Handed back unchanged in the response.
    std::string tag;
    /// Most bytes of response body accepted, whatever the status; 0 means DefaultMaxBodyBytes.
    size_t maxBodyBytes = 0;
    HttpTimeouts timeouts;
};

struct HttpResponse {
    /// The transfer completed and the status is 200 to 299.
    bool succeeded = false;
    /// The HTTP status; 0 when no response arrived.
    long responseCode = 0;
    std::vector<char> body;
    /// What went wrong below HTTP (connection refused, timeout, truncated body); empty when a
    /// response arrived, whatever its status.
    std::string errorText;
    std::string tag;
    /// The answer was longer than the request's maxBodyBytes: cut off, body empty, not succeeded.
    bool tooLarge = false;
};

class Http {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    /// Settings files, catalogues and other small answers.
    static constexpr size_t DefaultMaxBodyBytes = 256 * 1024;
    static constexpr HttpTimeouts DefaultTimeouts{
        std::chrono::milliseconds(10000), std::chrono::milliseconds(30000), 1024, std::chrono::seconds(10)};

    static Http& getInstance();
    /// Opens libcurl on a thread of its own, so that the first getInstance finds it open (start-up
    /// calls it while other work keeps the main thread busy). Optional.
    static void preloadLibrary();

    void get(const std::string& url, Callback callback, const std::string& tag = {});
    void post(const std::string& url, std::string body, Callback callback);
    /// Queues the request (headers, tag, size cap and limits in its fields); the callback (which
    /// may be empty) runs once on the main thread.
    void send(HttpRequest request, Callback callback);

    /// Limits for requests sent from now on whose own fields are zero (tests shorten them; the
    /// game keeps DefaultTimeouts). A zero field here restores that field's default.
    void setTimeouts(const HttpTimeouts& timeouts);
    HttpTimeouts getTimeouts() const;

    /// Transfers queued or running on the worker (their callbacks not yet handed over).
    size_t getPendingCount() const;

    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;
    ~Http();

private:
    Http();
    struct Transfer;
    void run();
    void wake();
    void stopWorker();
    void failAll(const std::string& problem);
    void handOver(Callback callback, HttpResponse response);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> queued_;
    size_t pending_ = 0;
    bool stopping_ = false;
    HttpTimeouts timeouts_ = DefaultTimeouts;
    std::condition_variable queueChanged_;  // for the worker when libcurl cannot be opened
    void* multi_ = nullptr;                 // CURLM*, null when libcurl cannot be opened
    std::string problem_;                   // why libcurl cannot be used, or empty
    std::thread worker_;
};

}  // namespace engine
