// Interstitial pacing over a simulated wall clock: events, the interval from launch and the
// growing interval between interstitials, with and without a settings object.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Support/ads/AdsManager.h"
#include "Support/ads/InterstitialScheduler.h"
#include "tests/TestSupport.h"
#include "tests/services/ServiceFakes.h"

namespace {

using Advertise::Interstitial;
using Advertise::InterstitialScheduler;
using engine::VariantMap;
using service_fakes::FakeInterstitial;
using service_fakes::FakeMusic;
using service_fakes::MapSettings;

// An arbitrary start for the simulated clock. The table's times are written relative to it, so
// each offset reads as seconds since launch.
constexpr time_t kLaunch = 1000;

/// `events` calls to fireEvent at clock time `at`; all but the last must answer false, the last
/// must answer `lastShown`.
struct Burst {
    // An absolute clock time, not a delay after the previous burst. The clock stands still during
    // a burst, so only the event count changes within it.
    time_t at;
    int events;
    bool lastShown;
};

// One scenario: bursts run in order on a single scheduler, so the event count, the last present
// time and the growth carry over from one burst to the next.
struct SchedulerCase {
    const char* name;
    // An attached but empty map is different from nullopt: the map gives the defaults of 45 s from
    // launch and 60 s between interstitials, while no object gives the fallbacks of 40 s and 40 s.
    std::optional<VariantMap> settings;  // nullopt: no settings object attached
    Interstitial::Status status;
    std::vector<Burst> bursts;
    int expectedPresents;
    int expectedLoads;
};

// Wraps the values under the key where the scheduler looks for them, so a row lists only the
// settings it changes.
VariantMap adsSettings(VariantMap values) { return VariantMap{{"ads_settings", engine::Variant(std::move(values))}}; }

// The wait between interstitials is the base plus 4 s for each one already shown, and the growth
// stops at 16 s. From base 60 that gives 64, 68, 72, 76 and again 76. A base of 30 gives 34 after
// the first, and the fallback of 40 gives 44. With base 0 the shows fall at 0, then 4 s later,
// then 8 s after that, at 12. A setting of 20.5 is cut to 20 first, so its wait is 24.
const SchedulerCase kCases[] = {
    {"default settings values: events 1 to 4 show nothing, the fifth shows after 45 s",
     VariantMap{}, Interstitial::Status::Ready, {{kLaunch + 100, 4, false}, {kLaunch + 100, 1, true}}, 1, 0},
    {"the launch interval holds back the fifth event until 45 s have passed",
     VariantMap{}, Interstitial::Status::Ready,
     {{kLaunch + 40, 5, false}, {kLaunch + 44, 1, false}, {kLaunch + 45, 1, true}}, 1, 0},
    {"the interval between interstitials grows 64, 68, 72, then stays at 76",
     VariantMap{}, Interstitial::Status::Ready,
     {{kLaunch + 45, 5, true},                                               // first at 1045
      {kLaunch + 45 + 63, 5, false}, {kLaunch + 45 + 64, 1, true},           // 64 s later: 1109
      {kLaunch + 109 + 67, 5, false}, {kLaunch + 109 + 68, 1, true},         // 68 s: 1177
      {kLaunch + 177 + 71, 5, false}, {kLaunch + 177 + 72, 1, true},         // 72 s: 1249
      {kLaunch + 249 + 75, 5, false}, {kLaunch + 249 + 76, 1, true},         // 76 s: 1325
      {kLaunch + 325 + 75, 5, false}, {kLaunch + 325 + 76, 1, true}},        // still 76 s
     6, 0},
    {"an early event does not reset the count: the 9th event since the last shows",
     VariantMap{}, Interstitial::Status::Ready,
     {{kLaunch + 45, 5, true}, {kLaunch + 100, 8, false}, {kLaunch + 109, 1, true}}, 2, 0},
    {"without settings the fallbacks apply: 5 events, 40 s from launch, 40 s plus growth between",
     std::nullopt, Interstitial::Status::Ready,
     {{kLaunch + 39, 5, false}, {kLaunch + 40, 1, true}, {kLaunch + 40 + 43, 5, false}, {kLaunch + 40 + 44, 1, true}},
     2, 0},
    {"settings values replace the defaults",
     adsSettings({{"interstitial_min_events_count", 3}, {"min_interval_b_interstitials", 30},
                  {"min_interval_from_app_launch", 10}}),
     Interstitial::Status::Ready,
     {{kLaunch + 10, 3, true}, {kLaunch + 10 + 33, 3, false}, {kLaunch + 10 + 34, 1, true}}, 2, 0},
    {"numbers given as text and fractions of seconds truncate toward zero",
     adsSettings({{"min_interval_from_app_launch", "10.9"}, {"min_interval_b_interstitials", 20.5}}),
     Interstitial::Status::Ready,
     {{kLaunch + 9, 5, false}, {kLaunch + 10, 1, true}, {kLaunch + 10 + 23, 5, false}, {kLaunch + 10 + 24, 1, true}},
     2, 0},
    {"null settings values read as the defaults",
     adsSettings({{"min_interval_from_app_launch", engine::Variant()}}), Interstitial::Status::Ready,
     {{kLaunch + 44, 5, false}, {kLaunch + 45, 1, true}}, 1, 0},
    {"one required event: every event preloads and every event may show",
     adsSettings({{"interstitial_min_events_count", 1}, {"min_interval_b_interstitials", 0},
                  {"min_interval_from_app_launch", 0}}),
     Interstitial::Status::NotLoaded,
     {{kLaunch, 1, true}, {kLaunch + 3, 1, false}, {kLaunch + 4, 1, true}, {kLaunch + 12, 1, true}}, 3, 1},
    {"a provider that is not loaded starts loading at the fourth event and shows at the fifth",
     VariantMap{}, Interstitial::Status::NotLoaded, {{kLaunch + 50, 3, false}, {kLaunch + 50, 2, true}}, 1, 1},
    {"a provider still loading is never asked to load again and never shows",
     VariantMap{}, Interstitial::Status::Loading, {{kLaunch + 50, 12, false}}, 0, 0},
};

// Adds nothing of its own; TEST_P needs a fixture class that carries the parameter type.
class InterstitialSchedulerTable : public testing::TestWithParam<SchedulerCase> {};

TEST_P(InterstitialSchedulerTable, ShowsExactlyWhenPacingAllows) {
    const SchedulerCase& c = GetParam();
    time_t now = kLaunch;
    auto music = std::make_shared<FakeMusic>();
    // The clock lambda reads the local variable by reference, so assigning to now moves the
    // scheduler's time. Launch time is fixed here, while now still equals kLaunch.
    InterstitialScheduler scheduler([&now] { return now; }, music);
    auto interstitial = std::make_shared<FakeInterstitial>(c.status);
    scheduler.interstitial = interstitial;
    // Skipped for nullopt, which leaves the scheduler without a settings object and so on its
    // fallbacks.
    if (c.settings) scheduler.settings = std::make_shared<MapSettings>(*c.settings);
    ASSERT_EQ(scheduler.getLaunchTime(), kLaunch);

    int burstIndex = 0;
    for (const Burst& burst : c.bursts) {
        now = burst.at;
        for (int i = 0; i < burst.events; ++i) {
            // Only the last event of a burst may show. A row that expects a show on the fifth
            // event therefore also proves that the first four were refused.
            const bool last = i + 1 == burst.events;
            const bool shown = scheduler.fireEvent();
            EXPECT_EQ(shown, last && burst.lastShown) << "burst " << burstIndex << ", event " << i + 1 << " at t=" << now;
            if (shown) {
                // Showing starts the count again from zero, and the next wait is measured from
                // this moment. A refused event does neither, which is why events gathered too
                // early still count later.
                EXPECT_EQ(scheduler.getEventsCount(), 0);
                EXPECT_EQ(scheduler.getLastPresentTime(), now);
                // Ends the interstitial before the next event, so each later one starts from a
                // closed state.
                interstitial->close();
            }
        }
        ++burstIndex;
    }
    EXPECT_EQ(interstitial->presents, c.expectedPresents);
    EXPECT_EQ(scheduler.getPresentedCount(), c.expectedPresents);
    // Counts load requests, not finished loads. Preloading begins one event before the required
    // count: the fourth of five, or the very first when one is enough.
    EXPECT_EQ(interstitial->loads, c.expectedLoads);
}

INSTANTIATE_TEST_SUITE_P(Pacing, InterstitialSchedulerTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SchedulerCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the descriptive sentences have to be converted.
                             return testing_support::caseName(info.param.name);
                         });

