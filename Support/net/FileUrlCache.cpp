/*
 * Stores downloaded files on disk and decides for each URL whether the stored copy is still good.
 * A request runs from cacheDataAtUrl through shouldDownloadResourceWithUrl, which weighs the
 * stored date against the server's, to performCacheDataAtUrl, and ends in performCache or
 * didFailCacheForUrl. The name hashed from the URL ties the state together: it is the file name,
 * the user-defaults key of the modification date and, with "t" in front, the key of the last check
 * time. Callers that ask for a URL already being downloaded wait in waitingCallbacks and are
 * answered together.
 */
#include "Support/net/FileUrlCache.h"
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "Support/data/FilePath.h"
#include "Support/data/StringUtils.h"
#include "engine/base/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/UserDefaults.h"

// [SECTION] helpers

namespace {

// The base address is joined with paths that bring their own "/", so the slashes at its end have
// to go; text made only of slashes becomes empty.
std::string trimTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

/// "host[:port]" of "scheme://host[:port]/...", lower-cased; empty when the URL has no scheme.
std::string authorityOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Credentials ("user@host") would let a URL name the API host while going elsewhere.
    if (authority.find('@') != std::string::npos) return {};
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

/// Form encoding of a value: unreserved characters stay, everything else becomes %XX.
std::string formEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    // Reading bytes as unsigned keeps c >> 4 within 0 to 15; a negative char would index outside
    // the hex table. For "/" (0x2F) the two digits are hex[2] and hex[15], giving "%2F".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 15]);
        }
    }
    return encoded;
}

/// A well-formed unsigned decimal (surrounding white space allowed) that fits in 64 bits.
bool parseDate(std::string text, uint64_t& date) {
    StringUtils::trim(text);
    // The largest 64-bit value has 20 digits, so longer text is refused early. `date` is written
    // only on success, which lets callers preset the value they want on failure.
    if (!StringUtils::isNumber(text) || text.size() > 20) return false;
    uint64_t value = 0;
    for (char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // The test runs before the multiplication, which would wrap silently. With value
        // 1844674407370955161 a next digit of 5 gives exactly UINT64_MAX and passes, while a 6 is
        // refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    date = value;
    return true;
}

// The test against 127 is needed because isalnum depends on the locale and may accept bytes
// outside ASCII.
bool isSafeExtension(const std::string& extension) {
    if (extension.empty() || extension.size() > 8) return false;
    for (unsigned char c : extension)
        if (!std::isalnum(c) || c > 127) return false;
    return true;
}

}  // namespace

// [SECTION] set-up

FileUrlCache* FileUrlCache::getInstance() {
    static FileUrlCache* cache = new FileUrlCache();  // never freed: callbacks may outlive statics
    return cache;
}

FileUrlCache::FileUrlCache() : clock_([] { return static_cast<int64_t>(std::time(nullptr)); }) {
    const char* override = std::getenv("RINGSHOT_API_BASE");
    // A variable that is set but empty counts as unset, so the build's address is used.
    setApiBaseUrl(override && *override ? override : RINGSHOT_API_BASE_DEFAULT);
}

void FileUrlCache::setApiBaseUrl(const std::string& baseUrl) {
    apiBaseUrl_ = trimTrailingSlashes(baseUrl);
    // The host must be derived again with each new base. A base without a scheme leaves it empty,
    // and isApiUrl then refuses every URL, so nothing is downloaded.
    apiHost_ = authorityOf(apiBaseUrl_);
}

void FileUrlCache::setClock(std::function<int64_t()> clock) {
    clock_ = std::move(clock);
}

std::string FileUrlCache::getRequestUrl(const std::string& url) const {
    // Only the address asked changes; cache names and stored dates still come from the original
    // URL. With build base B and override O, B/a.json becomes O/a.json. Requiring "/" right after
    // the base leaves alone a longer host name that merely begins with the same text.
    const std::string buildBase = trimTrailingSlashes(RINGSHOT_API_BASE_DEFAULT);
    if (apiBaseUrl_ == buildBase) return url;
    if (url.size() > buildBase.size() && url.compare(0, buildBase.size(), buildBase) == 0 &&
        url[buildBase.size()] == '/')
        return apiBaseUrl_ + url.substr(buildBase.size());
    return url;
}

