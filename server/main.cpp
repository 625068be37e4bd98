// ringshot-server: the reference API server on a loopback port.
//
//   ringshot-server [--port N] [--data-dir DIR] [--bind ADDRESS] [--watch-pid PID]
//                   [--max-per-address N] [--quiet]
//
// Prints "ringshot-server: listening on http://ADDRESS:PORT" once it accepts connections (port 0,
// the default, picks a free one), serves until SIGINT or SIGTERM, or until the process PID named
// by --watch-pid has ended, and exits 0. Bad flags or a port that cannot be bound exit 1.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

#include "server/ApiServer.h"

namespace {

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: ringshot-server [--port N] [--data-dir DIR] [--bind ADDRESS] [--watch-pid PID]\n"
                 "                       [--max-per-address N] [--quiet]\n"
                 "  --port N              TCP port, 0 (default) picks a free one\n"
                 "  --data-dir DIR        folder served (default: the source tree's server/data)\n"
                 "  --bind ADDRESS        address to listen on (default 127.0.0.1)\n"
                 "  --watch-pid PID       exit when that process has ended\n"
                 "  --max-per-address N   connections one client address may hold (default: an eighth\n"
                 "                        of the 512 slots; behind a proxy, which is the only address, 512)\n"
                 "  --quiet               no line per request\n");
}

bool parseInt(std::string_view text, long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

struct Settings {
    ringshot_server::ServerOptions options;
    long watchPid = 0;
};

/// `text` as a whole number within [lowest, highest].
bool readNumber(std::string_view text, long lowest, long highest, long& value) {
    return parseInt(text, value) && value >= lowest && value <= highest;
}

/// A flag that takes a value; `apply` says whether the value was good.
struct ValueFlag {
    std::string_view name;
    bool (*apply)(std::string_view value, Settings& settings);
};
constexpr ValueFlag VALUE_FLAGS[] = {
    {"--port",
     [](std::string_view value, Settings& settings) {
         long number = 0;
         if (!readNumber(value, 0, 65535, number)) return false;
         settings.options.port = static_cast<int>(number);
         return true;
     }},
    {"--data-dir",
     [](std::string_view value, Settings& settings) {
         settings.options.dataDir = std::string(value);
         return true;
     }},
    {"--bind",
     [](std::string_view value, Settings& settings) {
         settings.options.bindAddress = std::string(value);
         return true;
     }},
    {"--watch-pid",
     [](std::string_view value, Settings& settings) {
         return readNumber(value, 1, std::numeric_limits<long>::max(), settings.watchPid);
     }},
    {"--max-per-address",
     [](std::string_view value, Settings& settings) {
         long number = 0;
         if (!readNumber(value, 1, settings.options.maxConnections, number)) return false;
         settings.options.maxConnectionsPerAddress = static_cast<int>(number);
         return true;
     }},
};

enum class Parsed { Run, Help, Bad };

/// Reads the flags into `settings`; a bad one is named on stderr.
Parsed parseFlags(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--help" || flag == "-h") return Parsed::Help;
        if (flag == "--quiet") {
            settings.options.logRequests = false;
            continue;
        }
        const auto known = std::find_if(std::begin(VALUE_FLAGS), std::end(VALUE_FLAGS),
                                        [&](const ValueFlag& rule) { return rule.name == flag; });
        if (known == std::end(VALUE_FLAGS) || i + 1 >= argc || !known->apply(argv[i + 1], settings)) {
            std::fprintf(stderr, "ringshot-server: bad flag or value: %s\n", argv[i]);
            return Parsed::Bad;
        }
        ++i;
    }
    return Parsed::Run;
}

/// Serves until SIGINT or SIGTERM, or until the watched process has ended.
void waitForTheEnd(const sigset_t& signals, long watchPid) {
    const timespec second{1, 0};
    for (;;) {
        const int received = sigtimedwait(&signals, nullptr, &second);
        if (received == SIGINT || received == SIGTERM) return;
        if (watchPid > 0 && kill(static_cast<pid_t>(watchPid), 0) != 0 && errno == ESRCH) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    ringshot_server::ServerOptions& options = settings.options;
    options.dataDir = RINGSHOT_SERVER_DEFAULT_DATA;
    options.logRequests = true;
    switch (parseFlags(argc, argv, settings)) {
        case Parsed::Help:
            usage(stdout);
            return 0;
        case Parsed::Bad:
            usage(stderr);
            return 1;
        case Parsed::Run:
            break;
    }

    // Signals are taken by a watcher thread with sigwait, so stopping never runs in a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ringshot_server::ApiServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "ringshot-server: %s\n", server.getError().c_str());
        return 1;
    }
    if (options.bindAddress != "127.0.0.1" && options.bindAddress != "localhost" &&
        options.bindAddress != "::1")
        std::fprintf(stderr, "ringshot-server: note: listening beyond loopback on %s\n",
                     options.bindAddress.c_str());
    std::printf("ringshot-server: listening on %s (data %s)\n", server.getBaseUrl().c_str(),
                options.dataDir.c_str());
    std::fflush(stdout);

    waitForTheEnd(signals, settings.watchPid);
    server.stop();
    return 0;
}
