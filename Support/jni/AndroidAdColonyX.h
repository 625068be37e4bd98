#pragma once
// AdColony through the Java host's com/veltrix/libs/ads/AdColonyManager.
#include "Support/ads/AdColonyX.h"

class AndroidAdColonyX : public Advertise::AdColonyX {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/ads/AdColonyManager";

    void start(const std::string& appId, const std::vector<std::string>& zoneIds, bool flag) override;
    bool isVirtualCurrencyRewardAvailableForZone(const std::string& zone) override;
    /// The Java side answers for all zones, as a yes/no.
    int getVirtualCurrencyRewardsAvailableTodayForZone(const std::string& zone) override;
    std::string getVirtualCurrencyNameForZone(const std::string& zone) override;
    int getVirtualCurrencyRewardAmountForZone(const std::string& zone) override;
    void playRewardedVideoForZone(const std::string& zone, RewardedCallback finished) override;
    void setUserMetadata(const std::string& key, const std::string& value) override;
    void setDefaultInterstitialZoneID(const std::string& zone) override;

    /// The export side: runs the pending callback once and empties its slot.
    void completeRewardedVideo(bool success);

private:
    RewardedCallback rewardedCompletion;
};
