// The calls a player's path runs through, from the application delegate and the end of a level:
// the reminder on going to the background, the cross-promotion rewards on coming back, and what
// the menu offers after a won or lost level (an interstitial first, then the rate or the
// cross-promotion dialog). The services are recording stand-ins behind the real managers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/CrossPromoDialog.h"
#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/PostLevelOffers.h"
#include "Classes/R.h"
#include "Classes/RateDialog.h"
#include "Support/ads/AdsManager.h"
#include "Support/data/Localization.h"
#include "Support/notifications/NotificationsManager.h"
#include "Support/promo/CrossPromoKit.h"
#include "UI/LayoutButton.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"
#include "tests/screens/ScreensSupport.h"
#include "tests/services/ServiceFakes.h"

namespace {

// Takes the place of the notifications manager while a test runs. It writes down each request to
// schedule and counts the cancellations, delivering nothing, so a test can read back what the
// application delegate asked for when the app went away and returned.
class RecordingNotifications : public NotificationsManager {
public:
    struct Scheduled {
        std::string message, action;
        int32_t delaySeconds;
        engine::VariantMap userInfo;
    };
    void scheduleLocalNotification(const std::string& message, const std::string& action,
                                   int32_t delaySeconds, const engine::VariantMap& userInfo) override {
        scheduled.push_back({message, action, delaySeconds, userInfo});
    }
    // Only counts: `scheduled` keeps its entries, so a test can still see after a cancel how many
    // reminders were ever asked for.
    void cancelLocalNotifications() override { ++cancels; }
    std::vector<Scheduled> scheduled;
    int cancels = 0;
};

/// One promoted game, not installed when the catalogue arrives.
engine::VariantMap promotedGame() {
    engine::VariantMap fields;
    fields.set("entry_id", std::string("orbit2"));
    fields.set("name", std::string("Orbit 2"));
    fields.set("about", std::string("More rings"));
    fields.set("android_package_name", std::string("com.example.orbit2"));
    fields.set("android_store_url",
               std::string("https://play.google.com/store/apps/details?id=com.example.orbit2"));
    return fields;
}

// Runs the real application delegate and managers with replaced edges: notifications, the
// installed check, the offers' draw and, where a test asks for it, the interstitial scheduler.
// These hooks belong to objects that outlive a single test, so what SetUp or a helper installs,
// TearDown takes out again.
class PlayerPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::startScreens(data.path());
        engine::App::getInstance().setDelegate(GameApplication::getInstance());
        // Remembered because `notifications` is a member of this fixture: without putting the old
        // pointer back, the manager's instance would point to a destroyed object after the test.
        previousNotifications = NotificationsManager::instance;
        NotificationsManager::instance = &notifications;
        previousScheduler = AdsManager::getInstance()->getInterstitialScheduler();
        // The check reads `installed` through `this` at each call, so a test can change the answer
        // halfway. It must not outlive the fixture. It is set before the catalogue is parsed,
        // while the answer is still false.
        CrossPromoKit::getInstance()->setInstalledCheck([this](const std::string&) { return installed; });
        CrossPromoKit::getInstance()->parseData({engine::Variant(promotedGame())});
        PostLevelOffers::resetRun();
        PostLevelOffers::setDraw([] { return 5L; });  // inside both offers' chances
    }
    void TearDown() override {
        PostLevelOffers::setDraw(nullptr);
        PostLevelOffers::resetRun();
        // The empty catalogue goes in while the check still exists; only then is the check, which
        // captures this fixture, removed.
        CrossPromoKit::getInstance()->parseData({});
        CrossPromoKit::getInstance()->setInstalledCheck(nullptr);
        AdsManager::getInstance()->setInterstitialScheduler(previousScheduler);
        NotificationsManager::instance = previousNotifications;
        engine::App::getInstance().reset();
        engine::App::getInstance().setDelegate(nullptr);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(1.0f / 60);
    }
    /// An interstitial that is loaded and allowed at the next event (or never, with `ready` false).
    void installInterstitial(bool ready) {
        interstitial = std::make_shared<service_fakes::FakeInterstitial>(
            ready ? Advertise::Interstitial::Status::Ready : Advertise::Interstitial::Status::NotLoaded,
            Advertise::Interstitial::Status::NotLoaded);
        // The clock stands still at 1000, so no time ever passes between launch, ads and events.
        // The two zero intervals below keep that from holding an ad back, and a required count of
        // one lets the first event through, which leaves `ready` to decide.
        auto scheduler = std::make_shared<Advertise::InterstitialScheduler>(
            [] { return time_t(1000); }, std::make_shared<service_fakes::FakeMusic>());
        scheduler->interstitial = interstitial;
        scheduler->fallbackRequiredEventsCount = 1;
        scheduler->fallbackMinIntervalFromLaunch = 0;
        scheduler->fallbackMinIntervalBetweenAds = 0;
        AdsManager::getInstance()->setInterstitialScheduler(scheduler);
    }
    /// Ends a level the player has played enough of for both offers, and lands on the menu.
    void endLevel(GameScene::Outcome outcome) {
        engine::UserDefaults::getInstance()->setIntegerForKey(GameManager::CURRENT_LEVEL_KEY, 12);
        engine::UserDefaults::getInstance()->setIntegerForKey(GameManager::COMPLETED_LEVELS_KEY, 11);
        // Every level started counts; the offers need ten played.
        while (GameScene::getPlayedCount() < 10) engine::RefPtr<engine::Scene>(GameScene::createScene(false));
        // The loop above adds only the levels still lacking from the ten, which may be none if
        // earlier tests started enough. This scene is the one that gets ended.
        engine::App::getInstance().start(GameScene::createScene(false));
        frames(2);
        GameScene::showMainMenu(outcome);
        // Half a second of frames, so that the change to the menu is over and an offered dialog
        // has been added before a test counts them.
        frames(30);
    }
    // Looks only at the direct children of the running scene, so a dialog nested deeper would not
    // count. A class derived from `DialogClass` counts too. There must be a running scene.
    template <typename DialogClass>
    static int dialogsOnScreen() {
        int found = 0;
        for (engine::Node* child : engine::App::getInstance().getRunningScene()->getChildren())
            if (dynamic_cast<DialogClass*>(child)) ++found;
        return found;
    }

    testing_support::ScratchDir data{"screens-player-path"};
    RecordingNotifications notifications;
    NotificationsManager* previousNotifications = nullptr;
    std::shared_ptr<Advertise::InterstitialScheduler> previousScheduler;
    // Shared with the scheduler, so a test can read the numbers of loads and presents after the
    // level has ended.
    std::shared_ptr<service_fakes::FakeInterstitial> interstitial;
    bool installed = false;
};

