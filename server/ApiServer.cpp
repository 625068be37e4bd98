#include "server/ApiServer.h"

#include <arpa/inet.h>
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
#include <functional>
#include <map>
#include <mutex>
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

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

/// The segments of a request path that may be served, or nothing: hidden names (which include "."
/// and "..") are never served, as the public front refuses them too.
std::optional<std::vector<std::string>> servedSegments(std::string_view requestPath) {
    if (requestPath.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return std::nullopt;
    std::vector<std::string> segments;
    size_t start = 0;
    while (start < requestPath.size()) {
        size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) end = requestPath.size();
        const std::string_view segment = requestPath.substr(start, end - start);
        if (segment.starts_with('.')) return std::nullopt;
        if (!segment.empty()) segments.emplace_back(segment);
        start = end + 1;
    }
    if (segments.empty()) return std::nullopt;
    return segments;
}

/// `name` in the folder `folder`, opened without following a link; `kind` is the S_IFMT type it
/// must have.
FileDescriptor openBelow(int folder, const std::string& name, int flags, mode_t kind) {
    FileDescriptor opened(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (opened.get() < 0 || fstat(opened.get(), &status) != 0 || (status.st_mode & S_IFMT) != kind)
        return FileDescriptor();
    return opened;
}

}  // namespace

std::optional<DataFile> openDataFile(const std::filesystem::path& dataDir, std::string_view requestPath) {
    const std::optional<std::vector<std::string>> segments = servedSegments(requestPath);
    if (!segments) return std::nullopt;
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(dataDir, error);
    if (error) return std::nullopt;
    // Each step opens one name below the last, never through a link, so what is checked is what
    // is read even if the folder changes meanwhile.
    FileDescriptor folder(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t i = 0; folder.get() >= 0 && i + 1 < segments->size(); ++i) {
        folder = openBelow(folder.get(), (*segments)[i], O_PATH | O_DIRECTORY, S_IFDIR);
        path /= (*segments)[i];
    }
    if (folder.get() < 0) return std::nullopt;
    // Non-blocking, so that a FIFO standing in for a file cannot hold the open.
    FileDescriptor file = openBelow(folder.get(), segments->back(), O_RDONLY | O_NONBLOCK, S_IFREG);
    struct stat status {};
    if (file.get() < 0 || fstat(file.get(), &status) != 0) return std::nullopt;
    return DataFile{std::move(file), path / segments->back(), static_cast<uint64_t>(status.st_size),
                    static_cast<int64_t>(status.st_mtime)};
}

std::optional<std::filesystem::path> resolveDataFile(const std::filesystem::path& dataDir,
                                                     std::string_view requestPath) {
    std::optional<DataFile> file = openDataFile(dataDir, requestPath);
    if (!file) return std::nullopt;
    return std::move(file->path);
}

