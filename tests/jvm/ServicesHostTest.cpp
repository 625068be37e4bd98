// The services end to end against the host jar: what the activity's creation step wired, and the
// requests each service makes as the host records them.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Classes/NotificationHandler.h"
#include "Support/ads/AdsManager.h"
#include "Support/ads/AppodealInterstitial.h"
#include "Support/analytics/Analytics.h"
#include "Support/analytics/FlurryAnalytics.h"
#include "Support/analytics/GoogleAnalytics.h"
#include "Support/gamekit/GameCenter.h"
#include "Support/jni/AndroidAdMobBanner.h"
#include "Support/jni/AndroidAdMobInterstitial.h"
#include "Support/jni/AndroidNotificationsManager.h"
#include "Support/jni/JniSupport.h"
#include "Support/net/AppSettings.h"
#include "Support/social/ShareManager.h"
#include "platform/desktop/JvmHost.h"
#include "tests/jvm/JvmEnvironment.h"

namespace {

// Gives each service test its own event log and drains the host on both sides, so listener calls
// queued by one test do not run in the middle of the next. Tests compare whole logs, which works
// only because the folder starts out fresh.
class Services : public testing::Test {
protected:
    void SetUp() override {
        jvm_test::freshEventFolder();
        jvm_test::drainHost();
    }
    void TearDown() override { jvm_test::drainHost(); }
};

// Stays outside the Services fixture because it checks the lines saved during startup, not the
// current log. Comparing the whole vector pins the order of the calls as well as their arguments.
TEST(Startup, TheActivityWiresEveryServiceInOrder) {
    EXPECT_EQ(jvm_test::startupEvents(), (std::vector<std::string>{
        R"({"class":"MultiplexerActivity","method":"onCreate","args":[]})",
        R"({"class":"GoogleAnalyticsManager","method":"startWithTrackerId","args":["UA-58311906-4"]})",
        R"({"class":"FlurryAnalytics","method":"init","args":["R7QK2M9XW4PZC8VNB3TD"]})",
        R"({"class":"GameCenterManager","method":"init","args":[]})",
        R"({"class":"NotificationsScheduler","method":"cancelLocalNotifications","args":[],"outcome":"0 cancelled"})",
        R"({"class":"FacebookManager","method":"init","args":[]})",
        R"({"class":"VkManager","method":"init","args":[]})",
        R"({"class":"AppodealManager","method":"initialize","args":["5f2c1a9e0d7b4c38a6e1f09b72d45c8e3a61b0d9f4e27c15"]})",
    }));
    ASSERT_EQ(Analytics::getInstance()->getProviders().size(), 2u);
    EXPECT_NE(NotificationsManager::instance, nullptr);
    // Fatal on null, because the scheduler is dereferenced a few lines below.
    ASSERT_NE(AdsManager::getInstance()->getInterstitialScheduler(), nullptr);
    EXPECT_NE(AdsManager::getInstance()->getBannerProvider(), nullptr);
    auto scheduler = AdsManager::getInstance()->getInterstitialScheduler();
    EXPECT_EQ(scheduler->settings, AppSettings::getInstance()) << "the scheduler reads the shared settings";
    // The scheduler's interstitial is cast down to the Appodeal type; any other type gives a null
    // pointer, which the next assertion catches.
    auto interstitial = std::dynamic_pointer_cast<Advertise::AppodealInterstitial>(scheduler->interstitial);
    ASSERT_NE(interstitial, nullptr);
    EXPECT_FLOAT_EQ(interstitial->getVideoChance(), 0.3f);  // "appodeal" / "video_chance" as shipped
    EXPECT_GT(ringshot::JvmHost::getStartupMilliseconds(), 0.0);
}

TEST_F(Services, TheBannerGoesThroughAppodeal) {
    AdsManager::getInstance()->presentBanner(0.5f, 0.0f, 0.0f);
    EXPECT_EQ(jvm_test::events(), std::vector<std::string>{
        R"({"class":"AppodealManager","method":"presentBannerAtPosition","args":[0.5,0.0,0.0],"outcome":"shown"})"});
}

// One call on Analytics fans out to both providers, Google Analytics first. Flurry gets the
// category, label and value as a string map, so 7 becomes "7". The third event has no value:
// Google Analytics then gets three arguments and Flurry's map has no "value" key. The -3 shows
// that a negative value still counts as given.
TEST_F(Services, AnalyticsReachesGoogleAnalyticsThenFlurry) {
    Analytics::getInstance()->sendEvent("Game", "Play Level", "7", 7);
    Analytics::getInstance()->sendEvent("Game", "Lose", "x", -3);
    Analytics::getInstance()->sendEvent("Menu", "Share", "");
    Analytics::getInstance()->trackScreenView("Main Menu");
    EXPECT_EQ(jvm_test::eventsOf({"GoogleAnalyticsManager", "FlurryAnalytics"}), (std::vector<std::string>{
        R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Game","Play Level","7",7]})",
        R"({"class":"FlurryAnalytics","method":"logEvent","args":["Play Level",{"category":"Game","label":"7","value":"7"}]})",
        R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Game","Lose","x",-3]})",
        R"({"class":"FlurryAnalytics","method":"logEvent","args":["Lose",{"category":"Game","label":"x","value":"-3"}]})",
        R"({"class":"GoogleAnalyticsManager","method":"sendEvent","args":["Menu","Share",""]})",
        R"({"class":"FlurryAnalytics","method":"logEvent","args":["Share",{"category":"Menu","label":""}]})",
        R"({"class":"GoogleAnalyticsManager","method":"setScreen","args":["Main Menu"]})",
        R"({"class":"FlurryAnalytics","method":"logPageView","args":["Main Menu"]})",
    }));
}

// Calls the two trackers directly, past the fan-out in Analytics, so each operation appears once
// in the log. logEvent without parameters reaches Java with the name alone and no empty map.
TEST_F(Services, TheRestOfTheTrackerOperationsReachJava) {
    auto tracker = GoogleAnalytics::getInstance();
    tracker->enableDebugLogging(true);
    tracker->enableIDFACollection(false);
    tracker->setDispatchInterval(2.5f);
    tracker->set("&cd", "Main");
    tracker->sendTiming("Load", -5, "level", "7");
    auto flurry = FlurryAnalytics::getInstance();
    flurry->logEvent("Plain");
    flurry->logTimedEvent("Level", {{"n", "1"}});
    flurry->endTimedEvent("Level");
    EXPECT_EQ(jvm_test::events(), (std::vector<std::string>{
        R"({"class":"GoogleAnalyticsManager","method":"setEnableDebugLogging","args":[true]})",
        R"({"class":"GoogleAnalyticsManager","method":"enableAdvertisingIdCollection","args":[false]})",
        R"({"class":"GoogleAnalyticsManager","method":"setDispatchInterval","args":[2.5]})",
        R"({"class":"GoogleAnalyticsManager","method":"set","args":["&cd","Main"]})",
        R"({"class":"GoogleAnalyticsManager","method":"sendTiming","args":["Load",-5,"level","7"]})",
        R"({"class":"FlurryAnalytics","method":"logEvent","args":["Plain"]})",
        R"({"class":"FlurryAnalytics","method":"logTimedEvent","args":["Level",{"n":"1"}]})",
        R"({"class":"FlurryAnalytics","method":"endTimedEvent","args":["Level"]})",
    }));
}

TEST_F(Services, ScoresAndAchievementsReachTheLeaderboardNarrowedAndTruncated) {
    auto* gameCenter = GameKit::GameCenter::getInstance();
    // 4294967297 is 2^32 + 1. Narrowing to a 32-bit Java int keeps the low 32 bits, so Java
    // receives 1.
    gameCenter->impl_submitScore(4294967297LL, "main");
    // The fraction is cut off, not rounded: 99.9 arrives as 99, so an achievement does not reach
    // 100 early.
    gameCenter->impl_reportAchievement("first-win", 99.9f);
    EXPECT_EQ(jvm_test::events(), (std::vector<std::string>{
        R"({"class":"GameCenterManager","method":"submitScore","args":[1,"main"]})",
        R"({"class":"GameCenterManager","method":"reportAchievement","args":["first-win",99]})",
    }));
}

TEST_F(Services, TheLeaderboardIsShownAfterASignIn) {
    // Makes the host answer the sign-in with success; the property is cleared at the end so that
    // later tests do not inherit it.
    jvm_test::setProperty("ringshot.gamecenter.signin", "success");
    auto* gameCenter = GameKit::GameCenter::getInstance();
    jvm_test::drainHost();
    // The signed-in state belongs to the shared GameCenter instance and outlasts a test. Once
    // signed in, the first request below would show the board at once and the waiting step could
    // not be seen.
    if (gameCenter->isLocalPlayerAuthenticated()) GTEST_SKIP() << "signed in by an earlier test";
    gameCenter->showLeaderBoard("main");
    // The first request only starts the sign-in. The board is held back until the drain below
    // delivers the result.
    EXPECT_EQ(jvm_test::events(), std::vector<std::string>{
        R"({"class":"GameCenterManager","method":"beginUserInitiatedSignIn","args":[],"outcome":"success"})"});
    jvm_test::drainHost();
    EXPECT_TRUE(gameCenter->isLocalPlayerAuthenticated());
    gameCenter->showLeaderBoard("main");
    // Two boards are expected: one is the request that waited for the sign-in, the other is the
    // direct call made after it.
    EXPECT_EQ(jvm_test::eventsOf({"GameCenterManager"}), (std::vector<std::string>{
        R"({"class":"GameCenterManager","method":"beginUserInitiatedSignIn","args":[],"outcome":"success"})",
        R"({"class":"GameCenterManager","method":"showLeaderBoard","args":["main"],"outcome":"shown"})",
        R"({"class":"GameCenterManager","method":"showLeaderBoard","args":["main"],"outcome":"shown"})",
    }));
    jvm_test::setProperty("ringshot.gamecenter.signin", "");
}

// Keeps a copy of each delivered payload, so a test can check both how many notifications arrived
// and what they carried. The odd spelling of the method has to match the base class for the
// override to compile.
class RecordingHandler : public NotificationsManager::Handler {
public:
    void hanleNotification(const engine::VariantMap& userInfo) override { received.push_back(userInfo); }
    std::vector<engine::VariantMap> received;
};

TEST_F(Services, TheReminderCarriesItsUserDataAsPlistTextAndBack) {
    auto handler = std::make_shared<RecordingHandler>();
    // The Java side delivers through the global instance, so the local manager takes its place for
    // this test. The old pointer is put back on the last line because the local manager dies with
    // the test body.
    NotificationsManager* saved = NotificationsManager::instance;
    AndroidNotificationsManager manager(handler);
    NotificationsManager::instance = &manager;
    // With a scale of 0 the long delay below is due at once, so the next drain delivers the
    // notification. The log still records the unscaled 345600.
    jvm_test::setProperty("ringshot.notifications.timeScale", "0");

    manager.scheduleLocalNotification("Come back!", "Play", 345600, {{"Key", 1}});
    // Read before the drain, so the log holds just the scheduling request. The size assertion
    // protects the indexing that follows.
    const std::vector<std::string> scheduled = jvm_test::events();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_NE(scheduled[0].find(R"("method":"scheduleLocalNotification","args":["Come back!",345600,")"),
              std::string::npos);
    EXPECT_NE(scheduled[0].find("<key>Key</key>"), std::string::npos) << scheduled[0];
    EXPECT_NE(scheduled[0].find("<integer>1</integer>"), std::string::npos);
    jvm_test::drainHost();
    ASSERT_EQ(handler->received.size(), 1u);
    // The map left as plist text and came back equal, with 1 still an integer and not a string.
    EXPECT_EQ(handler->received[0], (engine::VariantMap{{"Key", 1}}));

    // Cancelled before it fires: nothing reaches the handler.
    manager.scheduleLocalNotification("Come back!", "Play", 345600, {{"Key", 1}});
    manager.cancelLocalNotifications();
    jvm_test::drainHost();
    // Still the one delivery from the first round. The outcome below says "1 cancelled", not 2,
    // because a delivered notification is no longer pending.
    EXPECT_EQ(handler->received.size(), 1u);
    EXPECT_NE(jvm_test::events().back().find(R"("outcome":"1 cancelled")"), std::string::npos);

    // With no manager the opened notification is ignored.
    NotificationsManager::instance = nullptr;
    manager.scheduleLocalNotification("Come back!", "Play", 1, {{"Key", 1}});
    jvm_test::drainHost();
    EXPECT_EQ(handler->received.size(), 1u);

    jvm_test::setProperty("ringshot.notifications.timeScale", "");
    NotificationsManager::instance = saved;
}

TEST_F(Services, ShareHandsOnOnlyTheNonEmptyParts) {
    // Replaces the folder the fixture made, because this test needs the path to put the image in
    // it.
    const std::string folder = jvm_test::freshEventFolder();
    ShareManager textOnly;
    textOnly.text = "I reached level 7";
    textOnly.doShare();

    const std::string image = folder + "/screenshot.png";
    // The temporary stream closes at the end of the statement, so the image is complete on disk
    // before doShare() runs.
    std::ofstream(image) << "png";
    ShareManager everything;
    everything.text = "Level 8";
    everything.linkUrl = "https://example.com/ringshot";
    everything.imageFilePath = image;
    everything.doShare();
    // Parts left unset arrive as empty strings, so the argument positions stay fixed. The last
    // argument is false for the share without an image and true for the one with it.
    EXPECT_EQ(jvm_test::events(), (std::vector<std::string>{
        R"({"class":"ShareManager","method":"doShare","args":["I reached level 7","","",false]})",
        R"({"class":"ShareManager","method":"doShare","args":["Level 8","https://example.com/ringshot",")" + image +
            R"(",true]})",
    }));
}

