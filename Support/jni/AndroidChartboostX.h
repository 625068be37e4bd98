#pragma once
// Chartboost through the Java host's com/veltrix/libs/ads/ChartboostX. Events arrive through the
// exports of ChartboostX$Listener.
#include "Support/ads/ChartboostX.h"

class AndroidChartboostX : public Advertise::ChartboostX {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/ads/ChartboostX";

    bool hasInterstitial(const std::string& location) const override;
    void loadInterstitial(const std::string& location) override;
    void presentInterstitial(const std::string& location, InterstitialCallback closed) override;
    bool hasRewardedVideo(const std::string& location) const override;
    void loadRewardedVideo(const std::string& location) override;
    void presentRewardedVideo(const std::string& location, RewardedCallback finished) override;
    void startSession(const std::string& appId, const std::string& appSignature) override;

    /// The export side: each runs the pending callback once (if any) and empties its slot.
    void completeInterstitial();
    /// A rewarded video reports exactly once: true when its completion arrives (the reward was
    /// earned), false when it is closed without one (skipped).
    void completeRewardedVideo(bool rewarded);

private:
    RewardedCallback rewardedCompletion;
    InterstitialCallback interstitialCompletion;
};