bool FileUrlCache::isApiUrl(const std::string& url) const {
    // The comparison uses the rewritten address, so URLs under the build's base still count while
    // an override is in force. Without the empty test, a URL with no scheme would match an empty
    // host.
    return !apiHost_.empty() && authorityOf(getRequestUrl(url)) == apiHost_;
}

// [SECTION] cache files

std::string FileUrlCache::getFileNameForUrl(const std::string& url) {
    uint64_t hash = 31;
    for (char c : url) {
        // Going through signed char gives the same hash whether the platform's plain char is
        // signed or not. The arithmetic wraps modulo 2^64. The URL "a" gives (31 * 54059) ^ (97 *
        // 76963) = 1675829 ^ 7465411 = 6847478. Changing any constant would orphan the files and
        // dates already stored.
        const uint64_t widened = static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
        hash = (hash * 54059) ^ (widened * 76963);
    }
    std::string name = std::to_string(hash);
    // The extension is kept because readers of the cached file choose their parser by it.
    const std::string extension = FilePath::getExtension(url);
    if (isSafeExtension(extension)) name += "." + extension;
    return name;
}

std::string FileUrlCache::getFileCacheForUrl(const std::string& url) {
    engine::Files* files = engine::Files::getInstance();
    const std::string folder = FilePath::appendPathComponent(files->writableFolder(), CACHE_FOLDER);
    files->createDirectory(folder);
    return FilePath::appendPathComponent(folder, getFileNameForUrl(url));
}

bool FileUrlCache::hasCachedDataForUrl(const std::string& url) {
    // An empty description covers both a regular file and no file at all, so the flag is needed to
    // tell them apart.
    bool missing = false;
    return engine::Files::describeNonRegular(getFileCacheForUrl(url), missing, engine::Files::Links::StandIn)
               .empty() &&
           !missing;
}

void FileUrlCache::dropCachedDataForUrl(const std::string& url, const std::string& what) {
    engine::log(
        "WARNING: FileUrlCache: the cached copy of %s is unusable (%s); dropped, it is fetched again "
        "at the next check",
        url.c_str(), what.c_str());
    engine::Files::getInstance()->removeFile(getFileCacheForUrl(url));
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    const std::string fileName = getFileNameForUrl(url);
    // With the date gone storedDate reads as 0, which skips the maxAge shortcut, so the next check
    // cannot treat the dropped copy as fresh.
    defaults->removeValueForKey(fileName);
    defaults->removeValueForKey(getCheckTimeKey(fileName));
}

// [SECTION] caching

void FileUrlCache::cacheDataAtUrl(const std::string& url, Callback callback, long maxAge) {
    cacheDataAtUrl(url, std::move(callback), Fetch{.maxAge = maxAge});
}

void FileUrlCache::cacheDataAtUrl(const std::string& url, Callback callback, const Fetch& fetch) {
    const size_t maxBytes = fetch.maxBytes ? fetch.maxBytes : SMALL_FILE_MAX_BYTES;
    shouldDownloadResourceWithUrl(url, fetch.maxAge,
                                  [this, url, callback, maxBytes](bool download, uint64_t date) {
                                      if (!download) {
                                          // The path is passed even when no copy exists, so the
                                          // callback has to go by the flag. A failed download
                                          // passes an empty path instead.
                                          if (callback)
                                              callback(hasCachedDataForUrl(url), getFileCacheForUrl(url));
                                          return;
                                      }
                                      performCacheDataAtUrl(url, date, callback, maxBytes);
                                  });
}