// Nothing has been shown yet, so the getters return the bare values without growth. Attaching an
// empty settings object changes both intervals at once, 40 to 45 and 40 to 60, which shows that
// settings are read on each call and not only at construction.
TEST(InterstitialScheduler, IntervalGettersFollowSettingsAndGrowth) {
    time_t now = kLaunch;
    InterstitialScheduler scheduler([&now] { return now; }, std::make_shared<FakeMusic>());
    EXPECT_EQ(scheduler.getRequiredEventsCount(), 5);
    EXPECT_EQ(scheduler.getMinIntervalFromLaunch(), 40);
    EXPECT_EQ(scheduler.getMinIntervalBetweenAds(), 40);
    scheduler.settings = std::make_shared<MapSettings>(VariantMap{});
    EXPECT_EQ(scheduler.getRequiredEventsCount(), 5);
    EXPECT_EQ(scheduler.getMinIntervalFromLaunch(), 45);
    EXPECT_EQ(scheduler.getMinIntervalBetweenAds(), 60);
}

// Seven events pass the required five, but with nothing to show the count is not reset. It keeps
// rising to 7 instead of stopping at the threshold.
TEST(InterstitialScheduler, CountsEventsEvenWithoutAnInterstitial) {
    InterstitialScheduler scheduler([] { return kLaunch + 1000; }, std::make_shared<FakeMusic>());
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(scheduler.fireEvent());
    EXPECT_EQ(scheduler.getEventsCount(), 7);
}

