/*
 * Maps the GameKit interface onto the Java games manager. Sign-in is the one request with a stored
 * callback, which the listener export runs when the answer arrives. Scores and percentages are
 * narrowed to the 32-bit integers that the Java methods take.
 */
#include "Support/jni/AndroidGameCenter.h"

#include <jni.h>

#include <cmath>

#include "Support/jni/JniSupport.h"

namespace GameKit {

void AndroidGameCenter::start() { JniSupport::callStaticVoidMethod(JAVA_CLASS, "init", "()V"); }

// Has no effect here: the setting is neither stored nor passed to Java.
void AndroidGameCenter::setShowCompletionBanner(bool) {}

void AndroidGameCenter::authenticateLocalPlayer(AuthCallback finished) {
    authCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "beginUserInitiatedSignIn", "()V");
}

bool AndroidGameCenter::isLocalPlayerAuthenticated() const {
    return JniSupport::callBooleanMethod(JAVA_CLASS, "isAlreadySign", "()Z");
}

void AndroidGameCenter::showAchievements() { JniSupport::callVoidMethod(JAVA_CLASS, "showAchievementsBoard", "()V"); }

void AndroidGameCenter::impl_submitScore(int64_t score, const std::string& leaderboardId) {
    JniSupport::callVoidMethod(JAVA_CLASS, "submitScore", "(ILjava/lang/String;)V", narrowScore(score), leaderboardId);
}

void AndroidGameCenter::impl_reportAchievement(const std::string& achievementId, float percent) {
    JniSupport::callVoidMethod(JAVA_CLASS, "reportAchievement", "(Ljava/lang/String;I)V", achievementId,
                               truncatePercent(percent));
}

int32_t AndroidGameCenter::truncatePercent(float percent) {
    // Converting a float outside the int range is undefined behaviour, so such values are clamped
    // (2147483520 is the largest float below 2^31).
    if (std::isnan(percent)) return 0;
    // The NaN test has to come first, because fmin returns its other operand for NaN and would
    // yield the upper limit. For ordinary values 99.9 becomes 99 and -0.5 becomes 0, while 3e9
    // becomes 2147483520.
    return static_cast<int32_t>(std::fmax(-2147483520.0f, std::fmin(percent, 2147483520.0f)));
}

void AndroidGameCenter::impl_showLeaderBoard(const std::string& leaderboardId) {
    JniSupport::callVoidMethod(JAVA_CLASS, "showLeaderBoard", "(Ljava/lang/String;)V", leaderboardId);
}

void AndroidGameCenter::completeAuthentication(bool signedIn) {
    // Emptying the slot first lets the callback start another sign-in without losing its new
    // callback.
    if (auto callback = std::exchange(authCompletion, nullptr)) callback(signedIn);
}

}  // namespace GameKit

extern "C" JNIEXPORT void JNICALL
Java_com_veltrix_libs_gamecenter_GameCenterManager_00024Listener_onSignInSucceeded(JNIEnv*, jobject, jboolean success) {
    if (auto* gameCenter = dynamic_cast<GameKit::AndroidGameCenter*>(GameKit::GameCenter::getInstance()))
        gameCenter->completeAuthentication(success != JNI_FALSE);
}
