#pragma once
// The Appodeal ad network: the banner, interstitials and rewarded videos the game shows. Each kind
// of full-screen request keeps one pending callback, replaced by the next request of its kind and
// run once when the Java side reports completion.
#include <functional>
#include <memory>
#include <string>

namespace Advertise {

class AppodealAds {
public:
    using InterstitialCallback = std::function<void()>;
    /// Gets true only when the player earned the reward.
    using RewardedCallback = std::function<void(bool rewarded)>;

    /// The process-wide adapter (the Android implementation), created on first use.
    static std::shared_ptr<AppodealAds> getInstance();

    virtual ~AppodealAds() = default;
    virtual void startWithAppKey(const std::string& appKey) = 0;
    virtual void removeBanner() = 0;
    virtual void presentBanner(float x, float y, float z) = 0;
    virtual void presentVideoInterstitial(InterstitialCallback closed) = 0;
    virtual void presentInterstitial(InterstitialCallback closed) = 0;
    virtual void presentInterstitialStaticOrVideo(InterstitialCallback closed) = 0;
    virtual void presentRewardedVideo(RewardedCallback finished) = 0;
};

}  // namespace Advertise
