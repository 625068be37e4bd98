/*
 * Each event passes a chain of gates: event count, time since launch, time since the last
 * interstitial, then provider readiness. Only a presentation resets the event count, so an event
 * stopped by a later gate leaves the count standing and the next event tries again.
 */
#include "Support/ads/InterstitialScheduler.h"

namespace Advertise {

InterstitialScheduler::InterstitialScheduler(Clock clockSource, std::shared_ptr<MusicVolumeControl> musicControl)
    : clock(clockSource ? std::move(clockSource) : Clock([] { return std::time(nullptr); })),
      music(musicControl ? std::move(musicControl) : MusicVolumeControl::getDefault()),
      launchTime(clock()) {}

// Callers must check that settings is set before calling this.
double InterstitialScheduler::getSettingsSeconds(const char* key, double fallback) const {
    const engine::Variant value = settings->getValueForKeyPath({"ads_settings", key});
    return value.isNull() ? fallback : value.asDouble();
}

int InterstitialScheduler::getRequiredEventsCount() const {
    return settings ? settings->getInterstitialMinEventsCount() : fallbackRequiredEventsCount;
}

int InterstitialScheduler::getMinIntervalFromLaunch() const {
    if (!settings) return fallbackMinIntervalFromLaunch;
    return static_cast<int>(getSettingsSeconds("min_interval_from_app_launch", 45.0));
}

int InterstitialScheduler::getMinIntervalBetweenAds() const {
    // Shown counts 0, 1, 2, 3 add 0, 4, 8, 12 seconds; from 4 on it stays 16. With the fallback
    // base of 40 the interval thus runs from 40 to 56.
    const int growth = 4 * presentedCount <= 15 ? 4 * presentedCount : 16;
    if (!settings) return fallbackMinIntervalBetweenAds + growth;
    return static_cast<int>(getSettingsSeconds("min_interval_b_interstitials", 60.0) + growth);
}

bool InterstitialScheduler::fireEvent() {
    ++eventsCount;
    if (!interstitial) return false;

    // Loading starts one event before the first event that may show an interstitial.
    if (eventsCount >= getRequiredEventsCount() - 1 &&
        interstitial->getCurrentStatus() == Interstitial::Status::NotLoaded) {
        interstitial->load();
    }
    if (eventsCount < getRequiredEventsCount()) return false;

    const time_t now = clock();
    if (now - launchTime < getMinIntervalFromLaunch()) return false;
    // lastPresentTime starts at 0, so with a wall clock this does not hold back the first
    // interstitial.
    if (now - lastPresentTime < getMinIntervalBetweenAds()) return false;
    if (interstitial->getCurrentStatus() != Interstitial::Status::Ready) return false;

    // Read before muting, or the callback would restore silence. The callback shares ownership of
    // the control, so it does not need the scheduler to be alive.
    const float volume = music->getMusicVolume();
    music->setMusicVolume(0.0f);
    interstitial->present([control = music, volume] { control->setMusicVolume(volume); });

    lastPresentTime = now;
    ++presentedCount;
    eventsCount = 0;
    return true;
}

}  // namespace Advertise
