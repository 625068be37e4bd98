#pragma once
// The maker's API server, our reference implementation. It serves the files of one data folder:
//
//   GET  /apps/<bundle>.android.json            remote settings copy
//   GET  /promo/info.json, /promo/<id>/<file>   cross-promotion catalogue and per-game resources
//   POST /common/file_modification_date.php     body "file_url=<percent-encoded URL>", answers the
//                                               modification time (seconds since the epoch) of
//                                               the file the URL's path names, or 0 when unknown
//
// Any GET path maps onto the data folder; a path that leaves it, has a hidden (dot) segment, runs
// through a link or names no regular file is 404, and the date service answers 0 for it.
// Suites run it in-process (`start()` on port 0) and count the requests it saw.
//
// Under load it stays bounded: one thread per connection up to `maxConnections`, and at most a
// fair share of them for one peer address (503 beyond either), a deadline for each request's head
// and body (408) that shrinks for heads while slots run short, heads over `maxHeadBytes` or
// `maxHeaderCount` refused with 431 and bodies over `maxBodyBytes` with 413 before they are read,
// files sent in chunks of `FILE_CHUNK_BYTES`, one byte range at most per answer, and a ring of the
// last `recordCapacity` requests.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ringshot_server {

/// A file is read and sent this much at a time, so a client that reads slowly costs one chunk.
constexpr size_t FILE_CHUNK_BYTES = 64 * 1024;

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  ///< 0 picks a free port
    std::string dataDir;
    bool logRequests = false;  ///< one line per request on stderr
    /// How long an idle connection is kept open for the next request; 0 closes after each answer.
    int keepAliveSeconds = 5;
    /// From a request's first byte to the end of its head, and again for its body; a client
    /// slower than that is answered 408 and cut off.
    int requestTimeoutMilliseconds = 10000;
    /// Once more than 3/4 of `maxConnections` are taken, a connection that has not sent a whole
    /// request head this long after it began waiting for one is cut (408 mid-head, else closed).
    int busyHeadTimeoutMilliseconds = 1500;
    /// How long one write of an answer (its head, or one chunk of a file) may wait for the client
    /// to read.
    int writeTimeoutMilliseconds = 10000;
    size_t maxHeadBytes = 16 * 1024;  ///< request line and headers together (431 beyond)
    size_t maxHeaderCount = 64;       ///< header lines (431 beyond)
    size_t maxBodyBytes = 64 * 1024;  ///< request body (413 beyond, refused before it is read)
    int maxConnections = 512;         ///< open connections served at once (503 beyond)
    /// Connections one peer address (an IPv6 peer: its /64) may hold at once (503 beyond); 0 means
    /// a fair share, max(4, maxConnections / 8). Behind a proxy every connection has its address.
    int maxConnectionsPerAddress = 0;
    size_t recordCapacity = 1024;   ///< requests kept for getRequests(), the oldest dropped first
    size_t recordBodyBytes = 4096;  ///< of each recorded body
};

/// One request as it arrived, recorded before it is answered (the body cut to `recordBodyBytes`).
struct RequestRecord {
    std::string method;
    std::string path;
    std::string body;
    std::string contentType;
};

/// Percent-decoding; '+' becomes a space only when `plusIsSpace` (form bodies). Malformed escapes
/// are kept as written.
std::string percentDecode(std::string_view text, bool plusIsSpace);
/// The decoded value of `name` in an application/x-www-form-urlencoded body, if present.
std::optional<std::string> formValue(std::string_view body, std::string_view name);
/// The path of an absolute URL ("scheme://authority/path?query#fragment"), or of a bare path,
/// without query and fragment and percent-decoded.
std::string urlPath(std::string_view url);
/// Owns one open descriptor and closes it when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

/// A file of the data folder that may be served, open for reading.
struct DataFile {
    FileDescriptor descriptor;
    std::filesystem::path path;
    uint64_t size = 0;     ///< bytes
    int64_t modified = 0;  ///< seconds since the epoch
};
/// The one check of what may be served, shared by GET and the date service: the regular file
/// under `dataDir` that a decoded request path names. Nothing when a segment starts with "." (so
/// also "." and ".."), the path has backslashes or NUL bytes, or any part of it below the folder
/// is a link (the folder itself may be reached through links).
std::optional<DataFile> openDataFile(const std::filesystem::path& dataDir, std::string_view requestPath);
/// The path of what `openDataFile` opens, or nothing.
std::optional<std::filesystem::path> resolveDataFile(const std::filesystem::path& dataDir,
                                                     std::string_view requestPath);
/// Modification time in whole seconds since the epoch of the file `fileUrl` names, if a GET would
/// serve it; 0 otherwise.
uint64_t modificationDateForUrl(const std::filesystem::path& dataDir, std::string_view fileUrl);

/// A request head (request line and headers, without the blank line that ends them), parsed.
struct RequestHead {
    int status = 0;  ///< 0 when the head is acceptable, else the status to refuse it with
    std::string method;
    std::string path;  ///< decoded, without the query
    int minorVersion = 1;
    size_t contentLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
    std::string contentType;
    std::string range;
};
struct HeadLimits {
    size_t maxHeaderCount = 64;
    size_t maxBodyBytes = 64 * 1024;
};
/// Parses a head; refusals are 400 (malformed), 414 (request line over 8 KiB), 431 (too many
/// headers), 413 (declared body too large), 417 (an expectation other than 100-continue), 501
/// (chunked or other transfer codings), 505.
RequestHead parseRequestHead(std::string_view head, const HeadLimits& limits);

/// What to send of a file of `size` bytes for a Range header value.
struct RangeAnswer {
    int status = 200;  ///< 200 (whole file: no range, an unparsable one, or several), 206 or 416
    uint64_t first = 0, length = 0;
};
/// One "bytes=" range is honoured; several ranges are answered with the whole file, which is
/// never larger than the file itself.
RangeAnswer answerRange(std::string_view rangeHeader, uint64_t size);

class ApiServer {
public:
    explicit ApiServer(ServerOptions options);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    /// Binds and serves on a background thread. False, with `getError()`, when it cannot bind.
    bool start();
    /// Binds and serves on the calling thread until `stop()`. False when it cannot bind.
    bool run();
    void stop();

    /// The bound port (after a successful start or while running).
    int getPort() const;
    /// "http://" + bind address + ":" + port.
    std::string getBaseUrl() const;
    const std::string& getError() const;

    // [SECTION] Faults on purpose, for the suites
    /// GETs of exactly this path are answered with `status` and an empty body (0 clears).
    void injectStatus(const std::string& path, int status);
    /// GETs of exactly this path wait this long before they are answered (0 clears).
    void injectDelay(const std::string& path, int milliseconds);

    /// The last `recordCapacity` requests, oldest first.
    std::vector<RequestRecord> getRequests() const;
    /// Of the recorded requests, those with this method whose path equals `path` (or starts with
    /// it, when it ends in "*").
    size_t countRequests(std::string_view method, std::string_view path) const;
    void clearRequests();
    /// Connections being served now.
    int getOpenConnections() const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace ringshot_server
