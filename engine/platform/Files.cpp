/*
 * Finds resources by name, reads them whole, and replaces files so that a reader finds either the
 * old content or the new. Reading by name goes through resolve(), which tries each search folder
 * with each resource folder and takes the first path that exists; the writing calls use the full
 * path they are given. A write fills a temporary file next to its target, syncs it and renames it
 * over the target, and leftoverTemporariesOf() finds temporaries that an interrupted write left
 * behind. One mutex guards the configured folders, which are copied out so that no disk access
 * happens under the lock.
 */
#include "engine/platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine/base/Log.h"

namespace engine {
namespace {

// An empty side leaves the other unchanged, so an empty entry in a folder list means the base
// folder itself. "res" and "res/" joined with "a.png" both give "res/a.png".
std::string joinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (name.empty()) return base;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

// An empty path becomes "/", which is why setWritableFolder() tests for empty before calling this.
std::string withTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// Follows links, so a link whose target is gone counts as not there.
bool statPath(const std::string& path, struct stat& info) {
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// A variable that is set but empty counts as unset. RINGSHOT_SOURCE_DIR is a string literal joined
// to "/Resources" at compile time, so the fallback is fixed in the binary.
std::string defaultResourceRoot() {
    if (const char* root = std::getenv("RINGSHOT_RESOURCES"); root && *root) return root;
    return RINGSHOT_SOURCE_DIR "/Resources";
}

// The first non-empty variable wins. RINGSHOT_DATA_DIR is used as it stands, while the shared
// folders get a subfolder for the game.
std::string defaultWritablePath() {
    if (const char* dir = std::getenv("RINGSHOT_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return joinPath(xdg, "ringshot");
    if (const char* home = std::getenv("HOME"); home && *home) return joinPath(home, ".local/share/ringshot");
    return "/tmp/ringshot";
}

// write() may take only part of the data: if it accepts 4096 of 10000 bytes, the loop goes on with
// the remaining 5904. A signal interruption is retried; another failure leaves errno for the
// caller's message. Size 0 succeeds without a write.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

// When the file can't be opened or isn't regular, `out` keeps its old content; when a read fails
// midway it is emptied, so half a file is never returned.
bool Files::readRegularFile(const std::string& path, std::string& out) {
    // Non-blocking, so a FIFO planted under the name cannot hang the open; only regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // The type is checked on the open descriptor, so it describes the very file that is read, even
    // if the path changes meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    // The size only saves reallocations. The loop reads to the end, so a file that grew or reports
    // size 0 still arrives whole.
    out.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (got == 0) break;
        out.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return true;
}

namespace {

/// Creates a temporary file for fullPath under a name nobody has used: O_EXCL fails on anything
/// already there, a link included (dangling or not), so nothing planted is ever written through.
int createTemporary(const std::string& fullPath, std::string& temporary) {
    // The generator is shared by all threads and changes with each number drawn, so drawing needs
    // the lock.
    static std::mutex mutex;
    // The clock is mixed in because std::random_device may be deterministic on some platforms.
    static std::mt19937_64 random(std::random_device{}() ^
                                  uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Gives names such as "save.dat.tmp-k3x9qa". Lying in the target's folder keeps the later
        // rename within one file system.
        temporary = Files::temporaryPrefixFor(fullPath) + "-";
        {
            std::lock_guard lock(mutex);
            // The array holds 36 characters plus the terminating null; subtracting 1 keeps the
            // null out of the name.
            for (int i = 0; i < 6; ++i) temporary.push_back(letters[random() % (sizeof letters - 1)]);
        }
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name already taken is worth another try. A missing folder or a denied permission
        // would fail the same way again, so it is returned at once with errno set.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    // The caller reports errno, so it is set again after a hundred taken names.
    errno = EEXIST;
    return -1;
}

}  // namespace

Files* Files::getInstance() {
    static Files instance;
    return &instance;
}

// The single empty search folder stands for the resource root itself.
Files::Files() : resourceRoot_(defaultResourceRoot()), searchPaths_{""} {}

void Files::setResourceRoot(const std::string& root) {
    std::lock_guard lock(mutex_);
    resourceRoot_ = root;
}

std::string Files::getResourceRoot() const {
    std::lock_guard lock(mutex_);
    return resourceRoot_;
}

void Files::setSearchFolders(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    searchPaths_ = paths;
}

void Files::addSearchFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    searchPaths_.push_back(path);
}

std::vector<std::string> Files::searchFolders() const {
    std::lock_guard lock(mutex_);
    return searchPaths_;
}

void Files::setResourceFolders(const std::vector<std::string>& order) {
    std::lock_guard lock(mutex_);
    resolutionsOrder_ = order;
}

std::vector<std::string> Files::resourceFolders() const {
    std::lock_guard lock(mutex_);
    return resolutionsOrder_;
}

// An absolute name skips the search. The result may be a folder as well as a file, and is empty
// when nothing exists. With root "/r", search folders "" and "dlc" and resource folder "hd",
// "a.png" is tried as /r/hd/a.png, /r/a.png, /r/dlc/hd/a.png and /r/dlc/a.png.
std::string Files::resolve(const std::string& name) const {
    if (name.empty()) return {};
    struct stat info {};
    if (name.front() == '/') return statPath(name, info) ? name : std::string();

    std::string root;
    // Working on copies lets the disk checks run without the lock, and a change made by another
    // thread can't disturb the loops.
    std::vector<std::string> searchPaths, order;
    {
        std::lock_guard lock(mutex_);
        root = resourceRoot_;
        searchPaths = searchPaths_;
        order = resolutionsOrder_;
    }
    // The search folder itself is tried last, unless the caller listed an empty entry, whose place
    // in the order is then kept.
    bool namesItself = false;
    for (const auto& folder : order) namesItself = namesItself || folder.empty();
    if (!namesItself) order.emplace_back();
    // An empty list would search nowhere, so it is treated as the resource root.
    if (searchPaths.empty()) searchPaths.emplace_back();

    for (const auto& searchPath : searchPaths) {
        // An absolute search folder stands alone; a relative one lies under the resource root.
        std::string base =
            !searchPath.empty() && searchPath.front() == '/' ? searchPath : joinPath(root, searchPath);
        for (const auto& folder : order) {
            std::string candidate = joinPath(joinPath(base, folder), name);
            if (statPath(candidate, info)) return candidate;
        }
    }
    return {};
}

// Only the first match counts: a folder of this name found earlier in the search hides a file
// found later, and the answer is then false.
bool Files::fileExists(const std::string& name) const {
    struct stat info {};
    std::string path = resolve(name);
    return statPath(path, info) && S_ISREG(info.st_mode);
}

bool Files::folderExists(const std::string& path) const {
    struct stat info {};
    std::string full = !path.empty() && path.front() == '/' ? path : resolve(path);
    return statPath(full, info) && S_ISDIR(info.st_mode);
}

// A missing file, an unreadable one and an empty one all give an empty string; fileExists() tells
// the first from the last.
std::string Files::readText(const std::string& name) const {
    std::string path = resolve(name);
    std::string content;
    if (path.empty() || !readRegularFile(path, content)) return {};
    return content;
}

// std::string keeps null bytes, so binary content passes through unchanged.
std::vector<uint8_t> Files::readBytes(const std::string& name) const {
    std::string content = readText(name);
    return std::vector<uint8_t>(content.begin(), content.end());
}

std::string Files::writableFolder() const {
    std::string path;
    {
        std::lock_guard lock(mutex_);
        // The default is worked out once and kept, so later changes to the environment have no
        // effect until setWritableFolder() clears it with an empty path.
        if (writablePath_.empty()) writablePath_ = withTrailingSlash(defaultWritablePath());
        path = writablePath_;
    }
    // The cast is needed only because createDirectory() isn't const; it changes no member. Its
    // result is ignored, so the path is returned even if the folder couldn't be made.
    const_cast<Files*>(this)->createDirectory(path);
    return path;
}

void Files::setWritableFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    writablePath_ = path.empty() ? std::string() : withTrailingSlash(path);
}

// Shared by createTemporary() and leftoverTemporariesOf(), so the names made and the names looked
// for agree.
std::string Files::temporaryPrefixFor(const std::string& fullPath) {
    return fullPath + ".tmp";
}

// For "/d/save.dat" it lists "/d/" and keeps names starting with "save.dat.tmp". A folder that
// can't be opened gives an empty list.
std::vector<std::string> Files::leftoverTemporariesOf(const std::string& fullPath) {
    const size_t slash = fullPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : fullPath.substr(0, slash + 1);
    const std::string prefix =
        temporaryPrefixFor(fullPath.substr(slash == std::string::npos ? 0 : slash + 1));
    std::vector<std::pair<int64_t, std::string>> found;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
            const std::string path =
                slash == std::string::npos ? std::string(entry->d_name) : folder + entry->d_name;
            struct stat info {};
            // lstat() doesn't follow links, so a link with a matching name is skipped, as are
            // folders.
            if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            // Seconds and nanoseconds are joined into one number, so files written within the same
            // second still sort by age.
            found.emplace_back(int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, path);
        }
        ::closedir(listing);
    }
    // Newest first, so a caller meets the latest write at the front.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> paths;
    for (auto& entry : found) paths.push_back(std::move(entry.second));
    return paths;
}

// An empty answer means either a regular file or, with `missing` set, nothing there at all.
// lstat() describes the entry and stat() what it leads to; both are needed for an answer such as:
// a link to "x", which is a folder, not a regular file.
std::string Files::describeNonRegular(const std::string& path, bool& missing, Links links) {
    missing = false;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        // Only ENOENT counts as missing. Another error, such as a denied permission, is returned
        // as the system's text.
        missing = errno == ENOENT;
        return missing ? std::string() : std::strerror(errno);
    }
    struct stat target {};
    const bool isLink = S_ISLNK(entry.st_mode);
    std::string linkTarget;
    if (isLink) {
        char buffer[4096];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        // readlink() adds no terminating null, so the string is built from the returned length.
        linkTarget = length > 0 ? std::string(buffer, size_t(length)) : "?";
    }
    if (::stat(path.c_str(), &target) != 0)
        return isLink ? "a link to \"" + linkTarget + "\", which does not exist" : std::strerror(errno);
    // With Links::StandIn a link is reported even when it leads to a regular file; otherwise such
    // a link is accepted.
    if (S_ISREG(target.st_mode))
        return isLink && links == Links::StandIn ? "a link to \"" + linkTarget + "\", not a regular file"
                                                 : std::string();
    const char* kind = S_ISDIR(target.st_mode)    ? "a folder"
                       : S_ISFIFO(target.st_mode) ? "a FIFO"
                       : S_ISSOCK(target.st_mode) ? "a socket"
                                                  : "a device";
    return (isLink ? "a link to \"" + linkTarget + "\", which is " : std::string()) + kind +
           ", not a regular file";
}

bool Files::writeText(const std::string& data, const std::string& fullPath) {
    return writeBytes(data.data(), data.size(), fullPath);
}

// An empty vector may hand over a null pointer; with size 0 writeAll() never touches it.
bool Files::writeDataToFile(const std::vector<uint8_t>& data, const std::string& fullPath) {
    return writeBytes(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

// The order protects the old file: data is synced before the rename, so a crash can't leave the
// target's name on half-written content. A failure before the rename leaves the target as it was.
// If the target is a link, the rename replaces the link, not the file it leads to.
bool Files::writeBytes(const char* data, size_t size, const std::string& fullPath) {
    if (fullPath.empty() || fullPath.back() == '/') {
        log("WARNING: Files: can't write to \"%s\": not a file path", fullPath.c_str());
        return false;
    }
    std::string temporary;
    const char* failedStep = nullptr;
    int fd = createTemporary(fullPath, temporary);
    if (fd < 0) {
        failedStep = "open";
    } else {
        if (!writeAll(fd, data, size))
            failedStep = "write";
        else if (::fsync(fd) != 0)
            failedStep = "fsync";
        // Closes after a failure too, so the descriptor isn't leaked, but an earlier failed step
        // keeps its name in the message. The rename runs only when everything before it succeeded.
        if (::close(fd) != 0 && !failedStep) failedStep = "close";
        if (!failedStep && ::rename(temporary.c_str(), fullPath.c_str()) != 0) failedStep = "rename";
    }
    if (failedStep) {
        // Saved first, because unlink() and log() may change errno.
        int error = errno;
        // The descriptor is already closed here; its value only tells whether a temporary file was
        // created.
        if (fd >= 0) ::unlink(temporary.c_str());
        log("WARNING: Files: can't write \"%s\" (%s: %s)", fullPath.c_str(), failedStep,
            std::strerror(error));
        return false;
    }
    // The rename is durable only once the folder entry itself is on disk.
    size_t slash = fullPath.find_last_of('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : fullPath.substr(0, slash);
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so failing to open or sync the folder doesn't turn the
    // write into a failure.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// Creates each missing parent in turn: "/a/b/" makes "/a", then "/a/b". The empty piece before the
// first slash is skipped, and the last piece, with its trailing slash, already exists by then.
bool Files::createDirectory(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    if (statPath(path, info)) return S_ISDIR(info.st_mode);
    std::string partial;
    size_t position = 0;
    while (position <= path.size()) {
        size_t slash = path.find('/', position);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && !statPath(partial, info)) {
            // Another process may create the folder between the check and mkdir(), so EEXIST is
            // not a failure.
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                log("WARNING: Files: can't create folder \"%s\": %s", partial.c_str(), std::strerror(errno));
                return false;
            }
        }
        position = slash + 1;
    }
    // EEXIST can also come from something that isn't a folder, so the finished path is checked
    // once more.
    return statPath(path, info) && S_ISDIR(info.st_mode);
}

// Success means the file is gone, so a missing one counts, as does one that vanishes between the
// check and unlink(). A folder, or a link to one, is refused.
bool Files::removeFile(const std::string& path) {
    struct stat info {};
    if (!statPath(path, info)) return true;
    if (S_ISDIR(info.st_mode)) return false;
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace engine
