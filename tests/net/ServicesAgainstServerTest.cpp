// Settings and the cross-promotion catalogue against the API server with its shipped sample
// data: the remote settings merge in during the run, the protected keys wait for the next
// launch, and the catalogue and a banner land in the cache.
#include <gtest/gtest.h>

#include <fstream>

#include "Classes/R.h"
#include "Support/net/AppSettings.h"
#include "Support/promo/CrossPromoKit.h"
#include "server/ApiServer.h"
#include "tests/TestSupport.h"
#include "tests/net/NetTestSupport.h"

using testing_support::LogCapture;
using testing_support::NetworkScratch;
using testing_support::pumpFrames;

namespace {

using testing_support::readFile;

class ServicesAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing_support::makeApiServer(RINGSHOT_SOURCE_DIR "/server/data");
        ASSERT_TRUE(server_->start()) << server_->getError();
        network_ = std::make_unique<NetworkScratch>(server_->getBaseUrl());
        engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
    }
    void TearDown() override {
        network_.reset();
        server_.reset();
    }
    std::string remoteUrl() const {
        return server_->getBaseUrl() + "/apps/com.veltrix.ringshot.android.json";
    }

    std::unique_ptr<ringshot_server::ApiServer> server_;
    std::unique_ptr<NetworkScratch> network_;
};

TEST_F(ServicesAgainstServer, RemoteSettingsMergeDuringTheRunAndFullyAtTheNextLaunch) {
    LogCapture log;
    AppSettings firstRun(remoteUrl(), R::APP_SETTINGS_ANDROID);
    EXPECT_EQ(firstRun.getInterstitialMinEventsCount(), 5);  // shipped value until the copy arrives
    ASSERT_TRUE(pumpFrames([&] { return log.contains("Merge keys into settings:"); }));
    testing_support::drainNetwork();
    EXPECT_EQ(server_->countRequests("GET", "/apps/com.veltrix.ringshot.android.json"), 1u);
    EXPECT_EQ(firstRun.getInterstitialMinEventsCount(), 4);
    EXPECT_EQ(firstRun.getValueForKeyPath({"skips_per_day_for_invite"}).asInt(), 3);
    EXPECT_TRUE(log.contains("  ads_settings"));
    EXPECT_TRUE(log.contains("  skips_per_day_for_invite"));
    for (const std::string& key : BaseAppSettings::PROTECTED_REMOTE_KEYS)
        EXPECT_FALSE(log.contains("  " + key)) << key;
    EXPECT_TRUE(FileUrlCache::getInstance()->hasCachedDataForUrl(remoteUrl()));

    // The next launch starts from the cached copy before the network is asked again.
    server_->clearRequests();
    AppSettings nextRun(remoteUrl(), R::APP_SETTINGS_ANDROID);
    EXPECT_EQ(nextRun.getInterstitialMinEventsCount(), 4);
    EXPECT_EQ(server_->countRequests("GET", "*"), 0u);
    testing_support::drainNetwork();
    EXPECT_EQ(server_->countRequests("POST", "/common/file_modification_date.php"), 1u);
    EXPECT_EQ(server_->countRequests("GET", "*"), 0u);  // unchanged on the server: no download
}

