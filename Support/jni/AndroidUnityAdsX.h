#pragma once
// Unity Ads on this platform: nothing is called and no video is ever shown, so a
// showRewardedVideo callback never runs.
#include "Support/ads/UnityAdsX.h"

class AndroidUnityAdsX : public Advertise::UnityAdsX {
public:
    /// Defined for completeness; no operation calls it.
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/ads/UnityAdsManager";

    void start(const std::string& gameId) override;
    bool canShowRewardedVideo() override;
    void showRewardedVideo(RewardedCallback finished) override;
};
