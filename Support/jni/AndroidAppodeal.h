#pragma once
// Appodeal through the Java host's com/veltrix/libs/ads/AppodealManager singleton. Completions
// arrive through the exports of AppodealManager$Listener.
#include "Support/ads/AppodealAds.h"

class AndroidAppodeal : public Advertise::AppodealAds {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/ads/AppodealManager";

    void startWithAppKey(const std::string& appKey) override;
    void removeBanner() override;
    void presentBanner(float x, float y, float z) override;
    void presentVideoInterstitial(InterstitialCallback closed) override;
    void presentInterstitial(InterstitialCallback closed) override;
    void presentInterstitialStaticOrVideo(InterstitialCallback closed) override;
    void presentRewardedVideo(RewardedCallback finished) override;

    /// The export side: runs the pending callback once and empties its slot; nothing when empty.
    void completeInterstitial();
    void completeRewardedVideo(bool success);
    bool hasPendingInterstitial() const { return static_cast<bool>(interstitialCompletion); }
    bool hasPendingRewardedVideo() const { return static_cast<bool>(rewardedCompletion); }

private:
    InterstitialCallback interstitialCompletion;
    RewardedCallback rewardedCompletion;
};
