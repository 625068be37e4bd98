#pragma once
// Running the real program (`build/ringshot`) from a test: its exit status and output, the
// progress it left on disk, and its screenshots (a copy kept under the build folder for a look).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "engine/render/Image.h"

namespace e2e {

struct ProgramRun {
    int status = -1;
    std::string output;
};

inline std::string buildDir() {
    const char* build = std::getenv("RINGSHOT_BUILD_DIR");
    return build ? build : "build";
}

/// Runs `ringshot ARGUMENTS`; `environment` is prefixed to the command (e.g. "NAME=value ").
inline ProgramRun runRingshot(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + buildDir() + "/ringshot " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), int(buffer.size()), pipe)) run.output += buffer.data();
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

/// The user defaults the program left in `dataDir`.
inline engine::UserDefaults* defaultsIn(const std::string& dataDir) {
    engine::Files::getInstance()->setWritableFolder(dataDir);
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    defaults->reload();
    return defaults;
}

/// The progress values (current level, completed levels) the program left in `dataDir`.
inline std::pair<int, int> progressIn(const std::string& dataDir) {
    engine::UserDefaults* defaults = defaultsIn(dataDir);
    return {defaults->getIntegerForKey("PramataYou", 1), defaults->getIntegerForKey("HuricainPsi", 0)};
}

/// Writes progress into `dataDir` before a run, as a player who got that far would have it.
inline void storeProgress(const std::string& dataDir, int current, int completed) {
    std::ofstream(dataDir + "/UserDefaults.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaults>\n"
        << "<integer key=\"PramataYou\" value=\"" << current << "\"/>\n"
        << "<integer key=\"HuricainPsi\" value=\"" << completed << "\"/>\n"
        << "</userDefaults>\n";
}

/// The Java host's log of service calls in `dataDir`.
inline std::string hostLog(const std::string& dataDir) {
    std::ifstream in(dataDir + "/host-events.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The screen name of the last screen view that reached the host ("" when none did).
inline std::string lastScreenView(const std::string& log) {
    const std::string marker = "\"method\":\"setScreen\",\"args\":[\"";
    const size_t at = log.rfind(marker);
    if (at == std::string::npos) return "";
    const size_t start = at + marker.size();
    return log.substr(start, log.find('"', start) - start);
}

/// Keeps a copy of the picture next to the build for a human look.
inline void keepForLooking(const std::string& shot, const std::string& name) {
    std::error_code ignored;
    std::filesystem::create_directories(buildDir() + "/e2e-screenshots", ignored);
    std::filesystem::copy_file(shot, buildDir() + "/e2e-screenshots/" + name,
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

inline engine::Image loadShot(const std::string& path) {
    engine::Image image;
    std::string error;
    EXPECT_TRUE(image.initWithPngFile(path, error)) << error;
    return image;
}

inline const char* const COMMON = "--headless --window 640x960 --fixed-dt 0.0166666667";
/// The environment for runs that look for the developer lines, such as "MainMenuScene: the play
/// button opens level N" (players never see them).
inline const char* const VERBOSE = "RINGSHOT_VERBOSE=1 ";

}  // namespace e2e
