// ringshot-server: the reference API server on a loopback port.
//
//   ringshot-server [--port N] [--data-dir DIR] [--bind ADDRESS] [--watch-pid PID] [--quiet]
//
// Prints "ringshot-server: listening on http://ADDRESS:PORT" once it accepts connections (port 0,
// the default, picks a free one), serves until SIGINT or SIGTERM, or until the process PID named
// by --watch-pid has ended, and exits 0. Bad flags or a port that cannot be bound exit 1.
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "server/ApiServer.h"

namespace {

void usage(FILE* to) {
    std::fprintf(
        to,
        "usage: ringshot-server [--port N] [--data-dir DIR] [--bind ADDRESS] [--watch-pid PID] [--quiet]\n"
        "  --port N        TCP port, 0 (default) picks a free one\n"
        "  --data-dir DIR  folder served (default: the source tree's server/data)\n"
        "  --bind ADDRESS  address to listen on (default 127.0.0.1)\n"
        "  --watch-pid PID exit when that process has ended\n"
        "  --quiet         no line per request\n");
}

bool parseInt(std::string_view text, long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    ringshot_server::ServerOptions options;
    options.dataDir = RINGSHOT_SERVER_DEFAULT_DATA;
    options.logRequests = true;
    long watchPid = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        const bool hasValue = i + 1 < argc;
        long number = 0;
        if (flag == "--help" || flag == "-h") {
            usage(stdout);
            return 0;
        } else if (flag == "--quiet") {
            options.logRequests = false;
        } else if (flag == "--port" && hasValue && parseInt(argv[i + 1], number) && number >= 0 &&
                   number <= 65535) {
            options.port = static_cast<int>(number);
            ++i;
        } else if (flag == "--data-dir" && hasValue) {
            options.dataDir = argv[++i];
        } else if (flag == "--bind" && hasValue) {
            options.bindAddress = argv[++i];
        } else if (flag == "--watch-pid" && hasValue && parseInt(argv[i + 1], number) && number > 0) {
            watchPid = number;
            ++i;
        } else {
            std::fprintf(stderr, "ringshot-server: bad flag or value: %s\n", argv[i]);
            usage(stderr);
            return 1;
        }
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

    const timespec second{1, 0};
    for (;;) {
        const int received = sigtimedwait(&signals, nullptr, &second);
        if (received == SIGINT || received == SIGTERM) break;
        if (watchPid > 0 && kill(static_cast<pid_t>(watchPid), 0) != 0 && errno == ESRCH) break;
    }
    server.stop();
    return 0;
}
