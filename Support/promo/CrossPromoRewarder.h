#pragma once
// The game's answer to games installed through the cross-promotion: one analytics event each.
#include "Support/promo/CrossPromoKit.h"

class CrossPromoRewarder : public CrossPromoKit::Rewarder {
public:
    /// Sends ("Cross Promo", "Installed", entry id) for each app, in order; grants nothing else.
    void makeRewardsForInstallingCrossPromoApps(const CrossPromoKit::AppList& apps) override;
};
