// The file URL cache against the real API server on loopback. The server's request log proves
// which questions and downloads were made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Support/net/FileUrlCache.h"
#include "server/ApiServer.h"
#include "tests/TestSupport.h"
#include "tests/net/NetTestSupport.h"

using testing_support::LogCapture;
using testing_support::NetworkScratch;
using testing_support::pumpFrames;
using testing_support::ScratchDir;

namespace {

// Where the date questions arrive; POSTs counted on this path are the questions the cache asked.
constexpr const char* DATE_PATH = "/common/file_modification_date.php";
// The cache's clock is frozen at this second, so ages and stored check times can be compared
// exactly.
constexpr int64_t NOW = 1'700'000'000;

using testing_support::readFile;

// Creates missing parent folders and replaces a file that is already there.
void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void setModificationTime(const std::string& path, uint64_t date) {
    // The first entry is the access time and the second the modification time; both get the same
    // whole second.
    const timeval times[2] = {{static_cast<time_t>(date), 0}, {static_cast<time_t>(date), 0}};
    utimes(path.c_str(), times);
}

// What the callback reported. The path is empty after a failed download.
struct Outcome {
    bool success = false;
    std::string path;
};

/// One cacheDataAtUrl call, run to its callback; fails the test when the callback never comes
/// or comes twice.
std::optional<Outcome> cache(const std::string& url, long maxAge) {
    int calls = 0;
    Outcome outcome;
    FileUrlCache::getInstance()->cacheDataAtUrl(
        url,
        [&](bool success, const std::string& path) {
            ++calls;
            outcome = {success, path};
        },
        maxAge);
    // An empty result means that the callback never came, so callers assert on the result before
    // they read it.
    if (!pumpFrames([&] { return calls > 0; })) return std::nullopt;
    // Gives a second callback the chance to show up before the count is checked.
    testing_support::drainNetwork();
    EXPECT_EQ(calls, 1);
    return outcome;
}

// Runs the cache against a real server over a scratch data folder. Tests put files on the server
// with serve(), prepare the cache's earlier state with seedCache(), and then read the server's
// log.
class CacheAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing_support::makeApiServer(data_.path());
        ASSERT_TRUE(server_->start()) << server_->getError();
        // Needs the address of the running server, so it comes after start(). The clock is set
        // last, on the cache that the test will use.
        network_ = std::make_unique<NetworkScratch>(server_->getBaseUrl());
        FileUrlCache::getInstance()->setClock([] { return NOW; });
    }
    void TearDown() override {
        // The client side goes first, while the server it talks to still exists.
        network_.reset();
        server_.reset();
    }
    void serve(const std::string& path, const std::string& content, uint64_t date) {
        writeFile(data_.path() + path, content);
        // After the write, because writing sets the modification time to the present. The server
        // takes its date answer from this time.
        setModificationTime(data_.path() + path, date);
    }
    // Copy and date are seeded independently: no content leaves the file missing, and date 0
    // stores no date. That allows states such as a date whose copy has vanished.
    void seedCache(const std::string& url, const std::optional<std::string>& content, uint64_t date) {
        FileUrlCache* cache = FileUrlCache::getInstance();
        if (content) writeFile(cache->getFileCacheForUrl(url), *content);
        if (date)
            engine::UserDefaults::getInstance()->setStringForKey(cache->getFileNameForUrl(url),
                                                                 std::to_string(date));
    }
    std::string storedDate(const std::string& url) {
        // A missing entry reads as "0", so a row can expect 0 for "no date stored".
        return engine::UserDefaults::getInstance()->getStringForKey(
            FileUrlCache::getInstance()->getFileNameForUrl(url), "0");
    }
    std::string url(const std::string& path) const { return server_->getBaseUrl() + path; }

    // Declared first and so destroyed last: the folder outlives the server that reads from it.
    ScratchDir data_{"ringshot-api-data"};
    std::unique_ptr<ringshot_server::ApiServer> server_;
    std::unique_ptr<NetworkScratch> network_;
};

