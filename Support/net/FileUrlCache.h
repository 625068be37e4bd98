#pragma once
// FileUrlCache: files from the maker's API server, kept across runs in "AppCache" inside the
// writable folder. Before downloading it asks the server's modification-date service whether the
// copy it holds is out of date; a caller may allow a maximum age during which nothing is asked.
//
//     FileUrlCache::getInstance()->cacheDataAtUrl(url, [](bool success, const std::string& path) {
//         if (success) load(path);
//     }, 86400);
//
// Every answer has a size cap (Fetch::maxBytes, the small-file cap unless the caller asks for the
// image cap): a longer one is cut off with one warning and stores nothing. A cache file that is
// missing, or that something else (a folder, a FIFO, a link) stands in for, is downloaded whatever
// date is stored for it; a stand-in is named in one line and replaced, never written through.
//
// Only URLs on the API host are downloaded; for any other URL the callback just reports whether
// an old copy exists. The API base address is the build's RINGSHOT_API_BASE (HTTPS by default);
// the RINGSHOT_API_BASE environment variable overrides it for development and tests, and then
// URLs under the build's address are fetched from the override instead.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FileUrlCache {
public:
    using Callback = std::function<void(bool success, const std::string& path)>;
    using DecisionCallback = std::function<void(bool download, uint64_t date)>;

    static constexpr const char* CACHE_FOLDER = "AppCache";
    static constexpr const char* MODIFICATION_DATE_PATH = "/common/file_modification_date.php";
    /// Size caps of an answer, in bytes: settings and catalogues, pictures (banners), and the
    /// modification date (at most 20 digits and some white space).
    static constexpr size_t SMALL_FILE_MAX_BYTES = 256 * 1024;
    static constexpr size_t IMAGE_MAX_BYTES = 4 * 1024 * 1024;
    static constexpr size_t DATE_ANSWER_MAX_BYTES = 64;

    /// How one URL is fetched; the zero values are valid.
    struct Fetch {
        /// Seconds during which a copy is used without asking the server; 0 asks every time.
        long maxAge = 0;
        /// Longest answer accepted; 0 means SMALL_FILE_MAX_BYTES.
        size_t maxBytes = 0;
    };

    static FileUrlCache* getInstance();

    /// Makes sure the URL's file is cached and fresh, then calls the callback once: on the
    /// calling thread when no request was needed, on the main thread otherwise.
    /// `maxAge` is in seconds; 0 asks the server every time.
    void cacheDataAtUrl(const std::string& url, Callback callback, long maxAge);
    /// The same with a size cap of the caller's choice:
    ///     cache->cacheDataAtUrl(url, done, {.maxAge = 86400, .maxBytes = FileUrlCache::IMAGE_MAX_BYTES});
    void cacheDataAtUrl(const std::string& url, Callback callback, const Fetch& fetch);
    /// Whether a regular file (not a link) holds the URL's copy.
    bool hasCachedDataForUrl(const std::string& url);
    /// For a cached copy its reader could not use (garbage, nested too deep, the wrong shape):
    /// one warning naming the URL and `what`, then the copy and its dates are dropped, so the next
    /// check downloads it again instead of trusting it as fresh.
    void dropCachedDataForUrl(const std::string& url, const std::string& what);
    /// Full path of the URL's cache file, whether or not it exists; creates the cache folder.
    std::string getFileCacheForUrl(const std::string& url);
    /// Decimal hash of the URL, plus "." and the URL's extension when that is 1 to 8 letters or
    /// digits (anything else could carry path characters out of the cache folder).
    std::string getFileNameForUrl(const std::string& url);

    // [SECTION] The API server
    /// Base address without a trailing "/", e.g. "https://api.veltrix-games.com".
    const std::string& getApiBaseUrl() const { return apiBaseUrl_; }
    /// Host and port of the base address (API_HOST).
    const std::string& getApiHost() const { return apiHost_; }
    std::string getModificationDateUrl() const { return apiBaseUrl_ + MODIFICATION_DATE_PATH; }
    /// Tests point the cache at a loopback server.
    void setApiBaseUrl(const std::string& baseUrl);
    /// The address a request for `url` goes to (see the development override above).
    std::string getRequestUrl(const std::string& url) const;
    /// Whether `url` is on the API host (its host and port equal API_HOST).
    bool isApiUrl(const std::string& url) const;

    /// Wall-clock seconds since the epoch; tests replace the clock.
    void setClock(std::function<int64_t()> clock);
    static std::string getCheckTimeKey(const std::string& fileName) { return "t" + fileName; }

private:
    FileUrlCache();
    void shouldDownloadResourceWithUrl(const std::string& url, long maxAge, DecisionCallback callback);
    void performCacheDataAtUrl(const std::string& url, uint64_t date, Callback callback, size_t maxBytes);
    void performCache(const char* bytes, size_t length, const std::string& url, uint64_t date);
    void didFailCacheForUrl(const std::string& url);

    std::map<std::string, std::vector<Callback>> waitingCallbacks;
    std::string apiBaseUrl_, apiHost_;
    std::function<int64_t()> clock_;
};
