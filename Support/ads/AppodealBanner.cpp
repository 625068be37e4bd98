/*
 * Keeps no state of its own, so all instances act on the same banner of the shared adapter.
 */
#include "Support/ads/AppodealBanner.h"

#include "Support/ads/AppodealAds.h"

namespace Advertise {

// Destroying any instance therefore takes that banner down.
AppodealBanner::~AppodealBanner() { AppodealBanner::remove(); }

void AppodealBanner::remove() { AppodealAds::getInstance()->removeBanner(); }

void AppodealBanner::present(float x, float y, float z) { AppodealAds::getInstance()->presentBanner(x, y, z); }

}  // namespace Advertise