struct CacheCase {
    const char* name;
    // Points the URL at a host that is not the API server; the cache must then make no request at
    // all.
    bool otherHost;
    std::optional<std::string> served;  // file on the server (absent: the server answers 0)
    // Has no effect when nothing is served.
    uint64_t servedDate;
    std::optional<std::string> cached;  // copy already in the cache
    // 0 means that no date is stored.
    uint64_t storedDate;
    // Absent means never asked. A negative value puts the last question in the future: −50 stores
    // NOW + 50.
    std::optional<int64_t> lastCheckAgo;  // seconds before NOW of the last question
    // Seconds for which an earlier question still counts; with 0 the cache asks again.
    long maxAge;
    size_t posts, gets;
    bool success;
    // Absent means that no copy may exist afterwards.
    std::optional<std::string> fileAfter;
    uint64_t dateAfter;
};

// Joins the server fixture with the table's parameter, so each row gets a fresh server and cache.
class CacheCases : public CacheAgainstServer, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(CacheCases, AsksDownloadsAndCallsBackAsExpected) {
    const CacheCase& c = GetParam();
    const std::string fileUrl =
        c.otherHost ? "http://other.example/files/banner.png" : url("/files/banner.png");
    // The file is put on the server even for the other-host rows, so a request sent to the API
    // server by mistake would find something to download.
    if (c.served) serve("/files/banner.png", *c.served, c.servedDate);
    seedCache(fileUrl, c.cached, c.storedDate);
    const std::string fileName = FileUrlCache::getInstance()->getFileNameForUrl(fileUrl);
    // For example, 100 seconds ago stores 1699999900 and 90000 seconds ago stores 1699910000.
    if (c.lastCheckAgo)
        engine::UserDefaults::getInstance()->setStringForKey(FileUrlCache::getCheckTimeKey(fileName),
                                                             std::to_string(NOW - *c.lastCheckAgo));

    const auto outcome = cache(fileUrl, c.maxAge);
    ASSERT_TRUE(outcome);
    const std::string cachePath = FileUrlCache::getInstance()->getFileCacheForUrl(fileUrl);
    EXPECT_EQ(server_->countRequests("POST", DATE_PATH), c.posts);
    EXPECT_EQ(server_->countRequests("GET", "/files/banner.png"), c.gets);
    EXPECT_EQ(outcome->success, c.success);
    // A failure without a download still reports the cache path, as when the server answers date
    // 0. Only a failed download leaves it empty, which ServerErrorKeepsTheOldFileAndWarns checks.
    EXPECT_EQ(outcome->path, c.success || !c.gets ? cachePath : "");
    if (c.fileAfter) {
        EXPECT_EQ(readFile(cachePath), *c.fileAfter);
    } else {
        EXPECT_FALSE(std::filesystem::exists(cachePath));
    }
    EXPECT_EQ(storedDate(fileUrl), std::to_string(c.dateAfter));
    // Once a question has been answered its time is stored, even when the answer was 0 and the
    // callback reports failure. Rows without a question skip this check.
    if (c.posts) {
        EXPECT_EQ(
            engine::UserDefaults::getInstance()->getStringForKey(FileUrlCache::getCheckTimeKey(fileName)),
            std::to_string(NOW));
    }
}

