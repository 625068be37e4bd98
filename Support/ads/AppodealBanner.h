#pragma once
// The banner provider AdsManager uses: forwards to the Appodeal adapter.
#include "Support/ads/Banner.h"

namespace Advertise {

class AppodealBanner : public Banner {
public:
    ~AppodealBanner() override;
    void remove() override;
    void present(float x, float y, float z) override;
};

}  // namespace Advertise
