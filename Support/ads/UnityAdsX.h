#pragma once
// The Unity Ads network (not wired by the game; an empty shell on this platform).
#include <functional>
#include <memory>
#include <string>

namespace Advertise {

class UnityAdsX {
public:
    using RewardedCallback = std::function<void(bool rewarded)>;

    static std::shared_ptr<UnityAdsX> getInstance();

    virtual ~UnityAdsX() = default;
    virtual void start(const std::string& gameId) = 0;
    virtual bool canShowRewardedVideo() = 0;
    virtual void showRewardedVideo(RewardedCallback finished) = 0;
};

}  // namespace Advertise
