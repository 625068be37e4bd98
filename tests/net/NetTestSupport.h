#pragma once
// Helpers for the loopback suites: run frames until something happened, and a clean writable
// folder with the cache pointed at a test server.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Support/net/FileUrlCache.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"
#include "engine/platform/UserDefaults.h"
#include "server/ApiServer.h"
#include "tests/TestSupport.h"

namespace testing_support {

/// Steps frames (1/60 s each) until `done` answers true or `limit` of wall time has passed;
/// answers `done()`. The limit only guards against a hang, it is not a speed check.
inline bool pumpFrames(const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(40)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::App::getInstance().stepFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Steps frames until the HTTP worker is idle and everything it handed over has run.
inline void drainNetwork() {
    for (int quiet = 0; quiet < 3;) {
        engine::App::getInstance().stepFrame(1.0f / 60.0f);
        if (engine::Http::getInstance().getPendingCount() == 0)
            ++quiet;
        else
            quiet = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// The API server over `dataDir` on loopback (a free port unless one is given), without
/// keep-alive so that every request is a connection of its own. Check `getError()` when `start()`
/// fails.
inline std::unique_ptr<ringshot_server::ApiServer> makeApiServer(const std::string& dataDir, int port = 0) {
    ringshot_server::ServerOptions options;
    options.dataDir = dataDir;
    options.port = port;
    options.keepAliveSeconds = 0;
    return std::make_unique<ringshot_server::ApiServer>(options);
}

/// A scratch writable folder with fresh user defaults, the cache's clock reset to real time.
class NetworkScratch {
public:
    explicit NetworkScratch(const std::string& apiBase) : scratch_("ringshot-net") {
        engine::Files::getInstance()->setWritableFolder(scratch_.path());
        engine::UserDefaults::getInstance()->reload();
        FileUrlCache::getInstance()->setApiBaseUrl(apiBase);
        FileUrlCache::getInstance()->setClock([] { return static_cast<int64_t>(std::time(nullptr)); });
    }
    ~NetworkScratch() {
        drainNetwork();
        engine::Http::getInstance().setTimeouts(engine::Http::DefaultTimeouts);
    }
    const ScratchDir& dir() const { return scratch_; }

private:
    ScratchDir scratch_;
};

}  // namespace testing_support
