// killsoak: kills a progress writer again and again and checks that no save is ever lost or torn.
//
//     build/tools/killsoak [--kills N] [--data-dir DIR]
//
// Each round forks a writer that continues from the stored progress, saving one value after
// another through UserDefaults and reporting each completed save down a pipe; after a random
// 0-20 ms it is killed with SIGKILL. The values are then read back as the next start would: a
// value older than the last reported save is lost, a warning on reading or a value that fails its
// own check is torn. Prints one line with the figures; exit status 1 when anything was lost or torn.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"

namespace {

constexpr const char* KEY = "progress";

/// "n:check:padding": the check and the padding's length follow from n, so a mix of two saves
/// shows.
std::string progressValue(long n) {
    return std::to_string(n) + ":" + std::to_string((n * 2654435761L) % 1000003) + ":" +
           std::string(static_cast<size_t>(n % 3000), 'p');
}

/// The n of a well-formed value; -1 when it fails its check.
long readProgress(const std::string& value) {
    const long n = std::strtol(value.c_str(), nullptr, 10);
    return value == progressValue(n) ? n : -1;
}

[[noreturn]] void runWriter(int reportFd) {
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    defaults->reload();
    long n = defaults->hasKey(KEY) ? readProgress(defaults->getStringForKey(KEY)) : 0;
    for (;;) {
        ++n;
        if (!defaults->setStringForKey(KEY, progressValue(n))) std::_Exit(2);
        if (write(reportFd, &n, sizeof n) != sizeof n) std::_Exit(1);
    }
}

int usage() {
    std::fprintf(stderr, "usage: killsoak [--kills N] [--data-dir DIR]\n");
    return 1;
}

struct Options {
    long kills = 1000;
    std::string folder;  // empty: a temporary folder of its own
};

std::optional<Options> parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--kills" && i + 1 < argc) {
            options.kills = std::strtol(argv[++i], nullptr, 10);
            if (options.kills <= 0) return std::nullopt;
        } else if (flag == "--data-dir" && i + 1 < argc) {
            options.folder = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

struct Tally {
    long acknowledged = 0, lost = 0, torn = 0, saves = 0;
    size_t warnings = 0;  // log lines, each one printed
};

/// The last save the writer reported before it was killed; -1 when it never got under way.
long killWriter(std::mt19937& random) {
    int report[2];
    if (pipe(report) != 0) return -1;
    const pid_t writer = fork();
    if (writer < 0) return -1;
    if (writer == 0) {
        close(report[0]);
        runWriter(report[1]);
    }
    close(report[1]);
    long n = 0;
    if (read(report[0], &n, sizeof n) != sizeof n) {  // the writer is under way
        std::fprintf(stderr, "killsoak: the writer stopped before its first save\n");
        return -1;
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    long last = n;
    while (read(report[0], &n, sizeof n) == sizeof n) last = n;
    close(report[0]);
    return last;
}

/// Reads the progress back as the next start would, after a kill that followed `acknowledged`.
void readBack(long round, long acknowledged, Tally& tally) {
    const size_t warningsBefore = tally.warnings;
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    defaults->reload();
    const long stored = defaults->hasKey(KEY) ? readProgress(defaults->getStringForKey(KEY)) : 0;
    if (stored < 0 || tally.warnings != warningsBefore) {
        ++tally.torn;
        std::fprintf(stderr, "killsoak: round %ld: torn value\n", round);
    } else if (stored < acknowledged) {
        ++tally.lost;
        std::fprintf(stderr, "killsoak: round %ld: read back %ld, %ld had been saved\n", round, stored,
                     acknowledged);
    }
    // A save that completed but was not reported yet counts as the newest one.
    tally.acknowledged = std::max(stored, acknowledged);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return usage();
    std::string folder = options->folder;
    const bool ownFolder = folder.empty();
    if (ownFolder) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ringshot-killsoak-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return usage();
        folder = pattern;
    }
    engine::Files::getInstance()->createDirectory(folder);
    engine::Files::getInstance()->setWritableFolder(folder);
    Tally tally;
    engine::setLogToStderr(false);
    engine::setLogSink([&](const std::string& line) {
        ++tally.warnings;
        std::fprintf(stderr, "killsoak: %s\n", line.c_str());
    });

    std::mt19937 random(std::random_device{}());
    const auto started = std::chrono::steady_clock::now();
    for (long round = 0; round < options->kills; ++round) {
        const long before = tally.acknowledged;
        const long acknowledged = killWriter(random);
        if (acknowledged < 0) return 1;
        tally.saves += acknowledged - before;
        readBack(round, acknowledged, tally);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("killsoak: %ld kills of a progress writer, %ld saves reported, %ld lost, %ld torn (%.0f s)\n",
                options->kills, tally.saves, tally.lost, tally.torn, seconds);
    if (ownFolder) std::filesystem::remove_all(folder);
    return tally.lost == 0 && tally.torn == 0 ? 0 : 1;
}