uint64_t modificationDateForUrl(const std::filesystem::path& dataDir, std::string_view fileUrl) {
    const std::optional<DataFile> file = openDataFile(dataDir, urlPath(fileUrl));
    if (!file || file->modified <= 0) return 0;
    return static_cast<uint64_t>(file->modified);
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

namespace {

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

/// The minor version of "HTTP/1.x", or the refusal status.
int parseVersion(std::string_view version, int& minorVersion) {
    if (version == "HTTP/1.1" || version == "HTTP/1.0") {
        minorVersion = version.back() - '0';
        return 0;
    }
    return version.starts_with("HTTP/") ? 505 : 400;
}

/// The decoded path of an origin-form ("/path?query") or absolute-form target; false when it is
/// neither.
bool parseTarget(std::string_view target, std::string& path) {
    if (target.empty() || target.find_first_of(" \t") != std::string_view::npos) return false;
    if (target.front() == '/') {
        path = percentDecode(target.substr(0, target.find('?')), false);
        return true;
    }
    if (target.find("://") == std::string_view::npos) return false;
    path = urlPath(target);
    return true;
}

/// "METHOD target HTTP/1.x" into `result`; the refusal status, or 0.
int parseRequestLine(std::string_view line, RequestHead& result) {
    if (line.size() > MAX_REQUEST_LINE) return 414;
    const size_t firstSpace = line.find(' ');
    const size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == 0 || firstSpace == lastSpace) return 400;
    result.method = std::string(line.substr(0, firstSpace));
    if (!isToken(result.method)) return 400;
    if (const int refusal = parseVersion(line.substr(lastSpace + 1), result.minorVersion)) return refusal;
    if (!parseTarget(line.substr(firstSpace + 1, lastSpace - firstSpace - 1), result.path)) return 400;
    result.keepAlive = result.minorVersion == 1;
    return 0;
}

/// What the header lines read so far have set.
struct HeaderState {
    RequestHead& result;
    bool sawLength = false;
};

int readContentLength(std::string_view value, HeaderState& state) {
    size_t length = 0;
    if (!parseDecimal(value, length) || (state.sawLength && length != state.result.contentLength)) return 400;
    state.sawLength = true;
    state.result.contentLength = length;
    return 0;
}

int readConnection(std::string_view value, HeaderState& state) {
    if (listsToken(value, "close"))
        state.result.keepAlive = false;
    else if (listsToken(value, "keep-alive"))
        state.result.keepAlive = true;
    return 0;
}

int readExpect(std::string_view value, HeaderState& state) {
    if (!equalsIgnoringCase(value, "100-continue")) return 417;
    state.result.expectContinue = true;
    return 0;
}

/// The headers the server reads (names case-insensitive); each returns a refusal status or 0.
struct HeaderRule {
    std::string_view name;
    int (*read)(std::string_view value, HeaderState& state);
};
constexpr HeaderRule HEADER_RULES[] = {
    {"Content-Length", readContentLength},
    // Chunked and other codings are not read, so such a body could not be told from the next request.
    {"Transfer-Encoding", [](std::string_view, HeaderState&) { return 501; }},
    {"Connection", readConnection},
    {"Expect", readExpect},
    {"Content-Type",
     [](std::string_view value, HeaderState& state) {
         state.result.contentType = std::string(value);
         return 0;
     }},
    {"Range",
     [](std::string_view value, HeaderState& state) {
         state.result.range = std::string(value);
         return 0;
     }},
};

/// One "Name: value" line; the refusal status, or 0.
int parseHeaderLine(std::string_view line, HeaderState& state) {
    const size_t colon = line.find(':');
    // No folded lines and no space before the colon: both have been used to smuggle requests.
    if (colon == std::string_view::npos) return 400;
    const std::string_view name = line.substr(0, colon);
    if (!isToken(name)) return 400;
    const std::string_view value = trim(line.substr(colon + 1));
    for (const HeaderRule& rule : HEADER_RULES)
        if (equalsIgnoringCase(name, rule.name)) return rule.read(value, state);
    return 0;
}

}  // namespace

RequestHead parseRequestHead(std::string_view head, const HeadLimits& limits) {
    RequestHead result;
    size_t lineEnd = head.find("\r\n");
    result.status = parseRequestLine(head.substr(0, lineEnd), result);
    HeaderState state{result};
    size_t count = 0;
    while (result.status == 0 && lineEnd != std::string_view::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line =
            head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        if (line.empty()) continue;
        result.status = ++count > limits.maxHeaderCount ? 431 : parseHeaderLine(line, state);
    }
    if (result.status == 0 && result.contentLength > limits.maxBodyBytes) result.status = 413;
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
    /// When set, the body is `fileLength` bytes of this file from `fileOffset`, sent in chunks.
    std::optional<DataFile> file = std::nullopt;
    uint64_t fileOffset = 0, fileLength = 0;
};

/// The status line and headers, and the body when it is a string.
std::string serialize(const Response& response, bool keepAlive) {
    std::string text =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reasonFor(response.status) + "\r\n";
    text += "Content-Type: " + response.contentType + "\r\n";
    text += "Content-Length: " + std::to_string(response.file ? response.fileLength : response.body.size()) +
            "\r\n";
    for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
    text += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!response.headOnly) text += response.body;
    return text;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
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

