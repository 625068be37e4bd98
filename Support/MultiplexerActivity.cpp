// The native half of the activity's creation step: wires every service once, on the activity's
// thread, before the engine's launch. The Java activity (com/veltrix/libs/MultiplexerActivity)
// calls it through its native onCreate().
#include <jni.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "AdsManager.h"
#include "Analytics.h"
#include "AppodealAds.h"
#include "AppodealBanner.h"
#include "AppodealInterstitial.h"
#include "Facebook.h"
#include "FlurryAnalytics.h"
#include "GameCenter.h"
#include "GoogleAnalytics.h"
#include "InterstitialScheduler.h"
#include "NotificationHandler.h"
#include "NotificationsManager.h"
#include "Vkontakte.h"

namespace {

// Service identifiers from the application settings. No settings object is attached yet, so
// every service starts with the empty identifier, exactly as with an empty settings file.
std::string settingString(std::initializer_list<const char*>) { return {}; }
// "appodeal" / "video_chance" with its default: the SDK chooses the kind of interstitial.
float appodealVideoChance() { return -1.0f; }

void wireServices() {
    GoogleAnalytics::getInstance()->startWithTrackerId(settingString({"analytics", "google_analytics_id"}));
    FlurryAnalytics::getInstance()->startSession(settingString({"analytics", "flurry_key"}));
    Analytics::getInstance()->addProvider(std::make_shared<GoogleAnalytics::Provider>(GoogleAnalytics::getInstance()));
    Analytics::getInstance()->addProvider(std::make_shared<FlurryAnalytics::Provider>());

    GameKit::GameCenter::getInstance()->start();

    NotificationsManager::instance = NotificationsManager::create(std::make_shared<NotificationHandler>(), false);
    NotificationsManager::instance->cancelLocalNotifications();  // a reminder from an earlier run

    Social::Facebook::getInstance()->start();
    Social::Vkontakte::getInstance()->startWithAppId(settingString({"social", "vk_app_id"}));

    Advertise::AppodealAds::getInstance()->startWithAppKey(settingString({"appodeal", "app_id"}));

    std::shared_ptr<AdsManager> ads = AdsManager::getInstance();
    ads->setBannerProvider(std::make_shared<Advertise::AppodealBanner>());
    auto scheduler = std::make_shared<Advertise::InterstitialScheduler>();
    scheduler->interstitial = std::make_shared<Advertise::AppodealInterstitial>(appodealVideoChance());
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
