#pragma once
// An AdMob interstitial (not wired by the game).
#include <memory>
#include <string>

#include "Support/ads/Interstitial.h"

namespace Advertise {

class AdMobInterstitial : public Interstitial {
public:
    /// A new interstitial for the ad unit, backed by its own Java object.
    static std::shared_ptr<AdMobInterstitial> create(const std::string& adUnitId);
};

}  // namespace Advertise