// Follows an ad through its whole life. load() moves the status to Loading at once, but Ready
// arrives only with a listener call, so a drain is needed before the check; the close callback is
// awaited the same way.
TEST_F(Services, AnAdMobInterstitialLoadsPresentsAndReportsItsClose) {
    auto admob = Advertise::AdMobInterstitial::create("ca-app-pub-1");
    EXPECT_EQ(admob->getCurrentStatus(), Advertise::Interstitial::Status::NotLoaded);
    admob->load();
    EXPECT_EQ(admob->getCurrentStatus(), Advertise::Interstitial::Status::Loading);
    jvm_test::drainHost();
    EXPECT_EQ(admob->getCurrentStatus(), Advertise::Interstitial::Status::Ready);
    int closes = 0;
    admob->present([&] { ++closes; });
    jvm_test::drainHost();
    EXPECT_EQ(closes, 1);
    // Dropping the test's pointer must make the adapter tell Java to let go, which is why
    // prepareForRelease is expected as the last line.
    admob.reset();
    EXPECT_EQ(jvm_test::eventsOf({"AdMobInterstitial"}).back(),
              R"({"class":"AdMobInterstitial","method":"prepareForRelease","args":["ca-app-pub-1"]})");
}

// Releases the Java object behind a living C++ adapter. Every later call must find no object and
// return without touching Java: the status falls back to NotLoaded and the close callback is not
// run, so a caller cannot count on being called back here.
TEST_F(Services, AReleasedAdMobObjectMakesTheAdapterDoNothing) {
    auto admob = std::make_shared<AndroidAdMobInterstitial>("ca-app-pub-2");
    JniSupport::releaseObject(admob->getJavaHandle());
    JNIEnv* env = engine::Jni::getEnv();
    EXPECT_EQ(JniSupport::getObject(admob->getJavaHandle()), nullptr);
    EXPECT_EQ(admob->getCurrentStatus(), Advertise::Interstitial::Status::NotLoaded);
    int closes = 0;
    admob->load();
    admob->present([&] { ++closes; });
    jvm_test::drainHost();
    EXPECT_EQ(closes, 0);
    // The constructor ran before the release, so its line is the only one expected.
    EXPECT_EQ(jvm_test::events(), std::vector<std::string>{
        R"({"class":"AdMobInterstitial","method":"<init>","args":["ca-app-pub-2"]})"})
        << "neither the load nor the present reached Java";
    EXPECT_FALSE(env->ExceptionCheck());

    auto banner = std::make_shared<AndroidAdMobBanner>("banner-1");
    banner->present(0.5f, 1.0f, 0.0f);
    JniSupport::releaseObject(banner->getJavaHandle());
    // Same arguments as the first present, so a second line in the log would show that this call
    // got through.
    banner->present(0.5f, 1.0f, 0.0f);
    EXPECT_EQ(jvm_test::eventsOf({"AdMobBanner"}), (std::vector<std::string>{
        R"({"class":"AdMobBanner","method":"<init>","args":["banner-1"]})",
        R"({"class":"AdMobBanner","method":"present","args":["banner-1",0.5,1.0,0.0]})",
    }));
}

TEST_F(Services, TheAppodealInterstitialAsksForTheKindItRolled) {
    const struct {
        float chance;
        long random;
        const char* method;
    } cases[] = {{0.3f, 29, "presentVideoInterstitial"}, {0.3f, 30, "presentInterstitial"},
                 {-1.0f, 5, "presentInterstitialStaticOrVideo"}};
    for (const auto& c : cases) {
        jvm_test::freshEventFolder();
        Advertise::AppodealInterstitial interstitial(c.chance, nullptr, [&c] { return c.random; });
        int closes = 0;
        interstitial.present([&] { ++closes; });
        jvm_test::drainHost();
        EXPECT_EQ(closes, 1);
        // at(0) throws on an empty log, so a request that was never made fails the test instead of
        // reading past the end.
        EXPECT_NE(jvm_test::events().at(0).find(std::string("\"method\":\"") + c.method + "\""), std::string::npos)
            << jvm_test::events().at(0);
    }
}

}  // namespace
