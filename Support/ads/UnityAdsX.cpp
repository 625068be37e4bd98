/*
 * Creates the Unity Ads object on first use, as an AndroidUnityAdsX that is never destroyed.
 */
#include "Support/ads/UnityAdsX.h"

#include "Support/jni/AndroidUnityAdsX.h"

namespace Advertise {

std::shared_ptr<UnityAdsX> UnityAdsX::getInstance() {
    static auto* instance = new std::shared_ptr<UnityAdsX>(std::make_shared<AndroidUnityAdsX>());
    return *instance;
}

}  // namespace Advertise