/// Sends `length` bytes of `file` from `offset`, one chunk read at a time, each chunk within the
/// timeout. False when the client stops reading or the file ends early (it shrank meanwhile: the
/// promised length cannot be kept, so the connection must close).
bool sendFile(int fd, int file, uint64_t offset, uint64_t length, int timeoutMilliseconds) {
    std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(length, FILE_CHUNK_BYTES)));
    while (length > 0) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length, chunk.size()));
        const ssize_t got = ::pread(file, chunk.data(), want, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 ||
            !sendAll(fd, std::string_view(chunk.data(), static_cast<size_t>(got)), timeoutMilliseconds))
            return false;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<uint64_t>(got);
    }
    return true;
}

enum class ReadResult { Data, Closed, TimedOut };

/// A deadline that may move while it is awaited (the head deadline shrinks when slots run short).
using Deadline = std::function<Clock::time_point()>;
/// How often a wait looks at its deadline again.
constexpr int DEADLINE_CHECK_MILLISECONDS = 200;

/// Appends what arrives before the deadline to `buffer`.
ReadResult readSome(int fd, std::string& buffer, const Deadline& deadline) {
    char chunk[8192];
    for (;;) {
        pollfd wait{fd, POLLIN, 0};
        const int left = millisecondsUntil(deadline());
        if (left == 0) return ReadResult::TimedOut;
        const int ready = ::poll(&wait, 1, std::min(left, DEADLINE_CHECK_MILLISECONDS));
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

Deadline fixed(Clock::time_point at) {
    return [at] { return at; };
}

/// After a refusal, reads and drops what the client is still sending for a moment, so that the
/// answer is not lost to a reset of a connection closed with unread data.
void closeGently(int fd) {
    ::shutdown(fd, SHUT_WR);
    const Deadline deadline = fixed(Clock::now() + std::chrono::milliseconds(500));
    std::string discard;
    size_t dropped = 0;
    while (dropped < 4 * 1024 * 1024 && readSome(fd, discard, deadline) == ReadResult::Data) {
        dropped += discard.size();
        discard.clear();
    }
}

/// The address a peer's share of the slots is counted under: the IPv4 address (also when mapped
/// into IPv6), or the /64 an IPv6 peer's addresses come from.
std::string peerKey(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
        return text;
    }
    if (peer.ss_family != AF_INET6) return "other";
    in6_addr address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        inet_ntop(AF_INET, &address.s6_addr[12], text, sizeof text);
        return text;
    }
    std::fill(address.s6_addr + 8, address.s6_addr + 16, 0);
    inet_ntop(AF_INET6, &address, text, sizeof text);
    return std::string(text) + "/64";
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
    std::map<int, std::string> openConnections;     ///< descriptor -> peer key
    std::map<std::string, int> connectionsPerPeer;  ///< peer key -> connections it holds
    size_t closing = 0;                             ///< of them, refused and draining

    struct Connection;

    bool bind();
    void acceptLoop();
    /// 0 when the connection may be served (and is counted), else the status to turn it away with.
    int admit(int fd, const std::string& peer);
    void serveConnection(int fd);
    /// Closes an admitted connection and gives its slot back; `leaving` when it was counted as on
    /// its way out.
    void release(int fd, bool leaving);
    /// While more than 3/4 of the slots are taken (by connections not already on their way out),
    /// counts one more as on its way out and says true.
    bool claimCut() {
        std::lock_guard<std::mutex> lock(connectionsMutex);
        if ((openConnections.size() - closing) * 4 <= static_cast<size_t>(options.maxConnections) * 3)
            return false;
        ++closing;
        return true;
    }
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
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors or a connection that went away: try again shortly.
            if (errno == EMFILE || errno == ENFILE)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const int yes = 1;
        // Headers and body may go out in separate writes; without this a delayed ACK stalls them.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (admit(fd, peerKey(peer)) != 0) {
            const Response busy{503, "text/plain", "busy\n", {{"Retry-After", "1"}}};
            sendAll(fd, serialize(busy, false), 100);
            ::close(fd);
            continue;
        }
        try {
            std::thread([this, fd] { serveConnection(fd); }).detach();
        } catch (const std::system_error&) {
            release(fd, false);
        }
    }
}

int ApiServer::Implementation::admit(int fd, const std::string& peer) {
    const int share = options.maxConnectionsPerAddress > 0 ? options.maxConnectionsPerAddress
                                                           : std::max(4, options.maxConnections / 8);
    std::lock_guard<std::mutex> lock(connectionsMutex);
    if (stopping || static_cast<int>(openConnections.size()) >= options.maxConnections) return 503;
    int& held = connectionsPerPeer[peer];
    if (held >= share) return 503;
    ++held;
    openConnections[fd] = peer;
    return 0;
}

