// The native half of the activity's creation step: wires every service once, on the activity's
// thread, before the engine's launch. The Java activity (com/veltrix/libs/MultiplexerActivity)
// calls it through its native onCreate().
#include <jni.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Classes/GameApplication.h"
#include "Classes/NotificationHandler.h"
#include "Support/ads/AdsManager.h"
#include "Support/ads/AppodealAds.h"
#include "Support/ads/AppodealBanner.h"
#include "Support/ads/AppodealInterstitial.h"
#include "Support/ads/InterstitialScheduler.h"
#include "Support/analytics/Analytics.h"
#include "Support/analytics/FlurryAnalytics.h"
#include "Support/analytics/GoogleAnalytics.h"
#include "Support/gamekit/GameCenter.h"
#include "Support/net/AppSettings.h"
#include "Support/notifications/NotificationsManager.h"
#include "Support/promo/CrossPromoKit.h"
#include "Support/promo/CrossPromoRewarder.h"
#include "Support/social/Facebook.h"
#include "Support/social/Vkontakte.h"

namespace {

void wireServices() {
    GameApplication::configureServices();

    // The first call builds the settings: shipped file, cached remote copy, then the refresh.
    std::shared_ptr<AppSettings> settings = AppSettings::getInstance();
    // Missing identifiers are passed on as empty strings.
    auto settingString = [&](std::initializer_list<const char*> keys) {
        return settings->getStringValueForKeyPath(std::vector<std::string>(keys.begin(), keys.end()));
    };

    GoogleAnalytics::getInstance()->startWithTrackerId(settingString({"analytics", "google_analytics_id"}));
    FlurryAnalytics::getInstance()->startSession(settingString({"analytics", "flurry_key"}));
    Analytics::getInstance()->addProvider(std::make_shared<GoogleAnalytics::Provider>(GoogleAnalytics::getInstance()));
    Analytics::getInstance()->addProvider(std::make_shared<FlurryAnalytics::Provider>());

    GameKit::GameCenter::getInstance()->start();

    CrossPromoKit::getInstance()->startWithBaseUrl(settingString({"cross_promo", "source_url"}),
                                                   std::make_shared<CrossPromoRewarder>());

    NotificationsManager::instance = NotificationsManager::create(std::make_shared<NotificationHandler>(), false);
    NotificationsManager::instance->cancelLocalNotifications();  // a reminder from an earlier run

    Social::Facebook::getInstance()->start();
    Social::Vkontakte::getInstance()->startWithAppId(settingString({"social", "vk_app_id"}));

    Advertise::AppodealAds::getInstance()->startWithAppKey(settingString({"appodeal", "app_id"}));

    std::shared_ptr<AdsManager> ads = AdsManager::getInstance();
    ads->setBannerProvider(std::make_shared<Advertise::AppodealBanner>());
    auto scheduler = std::make_shared<Advertise::InterstitialScheduler>();
    scheduler->interstitial = std::make_shared<Advertise::AppodealInterstitial>(settings->getAppodealVideoChance());
    scheduler->settings = settings;
    ads->setInterstitialScheduler(scheduler);
}

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_veltrix_libs_MultiplexerActivity_onCreate(JNIEnv*, jobject) {
    // The activity is created once per process; a second creation (an activity restarted by the
    // system) must not add the analytics providers twice.
    static bool wired = false;
    if (wired) return;
    wired = true;
    wireServices();
}
