#pragma once
// What the interstitial scheduler reads from the application settings. The settings class
// implements it (its getters have these exact signatures); a scheduler without settings uses its
// own fallbacks.
#include <string>
#include <vector>

#include "engine/base/Variant.h"

namespace Advertise {

class AdsSettings {
public:
    virtual ~AdsSettings() = default;
    /// "ads_settings" / "interstitial_min_events_count" as an int, 5 when missing.
    virtual int getInterstitialMinEventsCount() const = 0;
    /// A copy of the value at the key path, or null.
    virtual engine::Variant getValueForKeyPath(const std::vector<std::string>& keyPath) const = 0;
};

}  // namespace Advertise
