#pragma once
// Decides, at each advertising opportunity the game reports (fireEvent), whether an interstitial
// is shown now: after enough events, a minimum time since launch and a minimum time since the
// last interstitial, which grows with every interstitial shown.
//
//     auto scheduler = std::make_shared<Advertise::InterstitialScheduler>();
//     scheduler->interstitial = interstitialProvider;
//     scheduler->settings = appSettings;   // optional; without it the fallbacks apply
//     if (scheduler->fireEvent()) { /* an interstitial is on screen */ }
//
// Times are whole seconds of the wall clock; the clock is a seam so tests can drive it.
#include <ctime>
#include <functional>
#include <memory>

#include "Support/ads/AdsSettings.h"
#include "Support/ads/Interstitial.h"
#include "Support/ads/MusicVolumeControl.h"

namespace Advertise {

class InterstitialScheduler {
public:
    using Clock = std::function<time_t()>;

    /// Reads the clock once for the launch time. A null clock is the system's time().
    explicit InterstitialScheduler(Clock clock = nullptr,
                                   std::shared_ptr<MusicVolumeControl> music = MusicVolumeControl::getDefault());

    /// Events required since the last interstitial: the settings value, else the fallback.
    int getRequiredEventsCount() const;
    /// Seconds from launch before the first interstitial.
    int getMinIntervalFromLaunch() const;
    /// Seconds between two interstitials: a base plus 4 per interstitial shown, at most 16.
    int getMinIntervalBetweenAds() const;

    /// Reports an opportunity; answers whether an interstitial was presented now.
    bool fireEvent();

    std::shared_ptr<Interstitial> interstitial;
    int fallbackMinIntervalBetweenAds = 40;
    int fallbackMinIntervalFromLaunch = 40;
    int fallbackRequiredEventsCount = 5;
    std::shared_ptr<AdsSettings> settings;

    time_t getLaunchTime() const { return launchTime; }
    time_t getLastPresentTime() const { return lastPresentTime; }
    int getEventsCount() const { return eventsCount; }
    int getPresentedCount() const { return presentedCount; }

private:
    double getSettingsSeconds(const char* key, double fallback) const;

    Clock clock;
    std::shared_ptr<MusicVolumeControl> music;
    time_t launchTime = 0;
    time_t lastPresentTime = 0;
    int eventsCount = 0;
    int presentedCount = 0;
};

}  // namespace Advertise
