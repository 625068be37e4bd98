/*
 * Passes ad requests to a Java class through JniSupport and brings the end of a rewarded video
 * back through an exported JNI function. A single stored callback links the two directions:
 * playRewardedVideoForZone sets it and completeRewardedVideo uses it up.
 */
#include "Support/jni/AndroidAdColonyX.h"

#include <jni.h>

#include "Support/jni/JniSupport.h"

void AndroidAdColonyX::start(const std::string& appId, const std::vector<std::string>& zoneIds, bool) {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> zones(env, JniSupport::StdStringVectorToJavaStringArrayList(zoneIds));
    // Without the Java list, init is not called at all.
    if (!zones) return;
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "init", "(Ljava/lang/String;Ljava/util/List;)V", appId, zones.get());
}

bool AndroidAdColonyX::isVirtualCurrencyRewardAvailableForZone(const std::string& zone) {
    return JniSupport::callBooleanMethod(JAVA_CLASS, "isVirtualCurrencyRewardAvailableForZone",
                                         "(Ljava/lang/String;)Z", zone);
}

int AndroidAdColonyX::getVirtualCurrencyRewardsAvailableTodayForZone(const std::string&) {
    // The Java method takes no zone and answers yes or no, so the result is 1 or 0 rather than a
    // count.
    return JniSupport::callBooleanMethod(JAVA_CLASS, "getVirtualCurrencyRewardsAvailableTodayForZone", "()Z") ? 1 : 0;
}

std::string AndroidAdColonyX::getVirtualCurrencyNameForZone(const std::string&) { return {}; }

int AndroidAdColonyX::getVirtualCurrencyRewardAmountForZone(const std::string&) { return 0; }

void AndroidAdColonyX::playRewardedVideoForZone(const std::string& zone, RewardedCallback finished) {
    // Stored before the Java call so that an early report finds it. A second request replaces a
    // callback still waiting, which then never runs.
    rewardedCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "playRewardedVideoForZone", "(Ljava/lang/String;)V", zone);
}

void AndroidAdColonyX::setUserMetadata(const std::string&, const std::string&) {}

void AndroidAdColonyX::setDefaultInterstitialZoneID(const std::string& zone) {
    JniSupport::callVoidMethod(JAVA_CLASS, "setDefaultInterstitialZoneID", "(Ljava/lang/String;)V", zone);
}

void AndroidAdColonyX::completeRewardedVideo(bool success) {
    // The member is emptied before the callback runs, so the callback can request another video
    // without losing its new callback, and a repeated report does nothing.
    if (auto callback = std::exchange(rewardedCompletion, nullptr)) callback(success);
}

// The name must match the Java package, class and method; _00024 stands for the $ before the
// nested Listener.
extern "C" JNIEXPORT void JNICALL
Java_com_veltrix_libs_ads_AdColonyManager_00024Listener_onCompletionCallback(JNIEnv*, jobject, jboolean success) {
    if (auto adColony = std::dynamic_pointer_cast<AndroidAdColonyX>(Advertise::AdColonyX::getInstance()))
        adColony->completeRewardedVideo(success != JNI_FALSE);
}
