#include "engine/platform/Http.h"

// Plain declarations (not the checking macros), so that the functions can be looked up by name.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/RuntimeLibrary.h"

namespace engine {

namespace {

/// Where the write callback puts the body; it refuses bytes past `limit`.
struct BodySink {
    std::vector<char> bytes;
    size_t limit = 0;
    bool overflowed = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t length = size * count;
    if (length > sink->limit - sink->bytes.size()) {
        // Taking fewer bytes than offered makes libcurl abort the transfer (CURLE_WRITE_ERROR).
        sink->overflowed = true;
        return 0;
    }
    sink->bytes.insert(sink->bytes.end(), data, data + length);
    return length;
}

template <typename Duration>
Duration orDefault(Duration value, Duration fallback) {
    return value.count() > 0 ? value : fallback;
}

/// Each zero field of `wanted` filled from `fallback`.
HttpTimeouts filled(const HttpTimeouts& wanted, const HttpTimeouts& fallback) {
    return {orDefault(wanted.connect, fallback.connect), orDefault(wanted.total, fallback.total),
            wanted.lowSpeedBytes > 0 ? wanted.lowSpeedBytes : fallback.lowSpeedBytes,
            orDefault(wanted.lowSpeedTime, fallback.lowSpeedTime)};
}

/// libcurl, opened by the worker when it starts instead of linked: with the TLS, LDAP and Kerberos
/// libraries under it, linking cost every start of the game about 12 ms before main.
struct Curl {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};
Curl curl;  // filled once, before the worker starts

/// Opens libcurl and binds its functions, once; empty when it is open and complete, else why not.
/// Thread-safe: a second caller waits for the first.
const std::string& openCurl() {
    static const std::string problem = [] {
        RuntimeLibrary library("libcurl.so.4");
        library.bind(curl.global_init, "curl_global_init");
        library.bind(curl.multi_init, "curl_multi_init");
        library.bind(curl.multi_cleanup, "curl_multi_cleanup");
        library.bind(curl.multi_wakeup, "curl_multi_wakeup");
        library.bind(curl.multi_add_handle, "curl_multi_add_handle");
        library.bind(curl.multi_remove_handle, "curl_multi_remove_handle");
        library.bind(curl.multi_perform, "curl_multi_perform");
        library.bind(curl.multi_poll, "curl_multi_poll");
        library.bind(curl.multi_info_read, "curl_multi_info_read");
        library.bind(curl.multi_strerror, "curl_multi_strerror");
        library.bind(curl.easy_init, "curl_easy_init");
        library.bind(curl.easy_cleanup, "curl_easy_cleanup");
        library.bind(curl.easy_setopt, "curl_easy_setopt");
        library.bind(curl.easy_getinfo, "curl_easy_getinfo");
        library.bind(curl.easy_strerror, "curl_easy_strerror");
        library.bind(curl.slist_append, "curl_slist_append");
        library.bind(curl.slist_free_all, "curl_slist_free_all");
        return library.problem();
    }();
    return problem;
}

/// The thread Http::preloadLibrary starts; joined when the Http object is made, or at exit.
struct CurlPreload {
    std::thread thread;
    ~CurlPreload() {
        if (thread.joinable()) thread.join();
    }
} curlPreload;

}  // namespace

struct Http::Transfer {
    HttpRequest request;
    Callback callback;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    BodySink body;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl.easy_cleanup(easy);
        if (headerList) curl.slist_free_all(headerList);
    }
};

Http& Http::getInstance() {
    // Destroyed at exit, which stops and joins the worker before libcurl's own clean-up runs.
    static Http http;
    return http;
}

void Http::preloadLibrary() {
    if (!curlPreload.thread.joinable()) curlPreload.thread = std::thread([] { openCurl(); });
}

Http::Http() {
    if (curlPreload.thread.joinable()) curlPreload.thread.join();
    problem_ = openCurl();
    // libcurl starts (and OpenSSL under it) on the thread that makes this object, before its
    // destructor is registered to run at exit: their clean-up at exit then runs after the worker
    // is stopped, never while it starts or works.
    if (problem_.empty()) {
        curl.global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl.multi_init();
        if (!multi_) problem_ = "libcurl could not start";
    }
    worker_ = std::thread([this] { run(); });
}

Http::~Http() {
    stopWorker();
    if (multi_) curl.multi_cleanup(static_cast<CURLM*>(multi_));
}

void Http::stopWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake();
    }
    if (worker_.joinable()) worker_.join();
}

void Http::wake() {
    // Under mutex_. When libcurl cannot be opened, the worker waits on the condition instead of in
    // libcurl's poll.
    if (multi_)
        curl.multi_wakeup(static_cast<CURLM*>(multi_));
    else
        queueChanged_.notify_one();
}

void Http::get(const std::string& url, Callback callback, const std::string& tag) {
    HttpRequest request;
    request.url = url;
    request.tag = tag;
    send(std::move(request), std::move(callback));
}

