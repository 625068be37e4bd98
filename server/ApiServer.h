#pragma once
// The maker's API server, our reference implementation. It serves the files of one data folder:
//
//   GET  /apps/<bundle>.android.json            remote settings copy
//   GET  /promo/info.json, /promo/<id>/<file>   cross-promotion catalogue and per-game resources
//   POST /common/file_modification_date.php     body "file_url=<percent-encoded URL>", answers the
//                                               modification time (seconds since the epoch) of
//                                               the file the URL's path names, or 0 when unknown
//
// Any GET path maps onto the data folder; a path that leaves it, or names no regular file, is 404.
// Suites run it in-process (`start()` on port 0) and count the requests it saw.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ringshot_server {

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 0;  ///< 0 picks a free port
    std::string dataDir;
    bool logRequests = false;  ///< one line per request on stderr
    /// How long an idle connection is kept open for the next request. `stop()` waits for idle
    /// connections to time out, so in-process servers in the suites use 0.
    int keepAliveSeconds = 5;
};

/// One request as it arrived, recorded before it is answered.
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
/// The regular file under `dataDir` that a decoded request path names; nothing when the path
/// has "." or ".." segments, backslashes or NUL bytes, or resolves (through links) outside.
std::optional<std::filesystem::path> resolveDataFile(const std::filesystem::path& dataDir,
                                                     std::string_view requestPath);
/// Modification time in whole seconds since the epoch of the file `fileUrl` names; 0 when unknown.
uint64_t modificationDateForUrl(const std::filesystem::path& dataDir, std::string_view fileUrl);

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

    std::vector<RequestRecord> getRequests() const;
    /// Requests with this method whose path equals `path` (or starts with it, when it ends in "*").
    size_t countRequests(std::string_view method, std::string_view path) const;
    void clearRequests();

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

}  // namespace ringshot_server
