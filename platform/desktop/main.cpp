// ringshot: the desktop launcher. Flags are in LaunchOptions.cpp, the run in Launcher.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/desktop/LaunchOptions.h"
#include "platform/desktop/Launcher.h"

int main(int argc, char** argv) {
    ringshot::LaunchOptions options;
    std::string error;
    // Starts at argv + 1 to leave out the program name. A parse failure ends with status 1 before
    // anything is launched.
    if (!ringshot::parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "ringshot: %s\n", error.c_str());
        return 1;
    }
    // Help that was asked for goes to stdout with status 0, while errors go to stderr.
    if (options.help) {
        std::fputs(ringshot::launchUsage().c_str(), stdout);
        return 0;
    }
    const int status = ringshot::runLauncher(options, error);
    if (status != 0) std::fprintf(stderr, "ringshot: %s\n", error.c_str());
    return status;
}
