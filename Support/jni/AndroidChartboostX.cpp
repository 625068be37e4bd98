/*
 * Connects Chartboost's Java side with the game in both directions. Requests go out with a
 * location string, and events come back through the listener exports. Load results go to the
 * delegate, while closes run the callback stored by the matching present method; a completed
 * rewarded video does both. The adapter and its delegate are looked up anew for each event, so one
 * that finds neither is dropped.
 */
#include "Support/jni/AndroidChartboostX.h"

#include <jni.h>

#include "Support/jni/JniSupport.h"

bool AndroidChartboostX::hasInterstitial(const std::string& location) const {
    return JniSupport::callBooleanMethod(JAVA_CLASS, "hasInterstitial", "(Ljava/lang/String;)Z", location);
}

void AndroidChartboostX::loadInterstitial(const std::string& location) {
    JniSupport::callVoidMethod(JAVA_CLASS, "cacheInterstitial", "(Ljava/lang/String;)V", location);
}

void AndroidChartboostX::presentInterstitial(const std::string& location, InterstitialCallback closed) {
    // One slot serves all locations: presenting at a second location before the first ad closes
    // replaces the first callback.
    interstitialCompletion = std::move(closed);
    JniSupport::callVoidMethod(JAVA_CLASS, "presentInterstitial", "(Ljava/lang/String;)V", location);
}

bool AndroidChartboostX::hasRewardedVideo(const std::string& location) const {
    return JniSupport::callBooleanMethod(JAVA_CLASS, "hasRewardedVideo", "(Ljava/lang/String;)Z", location);
}

void AndroidChartboostX::loadRewardedVideo(const std::string& location) {
    JniSupport::callVoidMethod(JAVA_CLASS, "cacheRewardedVideo", "(Ljava/lang/String;)V", location);
}

void AndroidChartboostX::presentRewardedVideo(const std::string& location, RewardedCallback finished) {
    // Set before Java is called, because both the completion and the close of the video look for
    // the callback here.
    rewardedCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "presentRewardedVideo", "(Ljava/lang/String;)V", location);
}

void AndroidChartboostX::startSession(const std::string& appId, const std::string& appSignature) {
    // Starting goes through a static Java method, unlike the other requests in this adapter.
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "start", "(Ljava/lang/String;Ljava/lang/String;)V", appId,
                                     appSignature);
}

void AndroidChartboostX::completeInterstitial() {
    if (auto callback = std::exchange(interstitialCompletion, nullptr)) callback();
}

void AndroidChartboostX::completeRewardedVideo(bool rewarded) {
    // Whichever event arrives first takes the callback. After a completion has run it with true,
    // the close that follows calls this with false, finds the slot empty and does nothing.
    if (auto callback = std::exchange(rewardedCompletion, nullptr)) callback(rewarded);
}

namespace {

AndroidChartboostX* adapter() { return dynamic_cast<AndroidChartboostX*>(Advertise::ChartboostX::getInstance()); }

// Null both when there is no Android adapter and when the adapter has no delegate, so the exports
// need a single test.
Advertise::ChartboostX::Delegate* delegate() {
    AndroidChartboostX* chartboost = adapter();
    return chartboost ? chartboost->getDelegate() : nullptr;
}

std::string text(JNIEnv* env, jstring string) { return engine::Jni::jstringToString(env, string); }

}  // namespace

// JNI finds these functions by name, and _00024 is its escape for the $ of a nested class.
// CHARTBOOST_EXPORT(didCacheInterstitial) therefore binds to
// ChartboostX$Listener.didCacheInterstitial; renaming either side breaks the link.
#define CHARTBOOST_EXPORT(name) \
    JNIEXPORT void JNICALL Java_com_veltrix_libs_ads_ChartboostX_00024Listener_##name

extern "C" {

CHARTBOOST_EXPORT(didCacheInterstitial)(JNIEnv* env, jobject, jstring location) {
    if (auto* listener = delegate()) listener->didCacheInterstitial(text(env, location));
}

CHARTBOOST_EXPORT(didFailToLoadInterstitial)(JNIEnv* env, jobject, jstring location, jint error) {
    // A failed load is reported to the delegate only; a pending present callback is left in place.
    if (auto* listener = delegate()) listener->didFailToLoadInterstitial(text(env, location), error);
}

CHARTBOOST_EXPORT(didCacheMoreApps)(JNIEnv* env, jobject, jstring location) {
    if (auto* listener = delegate()) listener->didCacheMoreApps(text(env, location));
}

CHARTBOOST_EXPORT(didFailToLoadMoreApps)(JNIEnv* env, jobject, jstring location, jint error) {
    if (auto* listener = delegate()) listener->didFailToLoadMoreApps(text(env, location), error);
}

CHARTBOOST_EXPORT(didCacheRewardedVideo)(JNIEnv* env, jobject, jstring location) {
    if (auto* listener = delegate()) listener->didCacheRewardedVideo(text(env, location));
}

CHARTBOOST_EXPORT(didFailToLoadRewardedVideo)(JNIEnv* env, jobject, jstring location, jint error) {
    if (auto* listener = delegate()) listener->didFailToLoadRewardedVideo(text(env, location), error);
}

CHARTBOOST_EXPORT(didCompleteRewardedVideo)(JNIEnv* env, jobject, jstring location) {
    if (auto* listener = delegate()) listener->didCompleteRewardedVideo(text(env, location));
    // The delegate hears of the completion before the callback runs with true. The adapter is
    // looked up again, so the callback runs even when no delegate is set.
    if (auto* chartboost = adapter()) chartboost->completeRewardedVideo(true);
}

CHARTBOOST_EXPORT(didCloseInterstitial)(JNIEnv*, jobject, jstring) {
    if (auto* chartboost = adapter()) chartboost->completeInterstitial();
}

// A close that finds the callback still pending came without a completion: the video was skipped,
// so the player earned nothing.
CHARTBOOST_EXPORT(didCloseRewardedVideo)(JNIEnv*, jobject, jstring) {
    if (auto* chartboost = adapter()) chartboost->completeRewardedVideo(false);
}

}  // extern "C"