TEST(InterstitialScheduler, SilencesTheMusicWhileOpenAndRestoresItsVolume) {
    time_t now = kLaunch;
    auto music = std::make_shared<FakeMusic>();
    // An unusual starting volume, so that restoring it can be told apart from simply setting full
    // volume.
    music->volume = 0.7f;
    InterstitialScheduler scheduler([&now] { return now; }, music);
    auto interstitial = std::make_shared<FakeInterstitial>(Interstitial::Status::Ready);
    scheduler.interstitial = interstitial;

    now = kLaunch + 100;
    // One event short of the default five. The 100 s since launch are already enough, so only the
    // count holds the interstitial back.
    for (int i = 0; i < 4; ++i) scheduler.fireEvent();
    EXPECT_TRUE(music->changes.empty()) << "nothing is shown, so the music is untouched";
    ASSERT_TRUE(scheduler.fireEvent());
    EXPECT_EQ(music->volume, 0.0f) << "silent while the interstitial is open";
    interstitial->close();
    EXPECT_FLOAT_EQ(music->volume, 0.7f);
    // Exactly two changes are allowed: silence on opening and the old volume on closing. A further
    // write would lengthen the list even if the final volume were right.
    EXPECT_EQ(music->changes, (std::vector<float>{0.0f, 0.7f}));
}

// The launch time is bracketed between two readings of the system clock, so the test holds even if
// a second ticks over while it runs.
TEST(InterstitialScheduler, SystemClockIsTheDefault) {
    const time_t before = std::time(nullptr);
    InterstitialScheduler scheduler;
    EXPECT_GE(scheduler.getLaunchTime(), before);
    EXPECT_LE(scheduler.getLaunchTime(), std::time(nullptr));
}

}  // namespace