void Http::post(const std::string& url, std::string body, Callback callback) {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = url;
    request.body = std::move(body);
    send(std::move(request), std::move(callback));
}

void Http::send(HttpRequest request, Callback callback) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->callback = std::move(callback);
    transfer->body.limit =
        transfer->request.maxBodyBytes ? transfer->request.maxBodyBytes : DefaultMaxBodyBytes;
    {
        std::lock_guard lock(mutex_);
        transfer->request.timeouts = filled(transfer->request.timeouts, timeouts_);
        queued_.push_back(std::move(transfer));
        ++pending_;
        wake();
    }
}

void Http::setTimeouts(const HttpTimeouts& timeouts) {
    std::lock_guard lock(mutex_);
    timeouts_ = filled(timeouts, DefaultTimeouts);
}

HttpTimeouts Http::getTimeouts() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
}

size_t Http::getPendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

void Http::run() {
    if (!multi_) {
        failAll(problem_);
        return;
    }
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> running;

    // Hands a finished transfer's response to the main thread.
    auto finish = [this](std::unique_ptr<Transfer> transfer, CURLcode result) {
        HttpResponse response;
        response.tag = transfer->request.tag;
        if (transfer->easy) curl.easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &response.responseCode);
        // CURLE_FILESIZE_EXCEEDED: the announced length was already past the cap.
        response.tooLarge = transfer->body.overflowed || result == CURLE_FILESIZE_EXCEEDED;
        if (response.tooLarge) {
            response.errorText =
                "the answer is longer than the " + std::to_string(transfer->body.limit) + "-byte limit";
        } else if (result != CURLE_OK) {
            response.errorText =
                transfer->errorBuffer[0] ? transfer->errorBuffer : curl.easy_strerror(result);
        } else {
            response.succeeded = response.responseCode >= 200 && response.responseCode <= 299;
            response.body = std::move(transfer->body.bytes);
        }
        Callback callback = std::move(transfer->callback);
        transfer.reset();
        handOver(std::move(callback), std::move(response));
    };

    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(queued_);
        }
        for (auto& transfer : incoming) {
            CURL* easy = curl.easy_init();
            transfer->easy = easy;
            const HttpRequest& request = transfer->request;
            curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            const HttpTimeouts& timeouts = request.timeouts;
            curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
            curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
            curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, timeouts.lowSpeedBytes);
            curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.lowSpeedTime.count()));
            curl.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->body.limit));
            curl.easy_setopt(easy, CURLOPT_USERAGENT, "ringshot/1.0");
            curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
            curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
            curl.easy_setopt(easy, CURLOPT_WRITEDATA, &transfer->body);
            curl.easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
            if (request.method == HttpMethod::Post) {
                curl.easy_setopt(easy, CURLOPT_POST, 1L);
                curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.body.size()));
                curl.easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            }
            for (const std::string& header : request.headers)
                transfer->headerList = curl.slist_append(transfer->headerList, header.c_str());
            if (transfer->headerList) curl.easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

            const CURLMcode added = curl.multi_add_handle(multi, easy);
            if (added != CURLM_OK) {
                std::snprintf(transfer->errorBuffer, sizeof transfer->errorBuffer, "%s",
                              curl.multi_strerror(added));
                finish(std::move(transfer), CURLE_FAILED_INIT);
                continue;
            }
            running.push_back(std::move(transfer));
        }

        int stillRunning = 0;
        curl.multi_perform(multi, &stillRunning);
        int messagesLeft = 0;
        while (CURLMsg* message = curl.multi_info_read(multi, &messagesLeft)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl.multi_remove_handle(multi, easy);
            auto found = std::find_if(running.begin(), running.end(),
                                      [easy](const auto& t) { return t->easy == easy; });
            if (found == running.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(*found);
            running.erase(found);
            finish(std::move(transfer), result);
        }
        // Wakes on socket activity, on a new request or stop (curl_multi_wakeup), or to let
        // libcurl run its timeouts.
        curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    for (auto& transfer : running) curl.multi_remove_handle(multi, transfer->easy);
}

void Http::failAll(const std::string& problem) {
    // Without libcurl every request fails at once, with the reason, as a refused connection would.
    log("WARNING: Http: no requests can be sent: %s", problem.c_str());
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        {
            std::unique_lock lock(mutex_);
            queueChanged_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
            if (stopping_) return;
            incoming.swap(queued_);
        }
        for (auto& transfer : incoming) {
            HttpResponse response;
            response.tag = transfer->request.tag;
            response.errorText = problem;
            handOver(std::move(transfer->callback), std::move(response));
        }
    }
}

void Http::handOver(Callback callback, HttpResponse response) {
    // The callback runs on the main thread; the transfer stops counting as pending now.
    if (callback)
        App::getInstance().post(
            [callback = std::move(callback), response = std::move(response)] { callback(response); });
    std::lock_guard lock(mutex_);
    --pending_;
}

}  // namespace engine
