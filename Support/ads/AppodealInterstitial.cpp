/*
 * Chooses the kind of interstitial at each present and hands the closing callback to the adapter.
 */
#include "Support/ads/AppodealInterstitial.h"

#include <cstdlib>

namespace Advertise {

AppodealInterstitial::AppodealInterstitial(float chance, std::shared_ptr<AppodealAds> adapter, RandomSource source)
    : videoChance(chance), ads(std::move(adapter)), random(source ? std::move(source) : RandomSource(lrand48)) {}

void AppodealInterstitial::load() {}

// Being always Ready, it never gets a load call from the scheduler.
Interstitial::Status AppodealInterstitial::getCurrentStatus() const { return Status::Ready; }

float AppodealInterstitial::rollFor(long r) { return static_cast<float>(r % 100) / 100.0f; }

void AppodealInterstitial::present(Callback closed) {
    const std::shared_ptr<AppodealAds> appodeal = ads ? ads : AppodealAds::getInstance();
    // Drawn even when the chance is negative, so each present consumes one random number.
    const float roll = rollFor(random());
    if (videoChance < 0) {
        appodeal->presentInterstitialStaticOrVideo(std::move(closed));
    } else if (roll < videoChance) {
        appodeal->presentVideoInterstitial(std::move(closed));
    } else {
        appodeal->presentInterstitial(std::move(closed));
    }
}

}  // namespace Advertise
