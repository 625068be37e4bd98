#include "server/ApiServer.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace ringshot_server {

// Index: [SECTION] helpers, [SECTION] request heads and ranges, [SECTION] connections,
// [SECTION] server

// [SECTION] helpers

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string contentTypeFor(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".json") return "application/json";
    if (extension == ".png") return "image/png";
    if (extension == ".plist" || extension == ".xml") return "application/xml";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

bool readWholeFile(const std::filesystem::path& file, std::string& data) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return false;
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    data = buffer.str();
    return !stream.bad();
}

}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return decoded;
}

std::optional<std::string> formValue(std::string_view body, std::string_view name) {
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        const std::string key = percentDecode(pair.substr(0, equals), true);
        if (key == name)
            return equals == std::string_view::npos ? std::string()
                                                    : percentDecode(pair.substr(equals + 1), true);
        start = end + 1;
    }
    return std::nullopt;
}

std::string urlPath(std::string_view url) {
    std::string_view rest = url;
    const size_t scheme = rest.find("://");
    if (scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        const size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    const size_t cut = rest.find_first_of("?#");
    if (cut != std::string_view::npos) rest = rest.substr(0, cut);
    return percentDecode(rest, false);
}

std::optional<std::filesystem::path> resolveDataFile(const std::filesystem::path& dataDir,
                                                     std::string_view requestPath) {
    if (requestPath.find('\\') != std::string_view::npos || requestPath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::filesystem::path relative;
    size_t start = 0;
    while (start < requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) end = requestPath.size();
        const std::string_view segment = requestPath.substr(start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        if (!segment.empty()) relative /= std::string(segment);
        start = end + 1;
    }
    if (relative.empty()) return std::nullopt;

    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(dataDir, error);
    if (error) return std::nullopt;
    const std::filesystem::path file = std::filesystem::canonical(root / relative, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // Links inside the folder may point anywhere; only files that really live under it are served.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) return std::nullopt;
    return file;
}

uint64_t modificationDateForUrl(const std::filesystem::path& dataDir, std::string_view fileUrl) {
    const std::optional<std::filesystem::path> file = resolveDataFile(dataDir, urlPath(fileUrl));
    if (!file) return 0;
    struct stat status {};
    if (stat(file->c_str(), &status) != 0 || status.st_mtime <= 0) return 0;
    return static_cast<uint64_t>(status.st_mtime);
}

// [SECTION] request heads and ranges

namespace {

constexpr size_t MAX_REQUEST_LINE = 8192;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

/// Whether a comma-separated header value lists `token` (case-insensitive).
bool listsToken(std::string_view value, std::string_view token) {
    size_t start = 0;
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        if (equalsIgnoringCase(trim(value.substr(start, end - start)), token)) return true;
        start = end + 1;
    }
    return false;
}

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

template <typename Number>
bool parseDecimal(std::string_view text, Number& value) {
    if (text.empty() || text.size() > 19) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

RequestHead parseRequestHead(std::string_view head, const HeadLimits& limits) {
    RequestHead result;
    auto refuse = [&](int status) {
        result.status = status;
        return result;
    };
    size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    if (requestLine.size() > MAX_REQUEST_LINE) return refuse(414);
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == 0 || firstSpace == lastSpace) return refuse(400);
    result.method = std::string(requestLine.substr(0, firstSpace));
    for (char c : result.method)
        if (!isTokenChar(c)) return refuse(400);
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(lastSpace + 1);
    if (version == "HTTP/1.1")
        result.minorVersion = 1;
    else if (version == "HTTP/1.0")
        result.minorVersion = 0;
    else if (version.starts_with("HTTP/"))
        return refuse(505);
    else
        return refuse(400);
    if (target.empty() || target.find_first_of(" \t") != std::string_view::npos) return refuse(400);
    if (target.front() == '/') {
        result.path = percentDecode(target.substr(0, target.find('?')), false);
    } else if (target.find("://") != std::string_view::npos) {
        result.path = urlPath(target);
    } else {
        return refuse(400);
    }
    result.keepAlive = result.minorVersion == 1;

    bool sawLength = false;
    size_t count = 0;
    while (lineEnd != std::string_view::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line =
            head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        if (line.empty()) continue;
        if (++count > limits.maxHeaderCount) return refuse(431);
        const size_t colon = line.find(':');
        // No folded lines and no space before the colon: both have been used to smuggle requests.
        if (colon == std::string_view::npos || colon == 0) return refuse(400);
        const std::string_view name = line.substr(0, colon);
        for (char c : name)
            if (!isTokenChar(c)) return refuse(400);
        const std::string_view value = trim(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "Content-Length")) {
            size_t length = 0;
            if (!parseDecimal(value, length) || (sawLength && length != result.contentLength))
                return refuse(400);
            sawLength = true;
            result.contentLength = length;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            return refuse(501);
        } else if (equalsIgnoringCase(name, "Connection")) {
            if (listsToken(value, "close"))
                result.keepAlive = false;
            else if (listsToken(value, "keep-alive"))
                result.keepAlive = true;
        } else if (equalsIgnoringCase(name, "Expect")) {
            if (!equalsIgnoringCase(value, "100-continue")) return refuse(417);
            result.expectContinue = true;
        } else if (equalsIgnoringCase(name, "Content-Type")) {
            result.contentType = std::string(value);
        } else if (equalsIgnoringCase(name, "Range")) {
            result.range = std::string(value);
        }
    }
    if (result.contentLength > limits.maxBodyBytes) return refuse(413);
    return result;
}

RangeAnswer answerRange(std::string_view rangeHeader, uint64_t size) {
    RangeAnswer whole{200, 0, size};
    std::string_view range = trim(rangeHeader);
    if (!range.starts_with("bytes=")) return whole;
    range.remove_prefix(6);
    if (range.find(',') != std::string_view::npos) return whole;
    range = trim(range);
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view from = trim(range.substr(0, dash)), to = trim(range.substr(dash + 1));
    uint64_t first = 0, last = 0;
    if (from.empty()) {
        uint64_t suffix = 0;
        if (!parseDecimal(to, suffix)) return whole;
        if (suffix == 0 || size == 0) return {416, 0, 0};
        suffix = std::min(suffix, size);
        return {206, size - suffix, suffix};
    }
    if (!parseDecimal(from, first)) return whole;
    if (to.empty()) {
        last = size == 0 ? 0 : size - 1;
    } else if (!parseDecimal(to, last) || last < first) {
        return whole;
    }
    if (first >= size) return {416, 0, 0};
    last = std::min(last, size - 1);
    return {206, first, last - first + 1};
}

// [SECTION] connections

namespace {

using Clock = std::chrono::steady_clock;

const char* reasonFor(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

struct Response {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool headOnly = false;
    uint64_t declaredLength = 0;  ///< for HEAD: the length a GET would send
};

std::string serialize(const Response& response, bool keepAlive) {
    std::string text =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reasonFor(response.status) + "\r\n";
    text += "Content-Type: " + response.contentType + "\r\n";
    text += "Content-Length: " +
            std::to_string(response.headOnly ? response.declaredLength : response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
    text += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!response.headOnly) text += response.body;
    return text;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

/// Sends everything or gives up at the deadline (a client that does not read).
bool sendAll(int fd, std::string_view data, int timeoutMilliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd wait{fd, POLLOUT, 0};
        const int left = millisecondsUntil(deadline);
        if (left == 0 || ::poll(&wait, 1, left) <= 0) return false;
    }
    return true;
}

enum class ReadResult { Data, Closed, TimedOut };

/// Appends what arrives before the deadline to `buffer`.
ReadResult readSome(int fd, std::string& buffer, Clock::time_point deadline) {
    char chunk[8192];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        const int left = millisecondsUntil(deadline);
        if (left == 0) return ReadResult::TimedOut;
        const int ready = ::poll(&wait, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReadResult::Closed;
        if (ready == 0) continue;  // the loop re-checks the deadline
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            buffer.append(chunk, static_cast<size_t>(got));
            return ReadResult::Data;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return ReadResult::Closed;
    }
}

/// After a refusal, reads and drops what the client is still sending for a moment, so that the
/// answer is not lost to a reset of a connection closed with unread data.
void closeGently(int fd) {
    ::shutdown(fd, SHUT_WR);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(500);
    std::string discard;
    size_t dropped = 0;
    while (dropped < 4 * 1024 * 1024 && readSome(fd, discard, deadline) == ReadResult::Data) {
        dropped += discard.size();
        discard.clear();
    }
}

}  // namespace

// [SECTION] server

struct ApiServer::Implementation {
    ServerOptions options;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::thread acceptThread;
    int port = 0;
    std::string error;
    bool stopping = false;

    mutable std::mutex requestsMutex;
    std::deque<RequestRecord> requests;
    std::map<std::string, int> injectedStatus, injectedDelay;

    mutable std::mutex connectionsMutex;
    std::condition_variable connectionsDone;
    std::set<int> openConnections;

    bool bind();
    void acceptLoop();
    void serveConnection(int fd);
    Response answer(const RequestHead& head, const std::string& body);
    Response answerGet(const RequestHead& head);
    void record(const RequestHead& head, const std::string& body) {
        std::lock_guard<std::mutex> lock(requestsMutex);
        if (options.recordCapacity == 0) return;
        while (requests.size() >= options.recordCapacity) requests.pop_front();
        requests.push_back(
            {head.method, head.path, body.substr(0, options.recordBodyBytes), head.contentType});
    }
    void shutDown();
};

bool ApiServer::Implementation::bind() {
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.dataDir, ignored)) {
        error = "data folder not found: " + options.dataDir;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(options.port);
    const std::string where = options.bindAddress + ":" + service;
    if (getaddrinfo(options.bindAddress.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot bind " + where + ": unknown address";
        return false;
    }
    for (addrinfo* address = found; address && listenFd < 0; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) continue;
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) == 0 && ::listen(fd, 1024) == 0)
            listenFd = fd;
        else
            ::close(fd);
    }
    freeaddrinfo(found);
    if (listenFd < 0) {
        error = "cannot bind " + where + ": " + std::strerror(errno);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    if (pipe2(wakePipe, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    return true;
}

void ApiServer::Implementation::acceptLoop() {
    for (;;) {
        pollfd waits[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (waits[1].revents) break;
        if (!(waits[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or a connection that went away: try again shortly.
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const int yes = 1;
        // Headers and body may go out in separate writes; without this a delayed ACK stalls them.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        bool admitted = false;
        {
            std::lock_guard<std::mutex> lock(connectionsMutex);
            admitted = !stopping && static_cast<int>(openConnections.size()) < options.maxConnections;
            if (admitted) openConnections.insert(fd);
        }
        if (!admitted) {
            const Response busy{503, "text/plain", "busy\n", {{"Retry-After", "1"}}};
            sendAll(fd, serialize(busy, false), 100);
            ::close(fd);
            continue;
        }
        try {
            std::thread([this, fd] { serveConnection(fd); }).detach();
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(connectionsMutex);
            openConnections.erase(fd);
            ::close(fd);
        }
    }
}

void ApiServer::Implementation::serveConnection(int fd) {
    // A refusal closes the connection: answered, then what the client still sends is drained.
    auto refuse = [&](int status) {
        const Response refused{status, "text/plain", std::string(reasonFor(status)) + "\n", {}};
        if (sendAll(fd, serialize(refused, false), options.writeTimeoutMilliseconds)) closeGently(fd);
    };
    std::string buffer;
    bool first = true;
    for (;;) {
        // Waiting for the next request: a new connection gets the request timeout, a kept-alive
        // one the keep-alive time.
        const Clock::time_point idleDeadline =
            Clock::now() + (first ? std::chrono::milliseconds(options.requestTimeoutMilliseconds)
                                  : std::chrono::milliseconds(options.keepAliveSeconds * 1000));
        if (buffer.empty() && readSome(fd, buffer, idleDeadline) != ReadResult::Data) break;
        first = false;

        const Clock::time_point headDeadline =
            Clock::now() + std::chrono::milliseconds(options.requestTimeoutMilliseconds);
        size_t headEnd = std::string::npos;
        int refusal = 0;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > options.maxHeadBytes) {
                refusal = 431;
                break;
            }
            const ReadResult got = readSome(fd, buffer, headDeadline);
            if (got == ReadResult::TimedOut) refusal = 408;
            if (got != ReadResult::Data) break;
        }
        if (headEnd == std::string::npos && refusal == 0) break;  // closed mid-head
        if (headEnd != std::string::npos && headEnd + 4 > options.maxHeadBytes) refusal = 431;

        RequestHead head;
        if (refusal == 0) {
            head = parseRequestHead(std::string_view(buffer).substr(0, headEnd),
                                    {options.maxHeaderCount, options.maxBodyBytes});
            refusal = head.status;
        }
        if (refusal != 0) {
            if (options.logRequests) std::fprintf(stderr, "ringshot-server: refused -> %d\n", refusal);
            refuse(refusal);
            break;
        }
        buffer.erase(0, headEnd + 4);

        if (head.expectContinue && buffer.size() < head.contentLength &&
            !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", options.writeTimeoutMilliseconds))
            break;
        const Clock::time_point bodyDeadline =
            Clock::now() + std::chrono::milliseconds(options.requestTimeoutMilliseconds);
        ReadResult got = ReadResult::Data;
        while (buffer.size() < head.contentLength &&
               (got = readSome(fd, buffer, bodyDeadline)) == ReadResult::Data) {
        }
        if (buffer.size() < head.contentLength) {
            if (got == ReadResult::TimedOut) refuse(408);
            break;
        }
        const std::string body = buffer.substr(0, head.contentLength);
        buffer.erase(0, head.contentLength);

        Response response = answer(head, body);
        bool keepAlive = head.keepAlive && options.keepAliveSeconds > 0;
        {
            std::lock_guard<std::mutex> lock(connectionsMutex);
            if (stopping) keepAlive = false;
        }
        if (options.logRequests)
            std::fprintf(stderr, "ringshot-server: %s %s -> %d\n", head.method.c_str(), head.path.c_str(),
                         response.status);
        if (!sendAll(fd, serialize(response, keepAlive), options.writeTimeoutMilliseconds) || !keepAlive)
            break;
    }
    std::lock_guard<std::mutex> lock(connectionsMutex);
    openConnections.erase(fd);
    ::close(fd);
    connectionsDone.notify_all();
}

Response ApiServer::Implementation::answer(const RequestHead& head, const std::string& body) {
    if (head.method == "POST" && head.path == "/common/file_modification_date.php") {
        record(head, body);
        const std::optional<std::string> fileUrl = formValue(body, "file_url");
        if (!fileUrl) return {400, "text/plain", "missing file_url\n", {}};
        return {200, "text/plain", std::to_string(modificationDateForUrl(options.dataDir, *fileUrl)), {}};
    }
    if (head.method == "GET" || head.method == "HEAD") {
        record(head, body);
        Response response = answerGet(head);
        if (head.method == "HEAD") {
            response.headOnly = true;
            response.declaredLength = response.body.size();
        }
        return response;
    }
    if (head.method == "POST") return {404, "text/plain", "not found\n", {}};
    return {405, "text/plain", "method not allowed\n", {{"Allow", "GET, HEAD, POST"}}};
}

Response ApiServer::Implementation::answerGet(const RequestHead& head) {
    int status = 0, delay = 0;
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        if (auto found = injectedStatus.find(head.path); found != injectedStatus.end())
            status = found->second;
        if (auto found = injectedDelay.find(head.path); found != injectedDelay.end()) delay = found->second;
    }
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (status != 0) return {status, "text/plain", "", {}};

    const std::optional<std::filesystem::path> file = resolveDataFile(options.dataDir, head.path);
    std::string data;
    if (!file || !readWholeFile(*file, data)) return {404, "text/plain", "not found\n", {}};
    Response response{200, contentTypeFor(*file), {}, {{"Accept-Ranges", "bytes"}}};
    const RangeAnswer range = answerRange(head.range, data.size());
    if (head.range.empty() || range.status == 200) {
        response.body = std::move(data);
    } else if (range.status == 416) {
        response.status = 416;
        response.headers.push_back({"Content-Range", "bytes */" + std::to_string(data.size())});
    } else {
        response.status = 206;
        response.headers.push_back({"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                         std::to_string(range.first + range.length - 1) +
                                                         "/" + std::to_string(data.size())});
        response.body = data.substr(range.first, range.length);
    }
    return response;
}

void ApiServer::Implementation::shutDown() {
    {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        if (stopping) return;
        stopping = true;
    }
    if (wakePipe[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &wake, 1);
    }
    if (acceptThread.joinable()) acceptThread.join();
    std::unique_lock<std::mutex> lock(connectionsMutex);
    // Idle and slow connections wake at once; a request being answered finishes first.
    for (int fd : openConnections) ::shutdown(fd, SHUT_RDWR);
    connectionsDone.wait(lock, [this] { return openConnections.empty(); });
    lock.unlock();
    for (int* fd : {&listenFd, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

ApiServer::ApiServer(ServerOptions options) : implementation_(std::make_unique<Implementation>()) {
    implementation_->options = std::move(options);
}

ApiServer::~ApiServer() {
    stop();
}

bool ApiServer::start() {
    if (!implementation_->bind()) return false;
    // The socket listens already, so a client may connect before the thread runs.
    implementation_->acceptThread = std::thread([this] { implementation_->acceptLoop(); });
    return true;
}

bool ApiServer::run() {
    if (!implementation_->bind()) return false;
    implementation_->acceptLoop();
    return true;
}

void ApiServer::stop() {
    if (implementation_) implementation_->shutDown();
}

int ApiServer::getPort() const {
    return implementation_->port;
}

std::string ApiServer::getBaseUrl() const {
    const std::string& address = implementation_->options.bindAddress;
    const bool ipv6 = address.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(implementation_->port);
}

const std::string& ApiServer::getError() const {
    return implementation_->error;
}

void ApiServer::injectStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    if (status == 0)
        implementation_->injectedStatus.erase(path);
    else
        implementation_->injectedStatus[path] = status;
}

void ApiServer::injectDelay(const std::string& path, int milliseconds) {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    if (milliseconds == 0)
        implementation_->injectedDelay.erase(path);
    else
        implementation_->injectedDelay[path] = milliseconds;
}

std::vector<RequestRecord> ApiServer::getRequests() const {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    return {implementation_->requests.begin(), implementation_->requests.end()};
}

size_t ApiServer::countRequests(std::string_view method, std::string_view path) const {
    const bool prefix = !path.empty() && path.back() == '*';
    if (prefix) path.remove_suffix(1);
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    size_t count = 0;
    for (const RequestRecord& record : implementation_->requests) {
        if (record.method != method) continue;
        if (prefix ? std::string_view(record.path).starts_with(path) : record.path == path) ++count;
    }
    return count;
}

void ApiServer::clearRequests() {
    std::lock_guard<std::mutex> lock(implementation_->requestsMutex);
    implementation_->requests.clear();
}

int ApiServer::getOpenConnections() const {
    std::lock_guard<std::mutex> lock(implementation_->connectionsMutex);
    return static_cast<int>(implementation_->openConnections.size());
}

}  // namespace ringshot_server
