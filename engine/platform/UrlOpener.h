#pragma once
// Opens web links in the system's browser. Links come from remote settings and the promotion
// catalogue, so they are outside input: only http, https and market links are accepted (a market
// link becomes its web store page on the desktop), anything else is refused with one log line.
//
//     engine::UrlOpener::install(engine::UrlOpener::Mode::System);   // once, at start-up
//     if (engine::UrlOpener::open(url) == engine::UrlOpener::Result::Opened) markDone();
//
// The system mode starts `xdg-open URL` with posix_spawnp (no shell: the URL is one argument),
// handing it stdin (/dev/null), stdout and stderr only.
// The log-only mode, for headless runs and tests, starts nothing and logs the URL it would open.
#include <functional>
#include <string>

namespace engine {

class UrlOpener {
public:
    enum class Mode {
        /// Nothing installed: every open is logged and answers NotInstalled.
        None,
        /// Logs "URL opener: would open URL" and answers Opened.
        LogOnly,
        /// Starts the system's opener (xdg-open).
        System,
    };
    enum class Result {
        Opened,
        /// Empty, not a link, or a scheme other than http, https or market.
        Refused,
        /// The system opener could not be started.
        Failed,
        NotInstalled,
    };

    /// A replacement for the system opener (tests); answers whether the opener started.
    using Launcher = std::function<bool(const std::string& url)>;

    static void install(Mode mode);
    static Mode getMode();
    /// Replaces what System mode starts; an empty function restores xdg-open.
    static void setLauncher(Launcher launcher);

    /// The address that would be opened for `url`: the URL itself for a well-formed http or https
    /// link, the web store page for a market link, "" when the link is refused. Refusals are not
    /// logged here.
    static std::string toOpenableUrl(const std::string& url);
    /// Checks the link, then opens it the installed way. Refusals and failures log one line.
    static Result open(const std::string& url);

    /// The URL as it can be logged: control characters escaped, cut at 300 characters.
    static std::string printable(const std::string& url);

    /// Where market links go on the desktop.
    static constexpr const char* WEB_STORE = "https://play.google.com/store/";
};

}  // namespace engine