// The columns follow the fields of CacheCase. With a copy present, a question 100 seconds old is
// within 86400 and no request is made, while one 90000 seconds old, or one dated in the future, is
// asked again. A missing copy overrides both shortcuts: the cache asks although the last question
// is recent, and fetches although the server's date is equal to the stored one or even older. In
// that last case the stored date moves back from 1500000000 to 1400000000, because it has to
// describe the copy now held.
INSTANTIATE_TEST_SUITE_P(
    Table, CacheCases,
    ::testing::Values(CacheCase{"first_download", false, "v1", 1500000000, std::nullopt, 0, std::nullopt, 0,
                                1, 1, true, "v1", 1500000000},
                      CacheCase{"unchanged_date_no_get", false, "v2", 1500000000, "v1", 1500000000,
                                std::nullopt, 0, 1, 0, true, "v1", 1500000000},
                      CacheCase{"newer_date_downloads", false, "v2", 1600000000, "v1", 1500000000,
                                std::nullopt, 0, 1, 1, true, "v2", 1600000000},
                      CacheCase{"within_maximum_age_no_request", false, "v2", 1600000000, "v1", 1500000000,
                                100, 86400, 0, 0, true, "v1", 1500000000},
                      CacheCase{"maximum_age_passed_asks_again", false, "v2", 1500000000, "v1", 1500000000,
                                90000, 86400, 1, 0, true, "v1", 1500000000},
                      CacheCase{"check_time_in_the_future_asks_again", false, "v2", 1500000000, "v1",
                                1500000000, -50, 86400, 1, 0, true, "v1", 1500000000},
                      // The date goes with the copy: were it kept, the file coming back with that
                      // same date would never be fetched again.
                      CacheCase{"date_zero_deletes_the_copy_and_its_date", false, std::nullopt, 0, "v1",
                                1500000000, std::nullopt, 0, 1, 0, false, std::nullopt, 0},
                      CacheCase{"stored_date_copy_missing_fetches", false, "v2", 1500000000, std::nullopt,
                                1500000000, std::nullopt, 0, 1, 1, true, "v2", 1500000000},
                      CacheCase{"stored_date_newer_copy_missing_fetches", false, "v2", 1400000000,
                                std::nullopt, 1500000000, std::nullopt, 0, 1, 1, true, "v2", 1400000000},
                      CacheCase{"copy_missing_within_maximum_age_asks", false, "v2", 1500000000, std::nullopt,
                                1500000000, 100, 86400, 1, 1, true, "v2", 1500000000},
                      CacheCase{"other_host_no_request_no_copy", true, "v2", 1500000000, std::nullopt, 0,
                                std::nullopt, 0, 0, 0, false, std::nullopt, 0},
                      CacheCase{"other_host_no_request_old_copy", true, "v2", 1500000000, "v1", 0,
                                std::nullopt, 0, 0, 0, true, "v1", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheAgainstServer, AFileGoneAndBackWithItsOldDateIsFetchedAgain) {
    const std::string fileUrl = url("/files/banner.png");
    seedCache(fileUrl, "v1", 1500000000);
    // Nothing is on the server yet, so it answers 0 and both the copy and its stored date are
    // dropped.
    const auto gone = cache(fileUrl, 0);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->success);

    // The same date as before: only the dropped entry makes the cache see the file as new.
    serve("/files/banner.png", "v1 again", 1500000000);
    const auto back = cache(fileUrl, 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->success);
    // The first call made no download, so this one belongs to the second call.
    EXPECT_EQ(server_->countRequests("GET", "/files/banner.png"), 1u);
    EXPECT_EQ(readFile(back->path), "v1 again");
    EXPECT_EQ(storedDate(fileUrl), "1500000000");
}

// [SECTION] something else standing in for a cache file

struct StandInCase {
    const char* name;
    /// Makes the stand-in at `path`; `outside` is a regular file beyond the cache folder.
    void (*make)(const std::string& path, const std::string& outside);
    const char* named;  // how the one warning names it
};

// The lambdas capture nothing, so they convert to plain function pointers. The folder is made with
// a file inside, so removing it takes more than deleting an empty folder.
const StandInCase STAND_INS[] = {
    {"fifo", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
     "is a FIFO, not a regular file"},
    {"folder",
     [](const std::string& path, const std::string&) { writeFile(path + "/inside.txt", "not a copy"); },
     "is a folder, not a regular file"},
    {"link_to_a_file_elsewhere",
     [](const std::string& path, const std::string& outside) {
         // The target comes first, then the link: opening `path` for writing would change the file
         // outside.
         std::filesystem::create_symlink(outside, path);
     },
     "not a regular file"},
    {"dangling_link",
     [](const std::string& path, const std::string&) {
         // The target is missing, so a check that follows the link sees nothing at `path`,
         // although the link itself is there.
         std::filesystem::create_symlink("/nonexistent/x", path);
     },
     "which does not exist"},
};

class CacheStandIns : public CacheAgainstServer, public ::testing::WithParamInterface<StandInCase> {};

TEST_P(CacheStandIns, IsNamedOnceAndReplacedByTheNextDownloadNeverWrittenThrough) {
    const StandInCase& c = GetParam();
    const std::string fileUrl = url("/files/banner.png");
    // The server's date equals the stored one: only the stand-in makes the cache fetch.
    serve("/files/banner.png", "v2", 1500000000);
    seedCache(fileUrl, std::nullopt, 1500000000);
    const std::string path = FileUrlCache::getInstance()->getFileCacheForUrl(fileUrl);
    const std::string outside = data_.file("outside.txt");
    writeFile(outside, "someone else's file");
    c.make(path, outside);
    EXPECT_FALSE(FileUrlCache::getInstance()->hasCachedDataForUrl(fileUrl));

    // Starts after the check above, so the one warning expected below is counted for the cache
    // call alone.
    LogCapture log;
    const auto outcome = cache(fileUrl, 86400);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(log.count("WARNING: FileUrlCache: \"" + path + "\" is "), 1u);
    EXPECT_EQ(log.count(c.named), 1u) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(log.count("WARNING") + log.count("Warning"), 1u);
    EXPECT_TRUE(outcome->success);
    EXPECT_EQ(server_->countRequests("GET", "/files/banner.png"), 1u);
    // (Asserted first: reading a FIFO still in place would hang the suite.)
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    EXPECT_EQ(readFile(path), "v2");
    // Proves that the link was replaced and not followed when the download was written.
    EXPECT_EQ(readFile(outside), "someone else's file");
    EXPECT_TRUE(FileUrlCache::getInstance()->hasCachedDataForUrl(fileUrl));
}

INSTANTIATE_TEST_SUITE_P(Table, CacheStandIns, ::testing::ValuesIn(STAND_INS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheAgainstServer, QuestionCarriesTheUrlFormEncoded) {
    // The characters are chosen to break a careless form body: a bare & would end the field and a
    // bare + would decode to a space. The file on the server has no "?v=1", as the query is not
    // part of its name.
    const std::string fileUrl = url("/files/a+b&c=d.png?v=1");
    serve("/files/a+b&c=d.png", "x", 1500000000);
    ASSERT_TRUE(cache(fileUrl, 0));
    const auto requests = server_->getRequests();
    ASSERT_GE(requests.size(), 1u);
    // The question comes before the download, so it is the first entry in the log.
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
    // The whole URL is one field value, so its own separators are escaped too: ":" becomes %3A,
    // "/" %2F and "?" %3F.
    EXPECT_EQ(requests[0].body, "file_url=http%3A%2F%2F127.0.0.1%3A" + std::to_string(server_->getPort()) +
                                    "%2Ffiles%2Fa%2Bb%26c%3Dd.png%3Fv%3D1");
    // The server decoded it and found the file, so the download followed.
    EXPECT_EQ(server_->countRequests("GET", "/files/a+b&c=d.png"), 1u);
}

TEST_F(CacheAgainstServer, TwoRequestsInFlightShareOneDownload) {
    serve("/files/big.png", "payload", 1500000000);
    // The server holds the download back, so the second request surely finds it in flight.
    server_->injectDelay("/files/big.png", 500);
    // Each callback appends a line, which records the order, the result and the path together.
    std::vector<std::string> order;
    FileUrlCache* cache = FileUrlCache::getInstance();
    const std::string fileUrl = url("/files/big.png");
    cache->cacheDataAtUrl(
        fileUrl,
        [&](bool success, const std::string& path) {
            order.push_back(std::string("first ") + (success ? "ok " : "failed ") + path);
        },
        0);
    // Waits until the server has logged the download. A second request made earlier could overlap
    // the first one's question and not its download.
    ASSERT_TRUE(pumpFrames([&] { return server_->countRequests("GET", "/files/big.png") == 1; }));
    cache->cacheDataAtUrl(
        fileUrl,
        [&](bool success, const std::string& path) {
            order.push_back(std::string("second ") + (success ? "ok " : "failed ") + path);
        },
        0);
    ASSERT_TRUE(pumpFrames([&] { return order.size() == 2; }));
    testing_support::drainNetwork();
    const std::string path = cache->getFileCacheForUrl(fileUrl);
    // Both callers get the same path, in the order in which they asked.
    EXPECT_EQ(order, (std::vector<std::string>{"first ok " + path, "second ok " + path}));
    // Each request asks its own date question; only the download is shared.
    EXPECT_EQ(server_->countRequests("POST", DATE_PATH), 2u);
    EXPECT_EQ(server_->countRequests("GET", "/files/big.png"), 1u);
    EXPECT_EQ(readFile(path), "payload");
}

TEST_F(CacheAgainstServer, ServerErrorKeepsTheOldFileAndWarns) {
    const std::string fileUrl = url("/files/banner.png");
    serve("/files/banner.png", "v2", 1600000000);
    seedCache(fileUrl, "v1", 1500000000);
    // Only the file's path fails. The date question goes to another path and still answers
    // 1600000000, which is what leads the cache to the download.
    server_->injectStatus("/files/banner.png", 500);
    LogCapture log;
    const auto outcome = cache(fileUrl, 0);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->path, "");
    EXPECT_EQ(server_->countRequests("GET", "/files/banner.png"), 1u);
    EXPECT_TRUE(log.contains("Warning: Failed to cache file at url: " + fileUrl + " with response code 500"))
        << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_EQ(readFile(FileUrlCache::getInstance()->getFileCacheForUrl(fileUrl)), "v1");
    // The old date stays with the old copy, so the server's date still counts as newer next time
    // and the download can be tried again.
    EXPECT_EQ(storedDate(fileUrl), "1500000000");
}

TEST_F(CacheAgainstServer, UnreachableDateServiceDownloadsAnywayWithTheOldDate) {
    // The question goes to a port where nothing listens yet; the server comes up on that port
    // before the refused answer reaches the main thread, so the download that follows succeeds.
    const int port = server_->getPort();
    server_.reset();
    // Built by hand because url() needs a live server_.
    const std::string fileUrl = "http://127.0.0.1:" + std::to_string(port) + "/files/banner.png";
    FileUrlCache::getInstance()->setApiBaseUrl("http://127.0.0.1:" + std::to_string(port));
    seedCache(fileUrl, "v1", 1500000000);
    // Only writes into the data folder, so it works while no server is running.
    serve("/files/banner.png", "v2", 1600000000);

    int calls = 0;
    Outcome outcome;
    FileUrlCache::getInstance()->cacheDataAtUrl(
        fileUrl,
        [&](bool success, const std::string& path) {
            ++calls;
            outcome = {success, path};
        },
        0);
    // Waits without pumping frames. Frames would hand the refusal to the cache and start the
    // download before the server is back.
    ASSERT_TRUE(testing_support::waitFor([] { return engine::Http::getInstance().getPendingCount() == 0; }));
    server_ = testing_support::makeApiServer(data_.path(), port);
    ASSERT_TRUE(server_->start()) << server_->getError();

    ASSERT_TRUE(pumpFrames([&] { return calls > 0; }));
    testing_support::drainNetwork();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(outcome.success);
    // The question was refused before this server existed, so its log holds only the download.
    EXPECT_EQ(server_->countRequests("POST", DATE_PATH), 0u);
    EXPECT_EQ(server_->countRequests("GET", "/files/banner.png"), 1u);
    EXPECT_EQ(readFile(outcome.path), "v2");
    // No new date was learned, so the old one stays beside the new bytes. A later question that is
    // answered with 1600000000 will fetch the file once more.
    EXPECT_EQ(storedDate(fileUrl), "1500000000");
}

TEST_F(CacheAgainstServer, BuildAddressIsFetchedFromTheOverride) {
    // With an override in force, URLs under the build's own address go to the override server;
    // the cache file stays named after the URL as written.
    const std::string buildUrl = std::string(RINGSHOT_API_BASE_DEFAULT) + "/files/banner.png";
    serve("/files/banner.png", "v1", 1500000000);
    const auto outcome = cache(buildUrl, 0);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->success);
    // Looked up by the URL as written, so the same file is found whichever server is in force.
    EXPECT_EQ(outcome->path, FileUrlCache::getInstance()->getFileCacheForUrl(buildUrl));
    EXPECT_EQ(readFile(outcome->path), "v1");
    EXPECT_EQ(server_->countRequests("GET", "/files/banner.png"), 1u);
}

TEST_F(CacheAgainstServer, WarningsNameTheAddressAskedUnderTheOverride) {
    // The error text that follows is about the override's server, and so is the address named.
    const std::string buildUrl = std::string(RINGSHOT_API_BASE_DEFAULT) + "/files/banner.png";
    serve("/files/banner.png", "v1", 1500000000);
    // A failed download is the simplest way to get a warning that names an address.
    server_->injectStatus("/files/banner.png", 500);
    LogCapture log;
    const auto outcome = cache(buildUrl, 0);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->success);
    // url() gives the test server's address, not the build's, so a warning that quoted the URL as
    // written would fail here.
    EXPECT_TRUE(log.contains("Warning: Failed to cache file at url: " + url("/files/banner.png") +
                             " with response code 500"))
        << (log.lines.empty() ? "" : log.lines.back());
}

}  // namespace
