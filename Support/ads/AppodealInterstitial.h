#pragma once
// The interstitial provider the scheduler uses: Appodeal caches by itself, so it is always ready;
// each present picks a video, a static or an SDK-chosen interstitial by the video chance.
#include <functional>
#include <memory>

#include "Support/ads/AppodealAds.h"
#include "Support/ads/Interstitial.h"

namespace Advertise {

class AppodealInterstitial : public Interstitial {
public:
    /// Draws the next pseudo-random number; lrand48 (never seeded) unless a test gives another.
    using RandomSource = std::function<long()>;

    /// `videoChance` 0 to 1 is the share of video interstitials; negative leaves the choice to the
    /// SDK. `ads` null means the Appodeal singleton.
    explicit AppodealInterstitial(float videoChance, std::shared_ptr<AppodealAds> ads = nullptr,
                                  RandomSource random = nullptr);

    void load() override;
    void present(Callback closed) override;
    Status getCurrentStatus() const override;

    float getVideoChance() const { return videoChance; }
    /// The roll for a random number r: (r mod 100) / 100, one of 0.00 .. 0.99.
    static float rollFor(long r);

private:
    float videoChance;
    std::shared_ptr<AppodealAds> ads;
    RandomSource random;
};

}  // namespace Advertise
