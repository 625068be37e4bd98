// Against host classes that lack methods (test doubles ahead of the host jar): every operation
// answers its default, and no Java exception is left pending.
#include <gtest/gtest.h>

#include <string>

#include "Support/gamekit/GameCenter.h"
#include "Support/jni/AppUtils.h"
#include "Support/social/Facebook.h"
#include "engine/platform/Jni.h"
#include "tests/TestSupport.h"
#include "tests/jvm/JvmEnvironment.h"

namespace {

TEST(MissingMethods, AppUtilsAnswersItsDefaults) {
    testing_support::LogCapture log;
    EXPECT_EQ(AppUtils::getBundleIdentifier(), "");
    EXPECT_FALSE(AppUtils::isInstalledAppWithScheme("com.veltrix.ringshot"));
    EXPECT_EQ(AppUtils::getPreferredLanguage(), "");
    EXPECT_FALSE(AppUtils::isTablet());
    EXPECT_EQ(AppUtils::getScreenSizeInDpi(), engine::Size(360, 0)) << "a missing element counts as 0";
    EXPECT_TRUE(log.contains("Jni: static method com/veltrix/libs/support/AppUtils.getPackageName()Ljava/lang/String; not found"));
    // A failed method lookup raises NoSuchMethodError in Java. Checking once at the end covers all
    // the calls above, since a pending exception would stay until something cleared it.
    EXPECT_FALSE(engine::Jni::getEnv()->ExceptionCheck());
}

TEST(MissingMethods, FacebookKeepsWhatItCanAndAnswersFalseForTheRest) {
    testing_support::LogCapture log;
    auto* facebook = Social::Facebook::getInstance();
    std::shared_ptr<Social::UserInfo> user = facebook->getUserInfo();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->field1, "first");
    EXPECT_EQ(user->field2, "second");
    // The joined text is empty only if all three fields are, so one comparison checks them
    // together.
    EXPECT_EQ(user->field3 + user->field4 + user->field5, "") << "missing elements leave their fields empty";
    EXPECT_FALSE(facebook->isLoggedIn());
    EXPECT_FALSE(facebook->canInviteFriends());
    int answers = 0;
    facebook->shareLink("u", "t", "", "d", [&](bool) { ++answers; });
    // Gives a queued answer its chance to arrive before the count is read; without the drain, zero
    // would prove nothing.
    jvm_test::drainHost();
    EXPECT_EQ(answers, 0) << "a request Java never received is never answered";
    EXPECT_TRUE(log.contains("Jni: method com/veltrix/libs/social/FacebookManager.shareLink"));
    EXPECT_FALSE(engine::Jni::getEnv()->ExceptionCheck());
}

TEST(MissingMethods, ALeaderboardWithoutSignInStaysHidden) {
    // Moves away from the startup log, whose lines would otherwise make events() non-empty.
    jvm_test::freshEventFolder();
    auto* gameCenter = GameKit::GameCenter::getInstance();
    EXPECT_FALSE(gameCenter->isLocalPlayerAuthenticated());
    gameCenter->showLeaderBoard("main");
    // A sign-in result would be delivered here, and the waiting board with it, so the log is read
    // only after the drain.
    jvm_test::drainHost();
    EXPECT_TRUE(jvm_test::events().empty()) << "the board waits for a sign-in that cannot start";
}

}  // namespace
