/*
 * Passes the game's advertising calls to whichever providers are installed, and tolerates calls
 * made before start-up has installed them.
 */
#include "Support/ads/AdsManager.h"

#include "engine/base/Log.h"

std::shared_ptr<AdsManager> AdsManager::getInstance() {
    // Never destroyed: the banner provider's destructor calls into Java, which must not happen
    // while the process exits.
    static auto* instance = new std::shared_ptr<AdsManager>(std::make_shared<AdsManager>());
    return *instance;
}

// Drops the reference to the previous provider; if it was the last one to an AppodealBanner, its
// destructor removes the banner on screen.
void AdsManager::setBannerProvider(std::shared_ptr<Advertise::Banner> provider) { banner = std::move(provider); }

void AdsManager::setInterstitialScheduler(std::shared_ptr<Advertise::InterstitialScheduler> interstitialScheduler) {
    scheduler = std::move(interstitialScheduler);
}

void AdsManager::presentBanner(float x, float y, float z) {
    if (banner) banner->present(x, y, z);
}

void AdsManager::removeBanner() {
    if (banner) banner->remove();
}

bool AdsManager::fireEvent() {
    // An opportunity reported before a scheduler is set is not counted later.
    if (!scheduler) {
        engine::log("WARNING: No interstitial scheduler available!");
        return false;
    }
    return scheduler->fireEvent();
}
