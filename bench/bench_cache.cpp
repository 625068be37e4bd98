// The file URL cache at start-up against the API server on loopback: the settings and the
// catalogue (asked every time) and a banner (asked at most once a day), as the game starts.
//
//   fresh: every copy is current and the banner was checked an hour ago -> 2 questions, no GET
//   stale: the server has newer files and the banner's day is over       -> 3 questions, 3 GETs
//
// Reports wall time per start-up and the requests the server saw ("requests", "downloads").
#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Support/net/FileUrlCache.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "server/ApiServer.h"

namespace {

constexpr uint64_t OLD_DATE = 1500000000, NEW_DATE = 1600000000;
const char* const PATHS[] = {"/apps/com.veltrix.ringshot.android.json", "/promo/info.json",
                             "/promo/glyphdrop/banner.png"};
const long MAX_AGES[] = {0, 0, 86400};

struct Fixture {
    std::filesystem::path root;
    std::unique_ptr<ringshot_server::ApiServer> server;

    Fixture() {
        char pattern[] = "/tmp/ringshot-bench-cache-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::copy(RINGSHOT_SOURCE_DIR "/server/data", root / "data",
                              std::filesystem::copy_options::recursive);
        ringshot_server::ServerOptions options;
        options.dataDir = (root / "data").string();
        server = std::make_unique<ringshot_server::ApiServer>(options);
        server->start();
        std::filesystem::create_directories(root / "writable");
        engine::Files::getInstance()->setWritableFolder((root / "writable").string());
        engine::UserDefaults::getInstance()->reload();
        FileUrlCache::getInstance()->setApiBaseUrl(server->getBaseUrl());
        engine::setLogToStderr(false);
    }
    ~Fixture() {
        server.reset();
        std::filesystem::remove_all(root);
    }

    /// Server files dated `serverDate`; cached copies dated OLD_DATE, last checked `checkedAgo` s ago.
    void prepare(uint64_t serverDate, int64_t checkedAgo) {
        FileUrlCache* cache = FileUrlCache::getInstance();
        engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        for (const char* path : PATHS) {
            const std::string file = (root / "data").string() + path;
            const timeval times[2] = {{static_cast<time_t>(serverDate), 0},
                                      {static_cast<time_t>(serverDate), 0}};
            utimes(file.c_str(), times);
            const std::string url = server->getBaseUrl() + path;
            std::filesystem::copy_file(file, cache->getFileCacheForUrl(url),
                                       std::filesystem::copy_options::overwrite_existing);
            defaults->setStringForKey(cache->getFileNameForUrl(url), std::to_string(OLD_DATE));
            defaults->setStringForKey(FileUrlCache::getCheckTimeKey(cache->getFileNameForUrl(url)),
                                      std::to_string(now - checkedAgo));
        }
        server->clearRequests();
    }

    void startUp() {
        int done = 0;
        for (size_t i = 0; i < 3; ++i)
            FileUrlCache::getInstance()->cacheDataAtUrl(
                server->getBaseUrl() + PATHS[i], [&](bool, const std::string&) { ++done; }, MAX_AGES[i]);
        while (done < 3) {
            engine::App::getInstance().stepFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

void runStartUp(benchmark::State& state, uint64_t serverDate, int64_t checkedAgo) {
    Fixture fixture;
    size_t requests = 0, downloads = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.prepare(serverDate, checkedAgo);
        state.ResumeTiming();
        fixture.startUp();
        state.PauseTiming();
        requests += fixture.server->getRequests().size();
        downloads += fixture.server->countRequests("GET", "*");
        ++runs;
        state.ResumeTiming();
    }
    state.counters["requests"] = static_cast<double>(requests) / static_cast<double>(runs);
    state.counters["downloads"] = static_cast<double>(downloads) / static_cast<double>(runs);
}

void BM_StartUpFreshCopies(benchmark::State& state) {
    runStartUp(state, OLD_DATE, 3600);
}
void BM_StartUpStaleCopies(benchmark::State& state) {
    runStartUp(state, NEW_DATE, 2 * 86400);
}

BENCHMARK(BM_StartUpFreshCopies)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUpStaleCopies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