/// One client's connection: its requests read and answered one after another until it closes, is
/// refused, or idles too long.
struct ApiServer::Implementation::Connection {
    Implementation& server;
    const ServerOptions& options;
    int fd;
    std::string buffer;    ///< what has arrived and is not yet read as a request
    bool leaving = false;  ///< counted in `closing`: cut or refused, its slot as good as free

    void serve();
    /// Reads and answers one request; false when the connection is to close.
    bool serveOne(bool first);
    /// `normal`, or sooner while slots run short: a head that has not come by `waitingSince` plus
    /// the busy timeout gives its slot to someone else.
    Deadline headDeadline(Clock::time_point normal, Clock::time_point waitingSince);
    /// The first bytes of the next request: a new connection waits the request timeout for them,
    /// a kept-alive one the keep-alive time. False when none came.
    bool awaitRequest(bool first, Clock::time_point waitingSince);
    /// Reads the head into `head`, refusing a slow, oversized or malformed one; false when the
    /// connection is to close.
    bool readHead(Clock::time_point waitingSince, RequestHead& head);
    /// The body the head declares, within the request timeout (408 after it).
    bool readBody(const RequestHead& head, std::string& body);
    /// Answers and sends; false when the connection is to close.
    bool answer(const RequestHead& head, const std::string& body);

    bool send(const Response& response, bool keepAlive);
    /// A refusal closes the connection: answered, then what the client still sends is drained.
    void refuse(int status);
};

void ApiServer::Implementation::Connection::serve() {
    for (bool first = true; serveOne(first); first = false) {
    }
}

bool ApiServer::Implementation::Connection::serveOne(bool first) {
    const Clock::time_point waitingSince = Clock::now();
    RequestHead head;
    std::string body;
    return awaitRequest(first, waitingSince) && readHead(waitingSince, head) && readBody(head, body) &&
           answer(head, body);
}

Deadline ApiServer::Implementation::Connection::headDeadline(Clock::time_point normal,
                                                             Clock::time_point waitingSince) {
    const Clock::time_point busy =
        waitingSince + std::chrono::milliseconds(options.busyHeadTimeoutMilliseconds);
    // Claimed one at a time, so that no more are cut than it takes to end the shortage.
    return [this, normal, busy] {
        if (!leaving && busy < normal && Clock::now() >= busy && server.claimCut()) leaving = true;
        return leaving ? std::min(busy, normal) : normal;
    };
}

bool ApiServer::Implementation::Connection::awaitRequest(bool first, Clock::time_point waitingSince) {
    if (!buffer.empty()) return true;
    const Clock::time_point normal =
        waitingSince + (first ? std::chrono::milliseconds(options.requestTimeoutMilliseconds)
                              : std::chrono::milliseconds(options.keepAliveSeconds * 1000));
    return readSome(fd, buffer, headDeadline(normal, waitingSince)) == ReadResult::Data;
}

bool ApiServer::Implementation::Connection::readHead(Clock::time_point waitingSince, RequestHead& head) {
    const Deadline deadline = headDeadline(
        Clock::now() + std::chrono::milliseconds(options.requestTimeoutMilliseconds), waitingSince);
    size_t headEnd = std::string::npos;
    int refusal = 0;
    while (refusal == 0 && (headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > options.maxHeadBytes) {
            refusal = 431;
            break;
        }
        const ReadResult got = readSome(fd, buffer, deadline);
        if (got == ReadResult::Closed) return false;  // closed mid-head
        if (got == ReadResult::TimedOut) refusal = 408;
    }
    if (refusal == 0 && headEnd + 4 > options.maxHeadBytes) refusal = 431;
    if (refusal == 0) {
        head = parseRequestHead(std::string_view(buffer).substr(0, headEnd),
                                {options.maxHeaderCount, options.maxBodyBytes});
        refusal = head.status;
    }
    if (refusal != 0) {
        if (options.logRequests) std::fprintf(stderr, "ringshot-server: refused -> %d\n", refusal);
        refuse(refusal);
        return false;
    }
    buffer.erase(0, headEnd + 4);
    return true;
}

