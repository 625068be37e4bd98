#include "AppodealBanner.h"

#include "AppodealAds.h"

namespace Advertise {

AppodealBanner::~AppodealBanner() { AppodealBanner::remove(); }

void AppodealBanner::remove() { AppodealAds::getInstance()->removeBanner(); }

void AppodealBanner::present(float x, float y, float z) { AppodealAds::getInstance()->presentBanner(x, y, z); }

}  // namespace Advertise