TEST_F(PlayerPathTest, GoingToTheBackgroundSchedulesTheReminderAndComingBackCancelsIt) {
    engine::App::getInstance().enterBackground();
    ASSERT_EQ(notifications.scheduled.size(), 1u);
    const RecordingNotifications::Scheduled& reminder = notifications.scheduled[0];
    EXPECT_EQ(reminder.message, "Your rings are still spinning. Come back and clear the next level!");
    EXPECT_EQ(reminder.action, "Play");
    // The delay is checked as a range, from four days (345600 seconds) to seven days (604800
    // seconds), not as one exact value.
    EXPECT_GE(reminder.delaySeconds, 4 * 86400);
    EXPECT_LE(reminder.delaySeconds, 7 * 86400);
    // Compares the whole map, so an extra entry fails as much as a missing one.
    EXPECT_EQ(reminder.userInfo, (engine::VariantMap{{"Key", 1}}));
    EXPECT_EQ(notifications.cancels, 0);

    engine::App::getInstance().enterForeground();
    EXPECT_EQ(notifications.cancels, 1);
    EXPECT_EQ(notifications.scheduled.size(), 1u);
}

TEST_F(PlayerPathTest, ComingBackRewardsAPromotedGameInstalledMeanwhile) {
    // The catalogue holds a single game, so the random pick can only be that one. The same object
    // is asked before and after the trip to the background.
    std::shared_ptr<CrossPromoKit::AppInfo> game = CrossPromoKit::getInstance()->getRandomNotInstalledApp();
    ASSERT_NE(game, nullptr);
    engine::App::getInstance().enterBackground();
    installed = true;  // from the store, while the game was away
    EXPECT_FALSE(game->wasRewarded());
    engine::App::getInstance().enterForeground();
    EXPECT_TRUE(game->wasRewarded());
}

TEST_F(PlayerPathTest, AWonLevelOffersTheRateDialogAndNoInterstitial) {
    // The ad is ready on purpose: that none is presented then comes from the win, not from a lack
    // of ads.
    installInterstitial(true);
    endLevel(GameScene::Outcome::Victory);
    EXPECT_EQ(interstitial->presents, 0) << "no interstitial after a win unless the settings ask for one";
    EXPECT_TRUE(PostLevelOffers::wasRateDialogShown());
    EXPECT_EQ(dialogsOnScreen<RateDialog>(), 1);
    EXPECT_EQ(dialogsOnScreen<CrossPromoDialog>(), 0);
    // The threshold still has its first value, so the cross-promotion offer was not drawn behind
    // the rate dialog, although the fixed draw of 5 would have suited it.
    EXPECT_EQ(PostLevelOffers::getCrossPromoThreshold(), PostLevelOffers::CROSS_PROMO_FIRST_THRESHOLD);
}

TEST_F(PlayerPathTest, ALostLevelWithoutAnInterstitialOffersTheCrossPromotionDialog) {
    installInterstitial(false);
    endLevel(GameScene::Outcome::GameOver);
    // The ad is not loaded, so the one load request is the trace that the event got as far as the
    // scheduler.
    EXPECT_EQ(interstitial->loads, 1) << "the lost level reached the interstitial pacing";
    EXPECT_EQ(interstitial->presents, 0);
    EXPECT_EQ(dialogsOnScreen<CrossPromoDialog>(), 1);
    EXPECT_EQ(dialogsOnScreen<RateDialog>(), 0);
    EXPECT_FALSE(PostLevelOffers::wasRateDialogShown());
}

TEST_F(PlayerPathTest, ALostLevelShowsTheInterstitialInsteadOfTheCrossPromotionDialog) {
    // Differs from the test before only in the ad being ready, so the missing dialog is down to
    // the interstitial.
    installInterstitial(true);
    endLevel(GameScene::Outcome::GameOver);
    EXPECT_EQ(interstitial->presents, 1);
    EXPECT_EQ(dialogsOnScreen<CrossPromoDialog>(), 0);
    EXPECT_EQ(dialogsOnScreen<RateDialog>(), 0);
    EXPECT_EQ(PostLevelOffers::getCrossPromoThreshold(), PostLevelOffers::CROSS_PROMO_FIRST_THRESHOLD)
        << "the cross-promotion offer was not even drawn";
}

}  // namespace