bool ApiServer::Implementation::Connection::readBody(const RequestHead& head, std::string& body) {
    if (head.expectContinue && buffer.size() < head.contentLength &&
        !sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", options.writeTimeoutMilliseconds))
        return false;
    const Deadline deadline =
        fixed(Clock::now() + std::chrono::milliseconds(options.requestTimeoutMilliseconds));
    ReadResult got = ReadResult::Data;
    while (buffer.size() < head.contentLength && (got = readSome(fd, buffer, deadline)) == ReadResult::Data) {
    }
    if (buffer.size() < head.contentLength) {
        if (got == ReadResult::TimedOut) refuse(408);
        return false;
    }
    body = buffer.substr(0, head.contentLength);
    buffer.erase(0, head.contentLength);
    return true;
}

bool ApiServer::Implementation::Connection::answer(const RequestHead& head, const std::string& body) {
    const Response response = server.answer(head, body);
    bool keepAlive = head.keepAlive && options.keepAliveSeconds > 0;
    {
        std::lock_guard<std::mutex> lock(server.connectionsMutex);
        if (server.stopping) keepAlive = false;
    }
    if (options.logRequests)
        std::fprintf(stderr, "ringshot-server: %s %s -> %d\n", head.method.c_str(), head.path.c_str(),
                     response.status);
    return send(response, keepAlive) && keepAlive;
}

bool ApiServer::Implementation::Connection::send(const Response& response, bool keepAlive) {
    if (!sendAll(fd, serialize(response, keepAlive), options.writeTimeoutMilliseconds)) return false;
    if (!response.file || response.headOnly) return true;
    return sendFile(fd, response.file->descriptor.get(), response.fileOffset, response.fileLength,
                    options.writeTimeoutMilliseconds);
}

void ApiServer::Implementation::Connection::refuse(int status) {
    const Response refused{status, "text/plain", std::string(reasonFor(status)) + "\n", {}};
    if (!sendAll(fd, serialize(refused, false), options.writeTimeoutMilliseconds)) return;
    // Draining takes a moment; meanwhile this slot no longer counts as taken.
    if (!leaving) {
        std::lock_guard<std::mutex> lock(server.connectionsMutex);
        ++server.closing;
        leaving = true;
    }
    closeGently(fd);
}

void ApiServer::Implementation::serveConnection(int fd) {
    Connection connection{*this, options, fd, {}};
    connection.serve();
    release(fd, connection.leaving);
}

void ApiServer::Implementation::release(int fd, bool leaving) {
    std::lock_guard<std::mutex> lock(connectionsMutex);
    if (leaving) --closing;
    const auto found = openConnections.find(fd);
    if (--connectionsPerPeer[found->second] <= 0) connectionsPerPeer.erase(found->second);
    openConnections.erase(found);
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
        response.headOnly = head.method == "HEAD";
        return response;
    }
    if (head.method == "POST") return {404, "text/plain", "not found\n", {}};
    return {405, "text/plain", "method not allowed\n", {{"Allow", "GET, HEAD, POST"}}};
}

namespace {

/// A whole file, one range of it (206), or 416 for a range past its end.
Response answerFile(DataFile file, std::string_view rangeHeader) {
    const std::string size = std::to_string(file.size);
    Response response{200, contentTypeFor(file.path), {}, {{"Accept-Ranges", "bytes"}}};
    const RangeAnswer range = answerRange(rangeHeader, file.size);
    response.status = range.status;
    if (range.status == 416) {
        response.headers.push_back({"Content-Range", "bytes */" + size});
        return response;
    }
    if (range.status == 206)
        response.headers.push_back({"Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                         std::to_string(range.first + range.length - 1) +
                                                         "/" + size});
    response.fileOffset = range.first;
    response.fileLength = range.length;
    response.file = std::move(file);
    return response;
}

}  // namespace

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

    std::optional<DataFile> file = openDataFile(options.dataDir, head.path);
    if (!file) return {404, "text/plain", "not found\n", {}};
    return answerFile(std::move(*file), head.range);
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
    for (const auto& [fd, peer] : openConnections) ::shutdown(fd, SHUT_RDWR);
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