void FileUrlCache::shouldDownloadResourceWithUrl(const std::string& url, long maxAge,
                                                 DecisionCallback callback) {
    // A URL on another host is answered at once on the calling thread, without any request.
    if (!isApiUrl(url)) {
        callback(false, 0);
        return;
    }
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    const std::string fileName = getFileNameForUrl(url);
    uint64_t storedDate = 0;
    // Unreadable text leaves storedDate at 0, which means that no date is known.
    parseDate(defaults->getStringForKey(fileName, "0"), storedDate);
    const int64_t now = clock_();

    {
        bool missing = false;
        const std::string path = getFileCacheForUrl(url);
        const std::string standIn =
            engine::Files::describeNonRegular(path, missing, engine::Files::Links::StandIn);
        if (!standIn.empty())
            engine::log(
                "WARNING: FileUrlCache: \"%s\" is %s; the copy of %s is fetched again and replaces it",
                path.c_str(), standIn.c_str(), url.c_str());
    }
    if (storedDate != 0 && hasCachedDataForUrl(url)) {
        int64_t lastCheck = 0;
        {
            uint64_t stored = 0;
            // Text that is garbled or above INT64_MAX leaves lastCheck at 0, so the cast cannot
            // produce a negative time.
            if (parseDate(defaults->getStringForKey(getCheckTimeKey(fileName), "0"), stored) &&
                stored <= static_cast<uint64_t>(INT64_MAX))
                lastCheck = static_cast<int64_t>(stored);
        }
        // With maxAge 86400 and a last check at 1000000, the copy is used without asking up to
        // 1086399, and the server is asked from 1086400 on. A maxAge of 0 can never pass. The
        // first condition asks again when the clock has been set back before the last check.
        if (now > lastCheck && now - lastCheck < maxAge) {
            callback(false, storedDate);
            return;
        }
    }

    // The time is stored when the question is sent, not when it is answered, so a check that fails
    // also starts a new maxAge period for a dated copy.
    defaults->setStringForKey(getCheckTimeKey(fileName), std::to_string(now));
    engine::HttpRequest question;
    question.method = engine::HttpMethod::Post;
    question.url = getModificationDateUrl();
    // The server is asked about the same address the download will use. Encoding keeps "&" and "="
    // inside the URL from splitting the form body.
    question.body = "file_url=" + formEncode(getRequestUrl(url));
    question.headers = {"Content-Type: application/x-www-form-urlencoded"};
    question.maxBodyBytes = DATE_ANSWER_MAX_BYTES;
    // Capturing plain `this` relies on the single instance never being freed.
    engine::Http::getInstance().send(std::move(question), [this, url, fileName, storedDate,
                                                           callback](const engine::HttpResponse& response) {
        // Without a date to go by, a copy on disk is kept and a missing one fetched.
        const auto keepOrFetch = [&] { callback(!hasCachedDataForUrl(url), storedDate); };
        // Tested ahead of `succeeded`, so an overlong answer keeps an existing copy instead of
        // falling into the branch that always downloads.
        if (response.tooLarge) {
            engine::log("Warning: Modification date for url: %s is longer than %zu bytes",
                        getRequestUrl(url).c_str(), DATE_ANSWER_MAX_BYTES);
            keepOrFetch();
            return;
        }
        // The download carries the old date along, so a later check that learns a newer one still
        // fetches the file again.
        if (!response.succeeded) {
            // An unreachable date service never blocks a download.
            callback(true, storedDate);
            return;
        }
        uint64_t serverDate = 0;
        if (!parseDate(std::string(response.body.begin(), response.body.end()), serverDate)) {
            // A garbled answer is not the server saying "unknown file".
            engine::log("Warning: Modification date for url: %s is not a number", getRequestUrl(url).c_str());
            keepOrFetch();
            return;
        }
        if (serverDate == 0) {
            // The server does not know the file. Its date goes with the copy, so that the copy
            // is fetched again once the file is back, whatever date it comes back with.
            if (hasCachedDataForUrl(url)) engine::Files::getInstance()->removeFile(getFileCacheForUrl(url));
            engine::UserDefaults::getInstance()->removeValueForKey(fileName);
            callback(false, serverDate);
            return;
        }
        // With 100 stored and 120 from the server the file is fetched; with 120 stored and 100 or
        // 120 from the server an existing copy stays. The server's date is handed on and is stored
        // only once the file is written.
        callback(storedDate < serverDate || !hasCachedDataForUrl(url), serverDate);
    });
}

