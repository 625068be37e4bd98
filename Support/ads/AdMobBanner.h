#pragma once
// An AdMob banner (not wired by the game).
#include <memory>
#include <string>

#include "Support/ads/Banner.h"

namespace Advertise {

class AdMobBanner : public Banner {
public:
    /// A new banner for the ad unit, backed by its own Java object.
    static std::shared_ptr<AdMobBanner> create(const std::string& adUnitId);
};

}  // namespace Advertise
