#pragma once
// The game's one entry point for the banner and interstitials. Start-up installs the providers;
// screens call presentBanner once at launch and fireEvent after each level.
#include <memory>

#include "Support/ads/Banner.h"
#include "Support/ads/InterstitialScheduler.h"

class AdsManager {
public:
    /// The process-wide manager, created with no providers on first use.
    static std::shared_ptr<AdsManager> getInstance();

    void setBannerProvider(std::shared_ptr<Advertise::Banner> provider);
    void setInterstitialScheduler(std::shared_ptr<Advertise::InterstitialScheduler> interstitialScheduler);
    std::shared_ptr<Advertise::Banner> getBannerProvider() const { return banner; }
    std::shared_ptr<Advertise::InterstitialScheduler> getInterstitialScheduler() const { return scheduler; }

    /// Does nothing until a banner provider is set.
    void presentBanner(float x, float y, float z);
    void removeBanner();
    /// Answers whether an interstitial is on screen now; false (with a warning) without a scheduler.
    bool fireEvent();

private:
    std::shared_ptr<Advertise::Banner> banner;
    std::shared_ptr<Advertise::InterstitialScheduler> scheduler;
};
