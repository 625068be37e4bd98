/*
 * Implements the interface with stubs that ignore their arguments.
 */
#include "Support/jni/AndroidUnityAdsX.h"

void AndroidUnityAdsX::start(const std::string&) {}

bool AndroidUnityAdsX::canShowRewardedVideo() { return true; }

void AndroidUnityAdsX::showRewardedVideo(RewardedCallback) {}
