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
// and redirects are not followed. Each transfer gets a 10 s connect and a 30 s total timeout.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post };

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    /// Sent as is for POST (set a Content-Type header to match).
    std::string body;
    /// Extra header lines, "Name: value".
    std::vector<std::string> headers;
    /// Handed back unchanged in the response.
    std::string tag;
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
};

class Http {
public:
    using Callback = std::function<void(const HttpResponse&)>;

    static constexpr std::chrono::milliseconds DefaultConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds DefaultTotalTimeout{30'000};

    static Http& getInstance();

    void get(const std::string& url, Callback callback, const std::string& tag = {});
    void post(const std::string& url, std::string body, Callback callback, const std::string& tag = {},
              std::vector<std::string> headers = {});
    /// Queues the request; the callback (which may be empty) runs once on the main thread.
    void send(HttpRequest request, Callback callback);

    /// Timeouts for requests sent from now on (tests shorten them; the defaults stay for the game).
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
    std::chrono::milliseconds getConnectTimeout() const;
    std::chrono::milliseconds getTotalTimeout() const;

    /// Transfers queued or running on the worker (their callbacks not yet handed over).
    size_t getPendingCount() const;

    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;
    ~Http();

private:
    Http();
    struct Transfer;
    void run();

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> queued_;
    size_t pending_ = 0;
    bool stopping_ = false;
    std::chrono::milliseconds connectTimeout_ = DefaultConnectTimeout;
    std::chrono::milliseconds totalTimeout_ = DefaultTotalTimeout;
    void* multi_ = nullptr;  // CURLM*, owned by the worker after construction
    std::thread worker_;
};

}  // namespace engine