TEST_F(ServicesAgainstServer, CatalogueFromTheShippedAddressAndABannerLandInTheCache) {
    // The shipped settings name the build's API address; with the loopback override in force the
    // requests go to the test server.
    AppSettings settings(remoteUrl(), R::APP_SETTINGS_ANDROID);
    const std::string sourceUrl = settings.getStringValueForKeyPath({"cross_promo", "source_url"});
    ASSERT_TRUE(sourceUrl.starts_with(RINGSHOT_API_BASE_DEFAULT)) << sourceUrl;

    CrossPromoKit* kit = CrossPromoKit::getInstance();
    kit->setInstalledCheck([](const std::string& package) { return package == "com.veltrix.tidalblocks"; });
    kit->startWithBaseUrl(sourceUrl, nullptr);
    ASSERT_TRUE(pumpFrames([&] { return kit->getApps().size() == 3; }));
    EXPECT_EQ(server_->countRequests("GET", "/promo/info.json"), 1u);
    EXPECT_TRUE(kit->getApps()[1]->wasRewarded());  // installed before the first check

    const auto app = kit->getApps()[0];
    EXPECT_EQ(app->getEntryIdentifier(), "glyphdrop");
    app->downloadResource(AppSettings::CrossPromoResourceBanner);
    ASSERT_TRUE(pumpFrames([&] { return app->isResourceDownloaded(AppSettings::CrossPromoResourceBanner); }));
    EXPECT_EQ(readFile(app->getResourceLocalPath(AppSettings::CrossPromoResourceBanner)),
              readFile(RINGSHOT_SOURCE_DIR "/server/data/promo/glyphdrop/banner.png"));
    EXPECT_EQ(server_->countRequests("GET", "/promo/glyphdrop/banner.png"), 1u);

    // Within a day (here a minute later) the banner is not asked about again.
    testing_support::drainNetwork();
    server_->clearRequests();
    const int64_t later = static_cast<int64_t>(std::time(nullptr)) + 60;
    FileUrlCache::getInstance()->setClock([later] { return later; });
    app->downloadResource(AppSettings::CrossPromoResourceBanner);
    testing_support::drainNetwork();
    EXPECT_TRUE(server_->getRequests().empty());
    kit->setInstalledCheck(nullptr);
}

TEST_F(ServicesAgainstServer, UnusableCachedCopiesAreFetchedAgainThoughDatedFresh) {
    FileUrlCache* cache = FileUrlCache::getInstance();
    CrossPromoKit* kit = CrossPromoKit::getInstance();
    // The shipped address, as the settings name it (the loopback override sends it to the server).
    const std::string promoBase = std::string(RINGSHOT_API_BASE_DEFAULT) + "/promo";
    const std::string catalogueUrl = promoBase + "/info.json";
    struct Copy {
        std::string url, content;
    } copies[] = {{remoteUrl(), "\x01 not settings {"}, {catalogueUrl, std::string(5000, '[')}};
    for (const Copy& copy : copies) {
        std::ofstream(cache->getFileCacheForUrl(copy.url), std::ios::binary) << copy.content;
        // A date far ahead of the server's: left alone, the copy would count as fresh for ever.
        engine::UserDefaults::getInstance()->setStringForKey(cache->getFileNameForUrl(copy.url), "4000000000");
    }
    LogCapture log;
    AppSettings settings(remoteUrl(), R::APP_SETTINGS_ANDROID);
    kit->setInstalledCheck([](const std::string&) { return false; });
    kit->startWithBaseUrl(promoBase, nullptr);
    EXPECT_EQ(log.count("is unusable"), 2u);
    ASSERT_TRUE(pumpFrames([&] { return settings.getInterstitialMinEventsCount() == 4 && kit->getApps().size() == 3; }));
    testing_support::drainNetwork();
    EXPECT_EQ(server_->countRequests("GET", "/apps/com.veltrix.ringshot.android.json"), 1u);
    EXPECT_EQ(server_->countRequests("GET", "/promo/info.json"), 1u);
    EXPECT_EQ(readFile(cache->getFileCacheForUrl(remoteUrl())),
              readFile(RINGSHOT_SOURCE_DIR "/server/data/apps/com.veltrix.ringshot.android.json"));
    EXPECT_EQ(readFile(cache->getFileCacheForUrl(catalogueUrl)),
              readFile(RINGSHOT_SOURCE_DIR "/server/data/promo/info.json"));
    EXPECT_EQ(log.count("is unusable"), 2u);  // the fresh copies read cleanly
    kit->setInstalledCheck(nullptr);
}

}  // namespace
