#pragma once
// Shared helpers for the suites: log capture, scratch folders, a fresh app, a bounded wait and
// table case names.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/GameApplication.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"

namespace testing_support {

/// Captures every log line while alive (and keeps stderr quiet).
class LogCapture {
public:
    LogCapture() {
        engine::setLogToStderr(false);
        previous_ = engine::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        engine::setLogSink(std::move(previous_));
        engine::setLogToStderr(true);
    }
    bool contains(const std::string& text) const {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    size_t count(const std::string& text) const {
        size_t n = 0;
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::string> lines;

private:
    engine::LogSink previous_;
};

/// Every suite starts with the services wired to the game as the activity's start-up does.
inline const bool servicesConfigured = (GameApplication::configureServices(), true);

/// A fresh, empty folder under the system temp folder, removed on destruction.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name = "ringshot-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// The whole file as bytes ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string resourcesDir() {
    const char* dir = std::getenv("RINGSHOT_RESOURCES");
    return dir ? dir : RINGSHOT_SOURCE_DIR "/Resources";
}

/// The app as a suite starts it: no scene, stored values read from `dataDir`, a 320x480 window,
/// and settings refreshes that fail at once (nothing listens on that port).
inline void startFreshApp(const std::string& dataDir) {
    setenv("RINGSHOT_API_BASE", "http://127.0.0.1:9", 1);

    engine::App::getInstance().reset();
    engine::Files::getInstance()->setWritableFolder(dataDir);
    engine::UserDefaults::getInstance()->reload();
    engine::App::getInstance().setDesignSize(engine::Size(320, 480));
}

/// Sleeps (no frames run) until `done` answers true or `limit` of wall time has passed; answers
/// `done()`, so a wait that never ends fails its assertion instead of hanging the suite. The
/// limit only guards against a hang, it is not a speed check.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::seconds limit = std::chrono::seconds(40)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// A table case's name as gtest takes it for a test name: letters and digits kept, every other
/// character '_'.
inline std::string caseName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace testing_support