void FileUrlCache::performCacheDataAtUrl(const std::string& url, uint64_t date, Callback callback,
                                         size_t maxBytes) {
    // An entry in the map means a download of this URL is running. Later callers only join the
    // queue, so the date and size cap of the first caller stay in force.
    auto waiting = waitingCallbacks.find(url);
    if (waiting != waitingCallbacks.end()) {
        waiting->second.push_back(std::move(callback));
        return;
    }
    // The entry must exist before the request is sent, because the response looks its callers up
    // here. Empty callbacks are queued too and skipped when the answers go out.
    waitingCallbacks[url].push_back(std::move(callback));
    engine::HttpRequest download;
    download.url = getRequestUrl(url);
    download.maxBodyBytes = maxBytes;
    // The warning names the address asked (the override's, when one is in force), as the error
    // text that follows it does.
    std::string asked = download.url;
    engine::Http::getInstance().send(std::move(download), [this, url, date, asked = std::move(asked)](
                                                              const engine::HttpResponse& response) {
        if (response.succeeded) {
            performCache(response.body.data(), response.body.size(), url, date);
            return;
        }
        if (!response.errorText.empty())
            engine::log("Warning: Failed to cache file at url: %s with code %ld and error: %s", asked.c_str(),
                        response.responseCode, response.errorText.c_str());
        else
            engine::log("Warning: Failed to cache file at url: %s with response code %ld", asked.c_str(),
                        response.responseCode);
        didFailCacheForUrl(url);
    });
}

void FileUrlCache::performCache(const char* bytes, size_t length, const std::string& url, uint64_t date) {
    const std::string path = getFileCacheForUrl(url);
    // The write renames a new file over a link or FIFO at the name (never writing through it), but
    // cannot rename over a folder: that one goes first.
    struct stat entry {};
    // lstat examines the entry itself, so a link to a folder is not taken for a folder. The
    // error_code form of remove_all does not throw on a file-system error; a folder that stays
    // shows up as a failed write.
    if (::lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode)) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    // Files replaces the cache file atomically: a failed write leaves the old copy whole.
    if (!engine::Files::getInstance()->writeText(std::string(bytes, length), path)) {
        engine::log("Warning: Failed to write cache file: %s for url: %s", path.c_str(), url.c_str());
        didFailCacheForUrl(url);
        return;
    }
    // Storing the date after the write keeps a failed write from labelling the old copy with the
    // new date. A date of 0 is not stored, so the next check asks the server again.
    if (date != 0)
        engine::UserDefaults::getInstance()->setStringForKey(getFileNameForUrl(url), std::to_string(date));
    auto waiting = waitingCallbacks.find(url);
    if (waiting == waitingCallbacks.end()) return;
    // The queue is moved out and its entry erased before any callback runs. A callback may request
    // the same URL again; it then starts a new download instead of growing the vector being
    // walked.
    std::vector<Callback> callbacks = std::move(waiting->second);
    waitingCallbacks.erase(waiting);
    for (const Callback& callback : callbacks)
        if (callback) callback(true, path);
}

void FileUrlCache::didFailCacheForUrl(const std::string& url) {
    auto waiting = waitingCallbacks.find(url);
    if (waiting == waitingCallbacks.end()) return;
    // The queue is emptied first for the same reason as in performCache. Callers get an empty path
    // even if an older copy is still on disk.
    std::vector<Callback> callbacks = std::move(waiting->second);
    waitingCallbacks.erase(waiting);
    for (const Callback& callback : callbacks)
        if (callback) callback(false, std::string());
}
