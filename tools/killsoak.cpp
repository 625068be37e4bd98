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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

}  // namespace

int main(int argc, char** argv) {
    long kills = 1000;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--kills" && i + 1 < argc) {
            kills = std::strtol(argv[++i], nullptr, 10);
            if (kills <= 0) return usage();
        } else if (flag == "--data-dir" && i + 1 < argc) {
            folder = argv[++i];
        } else {
            return usage();
        }
    }
    bool ownFolder = false;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ringshot-killsoak-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return usage();
        folder = pattern;
        ownFolder = true;
    }
    engine::Files::getInstance()->createDirectory(folder);
    engine::Files::getInstance()->setWritableFolder(folder);
    size_t warnings = 0;
    engine::setLogToStderr(false);
    engine::setLogSink([&](const std::string& line) {
        ++warnings;
        std::fprintf(stderr, "killsoak: %s\n", line.c_str());
    });

    std::mt19937 random(std::random_device{}());
    long acknowledged = 0, lost = 0, torn = 0, saves = 0;
    const auto started = std::chrono::steady_clock::now();
    for (long round = 0; round < kills; ++round) {
        int report[2];
        if (pipe(report) != 0) return 1;
        const pid_t writer = fork();
        if (writer < 0) return 1;
        if (writer == 0) {
            close(report[0]);
            runWriter(report[1]);
        }
        close(report[1]);
        long n = 0;
        if (read(report[0], &n, sizeof n) != sizeof n) {  // the writer is under way
            std::fprintf(stderr, "killsoak: the writer stopped before its first save\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        const long before = acknowledged;
        acknowledged = n;
        while (read(report[0], &n, sizeof n) == sizeof n) acknowledged = n;
        close(report[0]);
        saves += acknowledged - before;

        const size_t warningsBefore = warnings;
        engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
        defaults->reload();
        const long stored = defaults->hasKey(KEY) ? readProgress(defaults->getStringForKey(KEY)) : 0;
        if (stored < 0 || warnings != warningsBefore) {
            ++torn;
            std::fprintf(stderr, "killsoak: round %ld: torn value\n", round);
        } else if (stored < acknowledged) {
            ++lost;
            std::fprintf(stderr, "killsoak: round %ld: read back %ld, %ld had been saved\n", round, stored,
                         acknowledged);
        }
        // A save that completed but was not reported yet counts as the newest one.
        if (stored > acknowledged) acknowledged = stored;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("killsoak: %ld kills of a progress writer, %ld saves reported, %ld lost, %ld torn (%.0f s)\n",
                kills, saves, lost, torn, seconds);
    if (ownFolder) std::filesystem::remove_all(folder);
    return lost == 0 && torn == 0 ? 0 : 1;
}
