/*
 * Forwards Appodeal requests to the Java manager and returns its completions to the caller. Each
 * present method for a full-screen ad stores its callback and then calls Java; the listener
 * exports later fetch the adapter from the AppodealAds singleton and run the stored callback.
 * There is one slot for interstitials and one for rewarded videos, so the two kinds can be pending
 * side by side.
 */
#include "Support/jni/AndroidAppodeal.h"

#include <jni.h>

#include "Support/jni/JniSupport.h"

void AndroidAppodeal::startWithAppKey(const std::string& appKey) {
    JniSupport::callVoidMethod(JAVA_CLASS, "initialize", "(Ljava/lang/String;)V", appKey);
}

void AndroidAppodeal::removeBanner() { JniSupport::callVoidMethod(JAVA_CLASS, "removeBanner", "()V"); }

void AndroidAppodeal::presentBanner(float x, float y, float z) {
    JniSupport::callVoidMethod(JAVA_CLASS, "presentBannerAtPosition", "(FFF)V", x, y, z);
}

void AndroidAppodeal::presentVideoInterstitial(InterstitialCallback closed) {
    // The three interstitial methods share this slot, since Java reports their closing through the
    // same export. A second request made before the first completes replaces the first callback,
    // which then does not run.
    interstitialCompletion = std::move(closed);
    JniSupport::callVoidMethod(JAVA_CLASS, "presentVideoInterstitial", "()V");
}

void AndroidAppodeal::presentInterstitial(InterstitialCallback closed) {
    interstitialCompletion = std::move(closed);
    JniSupport::callVoidMethod(JAVA_CLASS, "presentInterstitial", "()V");
}

void AndroidAppodeal::presentInterstitialStaticOrVideo(InterstitialCallback closed) {
    interstitialCompletion = std::move(closed);
    JniSupport::callVoidMethod(JAVA_CLASS, "presentInterstitialStaticOrVideo", "()V");
}

void AndroidAppodeal::presentRewardedVideo(RewardedCallback finished) {
    // Stored before the Java call, so an answer that arrives during the call already finds its
    // callback.
    rewardedCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "presentRewardedVideo", "()V");
}

// The slot is emptied before the callback runs, so a callback that makes a new request of the
// same kind keeps that request's callback.
void AndroidAppodeal::completeInterstitial() {
    if (auto callback = std::exchange(interstitialCompletion, nullptr)) callback();
}

void AndroidAppodeal::completeRewardedVideo(bool success) {
    if (auto callback = std::exchange(rewardedCompletion, nullptr)) callback(success);
}

namespace {

// Gives null when the singleton is absent or is another implementation, and the exports then
// ignore the event. The returned shared pointer also keeps the adapter alive while a callback
// runs.
std::shared_ptr<AndroidAppodeal> adapter() {
    return std::dynamic_pointer_cast<AndroidAppodeal>(Advertise::AppodealAds::getInstance());
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_veltrix_libs_ads_AppodealManager_00024Listener_onInterstitialCompletion(JNIEnv*,
                                                                                                        jobject) {
    if (auto appodeal = adapter()) appodeal->completeInterstitial();
}

JNIEXPORT void JNICALL Java_com_veltrix_libs_ads_AppodealManager_00024Listener_onVideoSuccessCompletion(JNIEnv*,
                                                                                                        jobject,
                                                                                                        jboolean success) {
    // A jboolean is an unsigned byte, so the comparison turns any nonzero value into true.
    if (auto appodeal = adapter()) appodeal->completeRewardedVideo(success != JNI_FALSE);
}

}  // extern "C"
