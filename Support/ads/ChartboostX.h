#pragma once
// The Chartboost ad network (not wired by the game): interstitials and rewarded videos by
// location, with an optional delegate for the SDK's cache and completion events.
#include <functional>
#include <string>

namespace Advertise {

class ChartboostX {
public:
    using InterstitialCallback = std::function<void()>;
    using RewardedCallback = std::function<void(bool rewarded)>;

    /// Receives the SDK's events; every operation has an empty default.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void didCacheInterstitial(const std::string& location) {}
        virtual void didFailToLoadInterstitial(const std::string& location, int error) {}
        virtual void didCacheMoreApps(const std::string& location) {}
        virtual void didFailToLoadMoreApps(const std::string& location, int error) {}
        virtual void didCacheRewardedVideo(const std::string& location) {}
        virtual void didFailToLoadRewardedVideo(const std::string& location, int error) {}
        virtual void didCompleteRewardedVideo(const std::string& location) {}
    };

    // The SDK's predefined location names.
    static const std::string LocationDefault;
    static const std::string LocationStartup;
    static const std::string LocationMainMenu;
    static const std::string LocationHomeScreen;
    static const std::string LocationGameScreen;
    static const std::string LocationAchievements;
    static const std::string LocationQuests;
    static const std::string LocationPause;
    static const std::string LocationLevelStart;
    static const std::string LocationLevelComplete;
    static const std::string LocationTurnComplete;
    static const std::string LocationIAPStore;
    static const std::string LocationItemStore;
    static const std::string LocationGameOver;
    static const std::string LocationLeaderBoard;
    static const std::string LocationSettings;
    static const std::string LocationQuit;

    /// The process-wide adapter (never destroyed).
    static ChartboostX* getInstance();

    /// Non-owning: the delegate must outlive its registration (set null before destroying it).
    virtual void setDelegate(Delegate* newDelegate) { delegate = newDelegate; }
    virtual bool hasInterstitial(const std::string& location) const = 0;
    virtual void loadInterstitial(const std::string& location) = 0;
    virtual void presentInterstitial(const std::string& location, InterstitialCallback closed) = 0;
    virtual bool hasRewardedVideo(const std::string& location) const = 0;
    virtual void loadRewardedVideo(const std::string& location) = 0;
    virtual void presentRewardedVideo(const std::string& location, RewardedCallback finished) = 0;
    virtual void startSession(const std::string& appId, const std::string& appSignature) = 0;
    virtual ~ChartboostX() = default;

    Delegate* getDelegate() const { return delegate; }

protected:
    Delegate* delegate = nullptr;
};

}  // namespace Advertise
