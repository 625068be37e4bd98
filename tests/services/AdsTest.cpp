// The ads manager's entry points, the Appodeal interstitial's choice of kind by video chance, and
// the one-slot callback rule of the ad adapters (driven here without a JVM).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Support/ads/AdsManager.h"
#include "Support/ads/AppodealInterstitial.h"
#include "Support/jni/AndroidAdColonyX.h"
#include "Support/jni/AndroidAppodeal.h"
#include "Support/jni/AndroidChartboostX.h"
#include "engine/base/NumberText.h"
#include "engine/platform/Audio.h"
#include "tests/TestSupport.h"
#include "tests/services/ServiceFakes.h"

namespace {

// Stands in for the Appodeal SDK and notes which entry point was reached, so a test can tell the
// kinds of interstitial apart. The callbacks are dropped without being run, so no test using it
// may wait for an ad to close.
class RecordingAppodeal : public Advertise::AppodealAds {
public:
    void startWithAppKey(const std::string&) override {}
    void removeBanner() override { calls.push_back("removeBanner"); }
    void presentBanner(float, float, float) override { calls.push_back("presentBanner"); }
    void presentVideoInterstitial(InterstitialCallback) override { calls.push_back("video"); }
    void presentInterstitial(InterstitialCallback) override { calls.push_back("static"); }
    void presentInterstitialStaticOrVideo(InterstitialCallback) override { calls.push_back("staticOrVideo"); }
    void presentRewardedVideo(RewardedCallback) override { calls.push_back("rewarded"); }
    std::vector<std::string> calls;
};

// One row of the roll table. The random field is the raw number handed to the interstitial in
// place of a real random source; it is not yet the roll, which is worked out from its last two
// digits.
struct RollCase {
    const char* name;
    float videoChance;
    long random;
    // Has to match, letter for letter, one of the texts that RecordingAppodeal pushes.
    const char* expectedKind;
};

// A video is chosen when the roll is strictly below the chance. The number 129 gives roll 0.29,
// which is under 0.3, so a video; the number 30 gives 0.30, which is not under 0.3, so static. The
// strict comparison is also what keeps chance 0 static at roll 0.00, while chance 1 beats even the
// highest roll, 0.99. A chance below zero skips the comparison, whatever the roll.
const RollCase kRolls[] = {
    {"roll 0.00 under chance 0.3 is a video", 0.3f, 0, "video"},
    {"roll 0.29 under chance 0.3 is a video", 0.3f, 129, "video"},
    {"roll 0.30 at chance 0.3 is static", 0.3f, 30, "static"},
    {"roll 0.99 over chance 0.3 is static", 0.3f, 99, "static"},
    {"chance 0 is always static, even at roll 0.00", 0.0f, 0, "static"},
    {"chance 1 is always a video, even at roll 0.99", 1.0f, 99, "video"},
    {"a negative chance leaves the choice to the SDK", -1.0f, 0, "staticOrVideo"},
    {"any negative chance leaves the choice to the SDK", -0.01f, 99, "staticOrVideo"},
};

TEST(AppodealInterstitial, VideoChanceRollsPickTheKind) {
    for (const RollCase& c : kRolls) {
        SCOPED_TRACE(c.name);
        auto appodeal = std::make_shared<RecordingAppodeal>();
        // The injected lambda replaces the random source, which makes each row repeatable. The
        // recorder is new for each row, so calls from earlier rows cannot leak in.
        Advertise::AppodealInterstitial interstitial(c.videoChance, appodeal, [&c] { return c.random; });
        interstitial.present([] {});
        // Comparing the whole vector also proves that one present makes exactly one SDK call.
        EXPECT_EQ(appodeal->calls, std::vector<std::string>{c.expectedKind});
    }
}

TEST(AppodealInterstitial, RollsAreHundredthsOfTheRandomNumber) {
    // Only the remainder by 100 counts: 1234567 leaves 67, hence 0.67. Rolls therefore run from
    // 0.00 to 0.99 and never reach 1.
    EXPECT_FLOAT_EQ(Advertise::AppodealInterstitial::rollFor(0), 0.0f);
    EXPECT_FLOAT_EQ(Advertise::AppodealInterstitial::rollFor(1234567), 0.67f);
    EXPECT_FLOAT_EQ(Advertise::AppodealInterstitial::rollFor(99), 0.99f);
    // Built from the chance alone, with the other arguments defaulted. The status is Ready at
    // once, with no load step before it.
    Advertise::AppodealInterstitial interstitial(0.5f);
    EXPECT_EQ(interstitial.getCurrentStatus(), Advertise::Interstitial::Status::Ready);
}

// Writes each banner call as text, arguments included, so that one vector comparison checks the
// order of calls and the forwarded position together.
class RecordingBanner : public Advertise::Banner {
public:
    void remove() override { calls.push_back("remove"); }
    void present(float x, float y, float z) override {
        calls.push_back("present " + engine::formatNumber(x) + " " + engine::formatNumber(y) + " " +
                        engine::formatNumber(z));
    }
    std::vector<std::string> calls;
};

// A manager with neither provider set must tolerate every call. Only fireEvent is expected to log
// this warning, and it also answers false so the caller knows that nothing was shown.
TEST(AdsManager, WithoutProvidersNothingHappensAndFireEventWarns) {
    AdsManager manager;
    testing_support::LogCapture log;
    manager.presentBanner(0.5f, 0, 0);
    manager.removeBanner();
    EXPECT_FALSE(manager.fireEvent());
    EXPECT_EQ(log.count("WARNING: No interstitial scheduler available!"), 1u);
}

// Uses a local manager rather than the shared instance, so the providers set here do not stay
// behind for other tests.
TEST(AdsManager, ForwardsToTheBannerAndTheScheduler) {
    AdsManager manager;
    auto banner = std::make_shared<RecordingBanner>();
    manager.setBannerProvider(banner);
    manager.presentBanner(0.5f, 0.0f, 0.0f);
    manager.removeBanner();
    EXPECT_EQ(banner->calls, (std::vector<std::string>{"present 0.5 0 0", "remove"}));

    // The scheduler takes its launch time from this clock when it is constructed, so the clock
    // must hold its starting value before the scheduler is made and may move only afterwards.
    time_t now = 5000;
    auto scheduler = std::make_shared<Advertise::InterstitialScheduler>([&now] { return now; },
                                                                         std::make_shared<service_fakes::FakeMusic>());
    // No settings object is attached, so the fallback values decide. Lowering the required count
    // from 5 to 1 lets a single event qualify.
    scheduler->fallbackRequiredEventsCount = 1;
    scheduler->interstitial = std::make_shared<service_fakes::FakeInterstitial>(Advertise::Interstitial::Status::Ready);
    manager.setInterstitialScheduler(scheduler);
    // Moves the clock from 5000 to 5040, exactly the 40 seconds from launch that the fallback
    // demands.
    now += 40;
    EXPECT_TRUE(manager.fireEvent());
    // The clock still reads 5040, so no time has passed since the interstitial just shown, and the
    // event count alone is not enough.
    EXPECT_FALSE(manager.fireEvent()) << "the next one waits for the interval";
}

TEST(AdsManager, IsOneSharedInstance) { EXPECT_EQ(AdsManager::getInstance(), AdsManager::getInstance()); }

// Without a JVM every Java call is skipped, which leaves the slot rule itself to check.
struct SlotCase {
    // Lets one loop drive adapters whose callbacks have different signatures: request wraps each
    // of them so that it reports plain text, and complete plays the part of the Java side's
    // answer.
    const char* name;
    std::function<void(std::function<void(std::string)>)> request;  // stores a callback reporting a text
    std::function<void()> complete;
};

// Each adapter keeps one pending callback per kind of ad. A new request overwrites the pending one
// without running it, and a completion empties the slot, so a second completion finds nothing to
// run.
TEST(AdapterSlots, OnlyTheLatestRequestIsAnsweredAndOnlyOnce) {
    testing_support::LogCapture quiet;
    AndroidAppodeal appodeal;
    AndroidChartboostX chartboost;
    AndroidAdColonyX adColony;
    // The lambdas hold the three adapters by reference and copy report into the callback, because
    // the callback outlives the request call that was given it.
    const SlotCase cases[] = {
        {"Appodeal interstitial",
         [&](auto report) { appodeal.presentInterstitial([report] { report("closed"); }); },
         [&] { appodeal.completeInterstitial(); }},
        {"Appodeal rewarded video",
         [&](auto report) { appodeal.presentRewardedVideo([report](bool ok) { report(ok ? "true" : "false"); }); },
         [&] { appodeal.completeRewardedVideo(true); }},
        {"Chartboost interstitial",
         [&](auto report) { chartboost.presentInterstitial("Default", [report] { report("closed"); }); },
         [&] { chartboost.completeInterstitial(); }},
        {"Chartboost rewarded video",
         [&](auto report) {
             chartboost.presentRewardedVideo("Default", [report](bool ok) { report(ok ? "true" : "false"); });
         },
         [&] { chartboost.completeRewardedVideo(true); }},
        {"AdColony rewarded video",
         [&](auto report) {
             adColony.playRewardedVideoForZone("zone", [report](bool ok) { report(ok ? "true" : "false"); });
         },
         [&] { adColony.completeRewardedVideo(true); }},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first, second;
        c.complete();  // nothing pending: nothing happens
        c.request([&](std::string text) { first.push_back(text); });
        // Replaces the callback stored just before, while that one is still unanswered.
        c.request([&](std::string text) { second.push_back(text); });
        c.complete();
        // A repeated completion, which must not run the second callback again.
        c.complete();
        EXPECT_TRUE(first.empty()) << "the replaced callback is dropped";
        EXPECT_EQ(second.size(), 1u) << "the latest callback runs exactly once";
    }
}

// The slot has to be emptied before its callback runs. If it were cleared afterwards, the request
// made inside the callback would be wiped out and the next completion would find nothing.
TEST(AdapterSlots, ACallbackMayRequestAgainFromInsideItsCompletion) {
    testing_support::LogCapture quiet;
    AndroidAppodeal appodeal;
    int closes = 0;
    appodeal.presentInterstitial([&] {
        ++closes;
        // Adds 10 rather than 1 so that the total shows which callbacks ran: the outer one once
        // and the inner one once make 11, while the outer one twice would make 2.
        appodeal.presentInterstitial([&] { closes += 10; });
    });
    appodeal.completeInterstitial();
    EXPECT_TRUE(appodeal.hasPendingInterstitial()) << "the request made by the callback keeps its slot";
    appodeal.completeInterstitial();
    EXPECT_EQ(closes, 11);
}

// A finished video reports twice, first its completion and then its close. The completion uses up
// the slot with true, so the close that follows cannot turn the reward into a false; a close that
// arrives with the slot still full does answer false.
TEST(AdapterSlots, ChartboostRewardsOnlyACompletedVideo) {
    testing_support::LogCapture quiet;
    AndroidChartboostX chartboost;
    std::vector<bool> answers;
    chartboost.presentRewardedVideo("Default", [&](bool ok) { answers.push_back(ok); });
    chartboost.completeRewardedVideo(false);  // closed without completion
    chartboost.presentRewardedVideo("Default", [&](bool ok) { answers.push_back(ok); });
    chartboost.completeRewardedVideo(true);   // completion first
    chartboost.completeRewardedVideo(false);  // then its close finds nothing pending
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

// The adapter methods can be called in a plain test process: they log the Java method they could
// not reach and return. The other slot tests rely on this, and capture the log too.
TEST(AdapterSlots, WithoutAJvmEveryJavaCallIsSkippedWithAReason) {
    testing_support::LogCapture log;
    AndroidAppodeal appodeal;
    appodeal.startWithAppKey("key");
    appodeal.presentBanner(0.5f, 0, 0);
    EXPECT_TRUE(log.contains("Jni: no JVM in this process for com/veltrix/libs/ads/AppodealManager.initialize"));
}

}  // namespace

namespace {

TEST(MusicVolumeControl, TheDefaultDrivesTheEngineMusic) {
    auto control = Advertise::MusicVolumeControl::getDefault();
    // The engine's audio object is shared by the whole process, so the volume is remembered here
    // and put back at the end.
    const float before = engine::Audio::getInstance().getMusicVolume();
    control->setMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(engine::Audio::getInstance().getMusicVolume(), 0.25f);
    // Reads back through the control as well, so both directions are checked against the same
    // engine volume.
    EXPECT_FLOAT_EQ(control->getMusicVolume(), 0.25f);
    control->setMusicVolume(before);
}

}  // namespace
