// The file URL cache against a server that misbehaves on purpose. Whatever goes wrong, the
// callback runs once, the old copy stays byte for byte, and no partial file ever shows up under
// the cache name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Support/net/FileUrlCache.h"
#include "tests/TestSupport.h"
#include "tests/net/FaultServer.h"
#include "tests/net/NetTestSupport.h"

using testing_support::FaultAnswer;
using testing_support::FaultServer;
using testing_support::LogCapture;
using testing_support::NetworkScratch;
using testing_support::pumpFrames;

namespace {

constexpr const char* OLD_BYTES = "old copy\x00\x01\x02 of the banner";
// The length is given because the bytes hold a zero after "old copy", where a plain conversion
// would stop. The 26 are 8 + 3 + 14 characters and the literal's closing zero.
const std::string OLD_COPY(OLD_BYTES, 26);

using testing_support::readFile;

// One row of the table: what the server answers to the date question and to the download, and what
// must come of it.
struct FaultCase {
    const char* name;
    FaultAnswer dateAnswer;
    FaultAnswer fileAnswer;
    // Expected downloads: 0 when the date answer is unusable, since the cache then keeps its copy
    // without fetching.
    size_t gets;
    // True in the rows where only the date question fails, because the old copy still serves the
    // caller.
    bool success;  // what the one callback reports
    // A piece of the expected warning, specific enough to tell the failures apart.
    const char* logged;
    size_t maxBytes = 0;  // the caller's size cap (0: the small-file cap)
};

// Later than the 1500000000 stored by the test, so the cache goes on to the download and meets the
// fault there.
const FaultAnswer NEWER_DATE{FaultAnswer::Kind::Respond, 200, "1600000000", 0};

// Holds no state of its own; server, scratch network and log are locals of the test, so each row
// starts afresh.
class CacheFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CacheFaults, OneCallbackAndTheOldCopyStaysWhole) {
    const FaultCase& c = GetParam();
    // Declared before the scratch network, which needs its address, and so destroyed after it.
    FaultServer server;
    NetworkScratch network(server.baseUrl());
    // The one-second total is what ends the stall and drip rows. A stalled connection gets no
    // answer, and a drip of 4096 bytes would run for minutes.
    engine::Http::getInstance().setTimeouts(
        {.connect = std::chrono::milliseconds(2000), .total = std::chrono::milliseconds(1000)});
    server.answer("POST", FileUrlCache::MODIFICATION_DATE_PATH, c.dateAnswer);
    server.answer("GET", "/promo/banner.png", c.fileAnswer);

    FileUrlCache* cache = FileUrlCache::getInstance();
    const std::string url = server.baseUrl() + "/promo/banner.png";
    const std::string path = cache->getFileCacheForUrl(url);
    // The stream is a temporary, closed at the end of the statement, so the copy is complete on
    // disk before the cache looks at it.
    std::ofstream(path, std::ios::binary) << OLD_COPY;
    // The date of the copy is kept in the user defaults under the cache file's name.
    engine::UserDefaults::getInstance()->setStringForKey(cache->getFileNameForUrl(url), "1500000000");

    // Starts after the setup, so the count of warnings below covers only the cache call.
    LogCapture log;
    int calls = 0;
    bool success = false;
    bool everPartial = false;
    cache->cacheDataAtUrl(url,
                          [&](bool ok, const std::string&) {
                              ++calls;
                              success = ok;
                          },
                          {.maxAge = 0, .maxBytes = c.maxBytes});
    // The file is compared whenever pumpFrames evaluates the condition, not just at the end, so
    // that a partial file later put right can still be noticed.
    ASSERT_TRUE(pumpFrames([&] {
        everPartial |= readFile(path) != OLD_COPY;
        return calls > 0;
    }));
    // A second callback that arrives while the network drains would raise `calls` to 2, so the
    // count is checked only afterwards.
    testing_support::drainNetwork();

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(success, c.success);
    EXPECT_FALSE(everPartial);
    EXPECT_EQ(readFile(path), OLD_COPY);
    // Exactly one question, even when its answer was unusable: the cache does not ask again by
    // itself.
    EXPECT_EQ(server.count("POST"), 1u);
    EXPECT_EQ(server.count("GET"), c.gets);
    // The date must stay with the old bytes. With the newer date stored, the next question would
    // find the dates equal and the old copy would pass for current.
    EXPECT_EQ(engine::UserDefaults::getInstance()->getStringForKey(cache->getFileNameForUrl(url)),
              "1500000000");
    EXPECT_TRUE(log.contains(c.logged)) << c.logged;
    // Both spellings are counted because the cache's messages use either; together they must come
    // to one.
    EXPECT_EQ(log.count("WARNING") + log.count("Warning"), 1u) << "one warning, whatever went wrong";
    // Nothing else was left in the cache folder (no temporary file from a broken transfer).
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        ++entries;
    // The one entry is the old copy itself.
    EXPECT_EQ(entries, 1u);
}

// The size rows sit on either side of the caps. A flood of 64 << 20 = 67108864 bytes far exceeds
// the 64 bytes allowed for a date and the 262144 for a small file, while the banner of (4 << 20) +
// 1 = 4194305 bytes is a single byte over the image cap. The banner arrives with a correct
// Content-Length, the floods with none, so the limit is tried both ways. The last argument turns
// each row's name into the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, CacheFaults,
                         ::testing::Values(FaultCase{"not_found",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::Respond, 404, "gone", 0},
                                                     1,
                                                     false,
                                                     "with response code 404"},
                                           FaultCase{"server_error",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::Respond, 500, "oops", 0},
                                                     1,
                                                     false,
                                                     "with response code 500"},
                                           FaultCase{"body_shorter_than_content_length",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::ShortBody, 200, "new co", 4096},
                                                     1,
                                                     false,
                                                     "with code 200 and error: "},
                                           FaultCase{"reset_mid_body",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::ResetMidBody, 200, "new co", 4096},
                                                     1,
                                                     false,
                                                     "and error: "},
                                           FaultCase{"stall_past_the_timeout",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::Stall, 0, "", 0},
                                                     1,
                                                     false,
                                                     "with code 0 and error: "},
                                           FaultCase{"date_not_a_number",
                                                     {FaultAnswer::Kind::Respond, 200, "soon", 0},
                                                     {FaultAnswer::Kind::Respond, 200, "new", 0},
                                                     0,
                                                     true,
                                                     "Warning: Modification date for url: "},
                                           FaultCase{"date_answer_floods",
                                                     {FaultAnswer::Kind::Flood, 200, "", 64 << 20},
                                                     {FaultAnswer::Kind::Respond, 200, "new", 0},
                                                     0,
                                                     true,
                                                     "is longer than 64 bytes"},
                                           FaultCase{"settings_flood_past_the_small_cap",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::Flood, 200, "", 64 << 20},
                                                     1,
                                                     false,
                                                     "with code 200 and error: the answer is longer than the "
                                                     "262144-byte limit"},
                                           FaultCase{"banner_past_the_image_cap",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::Respond, 200,
                                                      std::string((4 << 20) + 1, 'x'), 0},
                                                     1,
                                                     false,
                                                     "with code 200 and error: the answer is longer than the "
                                                     "4194304-byte limit",
                                                     FileUrlCache::IMAGE_MAX_BYTES},
                                           FaultCase{"file_drips_past_the_timeout",
                                                     NEWER_DATE,
                                                     {FaultAnswer::Kind::Drip, 200, "", 4096},
                                                     1,
                                                     false,
                                                     "with code 200 and error: "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
