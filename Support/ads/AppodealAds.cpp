#include "Support/ads/AppodealAds.h"

#include "Support/jni/AndroidAppodeal.h"

namespace Advertise {

std::shared_ptr<AppodealAds> AppodealAds::getInstance() {
    // Never destroyed: pending callbacks may hold game objects that must not be torn down at exit.
    static auto* instance = new std::shared_ptr<AppodealAds>(std::make_shared<AndroidAppodeal>());
    return *instance;
}

}  // namespace Advertise
