/*
 * Turns the list that makeRewards() hands over into analytics events; an empty list sends none.
 */
#include "Support/promo/CrossPromoRewarder.h"

#include "Support/analytics/Analytics.h"

void CrossPromoRewarder::makeRewardsForInstallingCrossPromoApps(const CrossPromoKit::AppList& apps) {
    for (const auto& app : apps)
        Analytics::getInstance()->sendEvent("Cross Promo", "Installed", app->getEntryIdentifier());
}
