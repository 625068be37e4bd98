/*
 * Turns a link from outside into an address that may be opened, then opens it, logs it or refuses
 * it according to the installed mode. Everything goes through toOpenableUrl first, and only its
 * result reaches the launcher or xdg-open. The mode and the launcher are shared by the whole
 * process, and without an install call nothing is opened. Links are passed through printable
 * before they are logged.
 */
#include "engine/platform/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/base/Log.h"

extern char** environ;

namespace engine {

namespace {

constexpr size_t MAX_URL_LENGTH = 2048;
constexpr size_t MAX_PRINTED_LENGTH = 300;

UrlOpener::Mode mode = UrlOpener::Mode::None;
UrlOpener::Launcher launcher;

// Takes unsigned char because std::tolower is undefined for negative values.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

/// Every byte printable and no spaces: the link is one token, as a link in a settings file is.
bool isOneToken(const std::string& url) {
    return std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f; });
}

/// "host[:port]" up to the first '/', '?' or '#': not empty, no credentials, no leading '-'.
bool hasPlainAuthority(const std::string& rest) {
    // Only the part before the path is searched, so an '@' later in the link is allowed:
    // "host:80/a@b" gives "host:80".
    const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.front() == '-' || authority.front() == ':') return false;
    return authority.find('@') == std::string::npos;
}

// Swaps a known prefix for its web store path and keeps the remainder as it is: "details?id=abc"
// becomes "apps/details?id=abc" under WEB_STORE. An unknown route, or a prefix with nothing after
// it, gives "" and so a refusal.
std::string marketToWebStore(const std::string& rest) {
    // market://details?id=PKG, market://search?q=WORDS, market://dev?id=NAME
    const std::pair<const char*, const char*> routes[] = {
        {"details?id=", "apps/details?id="}, {"search?q=", "search?q="}, {"dev?id=", "apps/dev?id="}};
    for (const auto& [from, to] : routes) {
        const size_t length = std::strlen(from);
        if (rest.compare(0, length, from) == 0 && rest.size() > length)
            return std::string(UrlOpener::WEB_STORE) + to + rest.substr(length);
    }
    return {};
}

/// Starts `xdg-open url` without a shell and reaps it on a thread of its own, so no zombie stays.
/// The browser gets stdin (from /dev/null), stdout and stderr and nothing else of the game: not
/// its files, sockets or pipes, whether or not they were opened close-on-exec.
bool startSystemOpener(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the child in the order added: stdin is replaced first, then everything
    // from descriptor 3 up is closed.
    if (const int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        log("URL opener: could not start xdg-open for %s (%s)", UrlOpener::printable(url).c_str(),
            std::strerror(error));
        return false;
    }
    // argv needs writable char pointers, hence the local copies; they must live until the spawn
    // call returns.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. Zero means the process started, not
    // that a page was shown.
    const int error = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        log("URL opener: could not start xdg-open for %s (%s)", UrlOpener::printable(url).c_str(),
            std::strerror(error));
        return false;
    }
    // Captures the pid by value, since this function returns long before the child may end.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

void UrlOpener::install(Mode newMode) {
    mode = newMode;
}

UrlOpener::Mode UrlOpener::getMode() {
    return mode;
}

void UrlOpener::setLauncher(Launcher newLauncher) {
    launcher = std::move(newLauncher);
}

std::string UrlOpener::toOpenableUrl(const std::string& url) {
    // The length counts bytes: 2048 pass, 2049 are refused.
    if (url.empty() || url.size() > MAX_URL_LENGTH || !isOneToken(url)) return {};
    const size_t separator = url.find("://");
    if (separator == std::string::npos) return {};
    // Only the scheme is lowered, so "HTTPS" is accepted while the case of host and path is kept.
    const std::string scheme = lowered(url.substr(0, separator));
    const std::string rest = url.substr(separator + 3);
    if (scheme == "http" || scheme == "https")
        return hasPlainAuthority(rest) ? scheme + "://" + rest : std::string();
    if (scheme == "market") return marketToWebStore(rest);
    return {};
}

UrlOpener::Result UrlOpener::open(const std::string& url) {
    const std::string target = toOpenableUrl(url);
    if (target.empty()) {
        log("URL opener: refused \"%s\" (only http, https and market links open)", printable(url).c_str());
        return Result::Refused;
    }
    switch (mode) {
        case Mode::None:
            log("URL opener: no opener installed for %s", printable(target).c_str());
            return Result::NotInstalled;
        case Mode::LogOnly:
            log("URL opener: would open %s", printable(target).c_str());
            return Result::Opened;
        case Mode::System: {
            log("URL opener: opening %s", printable(target).c_str());
            // startSystemOpener logs its own failure, so this returns at once; a launcher's
            // failure is logged below.
            if (!launcher) return startSystemOpener(target) ? Result::Opened : Result::Failed;
            if (launcher(target)) return Result::Opened;
            log("URL opener: could not open %s", printable(target).c_str());
            return Result::Failed;
        }
    }
    return Result::NotInstalled;
}

std::string UrlOpener::printable(const std::string& url) {
    static const char* const digits = "0123456789abcdef";
    std::string text;
    for (unsigned char c : url) {
        // Checked before each byte, so an escape begun at 299 characters still comes out whole and
        // ends at 303, before the dots.
        if (text.size() >= MAX_PRINTED_LENGTH) {
            text += "...";
            break;
        }
        // Quotes are escaped because open() logs refused links inside quotes, and backslashes so
        // that an escape cannot be mistaken for link text. A newline becomes \x0a; bytes from 0x80
        // up pass unchanged.
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

}  // namespace engine
