// Every listener export, called the way the Java host calls it (through the JVM, which resolves
// the native by its exported name), and the round trips from a request to the host's answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ads/AdColonyX.h"
#include "Support/ads/AppodealAds.h"
#include "Support/ads/ChartboostX.h"
#include "Support/gamekit/GameCenter.h"
#include "Support/jni/AndroidAdMobInterstitial.h"
#include "Support/social/Facebook.h"
#include "Support/social/Vkontakte.h"
#include "engine/platform/Jni.h"
#include "tests/jvm/JvmEnvironment.h"

namespace {

using engine::Jni;
using engine::JniLocalRef;
using Report = std::function<void(std::string)>;

/// Calls a native listener method on a new Listener object, with at most one argument.
template <typename... Args>
void callListener(const char* listenerClass, const char* method, const char* signature, Args... args) {
    // CallVoidMethod takes C varargs and checks no types, so the arguments must already match the
    // signature. That is why callers cast to jboolean or jlong and pass raw references.
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jobject> listener(env, jvm_test::newObject(listenerClass));
    // A failing ASSERT leaves just this helper; the calling test goes on and is marked as failed.
    ASSERT_TRUE(listener) << listenerClass;
    JniLocalRef<jclass> type(env, env->GetObjectClass(listener.get()));
    jmethodID id = env->GetMethodID(type.get(), method, signature);
    ASSERT_NE(id, nullptr) << method << signature;
    env->CallVoidMethod(listener.get(), id, args...);
    // The JVM throws UnsatisfiedLinkError when it cannot resolve a native method, so a pending
    // exception after the call reveals a missing export. It is cleared here, because most JNI
    // calls are not allowed while one is pending.
    ASSERT_FALSE(Jni::clearPendingException(env, method)) << "the native side of " << method << " is missing";
}

// The Java string is held by a local reference in this frame, so it stays valid until the listener
// call has returned.
void callWithString(const char* listenerClass, const char* method, const char* signature, const std::string& text) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jstring> javaText(env, Jni::newString(env, text));
    callListener(listenerClass, method, signature, javaText.get());
}

// The signature is fixed because the array variant is used just for the login callbacks, which
// take one String[] of granted permissions.
void callWithStrings(const char* listenerClass, const char* method, const std::vector<std::string>& texts) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jobjectArray> array(env, jvm_test::newStringArray(texts));
    callListener(listenerClass, method, "([Ljava/lang/String;)V", array.get());
}

// Turns a yes or no answer into text, so that callbacks of different shapes can share one table of
// expected strings.
std::string flag(bool value) { return value ? "true" : "false"; }

// Flattens a login result for comparison. Success with email and public_profile gives "ok email
// public_profile"; a failure with the message "denied" and no permissions gives "failed: denied".
std::string describe(const Social::LoginResult& result) {
    std::string text = result.success ? "ok" : "failed: " + result.errorMessage;
    for (const std::string& permission : result.permissions) text += " " + permission;
    return text;
}

// JNI spells class names with slashes and joins a nested class to its outer one with a dollar
// sign.
constexpr const char* kAppodealListener = "com/veltrix/libs/ads/AppodealManager$Listener";
constexpr const char* kChartboostListener = "com/veltrix/libs/ads/ChartboostX$Listener";
constexpr const char* kFacebookListener = "com/veltrix/libs/social/FacebookManager$Listener";
constexpr const char* kVkListener = "com/veltrix/libs/social/VkManager$Listener";

// One export under test. The request step stores a native callback that feeds the Report, the
// complete step plays the Java side by calling the listener, and expected is the text the Report
// should then receive.
struct ExportCase {
    const char* name;
    std::function<void(Report)> request;
    std::function<void()> complete;
    std::string expected;
};

// Both hooks drain the host, so answers queued by one test are not delivered in the middle of
// another.
class Exports : public testing::Test {
protected:
    void SetUp() override {
        jvm_test::freshEventFolder();
        // The host's own sign-in answer is set to differ from the success that the sign-in case
        // sends by hand, so the two cannot be confused.
        jvm_test::setProperty("ringshot.gamecenter.signin", "failure");
        jvm_test::drainHost();  // answers left over from earlier tests
    }
    void TearDown() override {
        jvm_test::drainHost();
        jvm_test::setProperty("ringshot.gamecenter.signin", "");
    }
};

// Builds one case per export. The lambdas copy the Report, since the stored callback runs after
// the request has returned, and copy the AdMob pointer, so the adapter lives as long as the table
// does.
std::vector<ExportCase> exportCases(std::shared_ptr<AndroidAdMobInterstitial> admob) {
    auto* facebook = Social::Facebook::getInstance();
    auto* vkontakte = Social::Vkontakte::getInstance();
    // Two cases make the same rewarded video request and differ just in the answer:
    // didCompleteRewardedVideo must yield true and didCloseRewardedVideo false. Both pass back the
    // location "Default" that the request used.
    auto* chartboost = Advertise::ChartboostX::getInstance();
    // Several cases send the less obvious value on purpose. onVideoSuccessCompletion is called
    // with false and must report false, which proves that the argument decides the outcome and not
    // the call itself.
    return {
        {"AppodealManager onInterstitialCompletion",
         [](Report r) { Advertise::AppodealAds::getInstance()->presentInterstitial([r] { r("closed"); }); },
         [] { callListener(kAppodealListener, "onInterstitialCompletion", "()V"); }, "closed"},
        {"AppodealManager onVideoSuccessCompletion",
         [](Report r) { Advertise::AppodealAds::getInstance()->presentRewardedVideo([r](bool ok) { r(flag(ok)); }); },
         [] { callListener(kAppodealListener, "onVideoSuccessCompletion", "(Z)V", static_cast<jboolean>(JNI_FALSE)); },
         "false"},
        {"AdMobInterstitial onInterstitialCompletion",
         [admob](Report r) { admob->present([r] { r("closed"); }); },
         [admob] {
             // The callback carries the adapter's native handle, because AdMob adapters are
             // separate objects and the native side has to find the one that asked. The other
             // listeners belong to singletons and pass no handle.
             callListener("com/veltrix/libs/ads/AdMobInterstitial$Listener", "onInterstitialCompletion", "(J)V",
                          static_cast<jlong>(admob->getNativeHandle()));
         },
         "closed"},
        {"ChartboostX didCloseInterstitial",
         [chartboost](Report r) { chartboost->presentInterstitial("Default", [r] { r("closed"); }); },
         [] { callWithString(kChartboostListener, "didCloseInterstitial", "(Ljava/lang/String;)V", "Default"); },
         "closed"},
        {"ChartboostX didCompleteRewardedVideo",
         [chartboost](Report r) { chartboost->presentRewardedVideo("Default", [r](bool ok) { r(flag(ok)); }); },
         [] { callWithString(kChartboostListener, "didCompleteRewardedVideo", "(Ljava/lang/String;)V", "Default"); },
         "true"},
        {"ChartboostX didCloseRewardedVideo",
         [chartboost](Report r) { chartboost->presentRewardedVideo("Default", [r](bool ok) { r(flag(ok)); }); },
         [] { callWithString(kChartboostListener, "didCloseRewardedVideo", "(Ljava/lang/String;)V", "Default"); },
         "false"},
        {"AdColonyManager onCompletionCallback",
         [](Report r) {
             // The zone is given in the request but does not come back: the completion below
             // carries just a boolean, so it answers whichever request is pending.
             Advertise::AdColonyX::getInstance()->playRewardedVideoForZone("zone", [r](bool ok) { r(flag(ok)); });
         },
         [] {
             callListener("com/veltrix/libs/ads/AdColonyManager$Listener", "onCompletionCallback", "(Z)V",
                          static_cast<jboolean>(JNI_TRUE));
         },
         "true"},
        {"GameCenterManager onSignInSucceeded",
         [](Report r) { GameKit::GameCenter::getInstance()->authenticateLocalPlayer([r](bool ok) { r(flag(ok)); }); },
         [] {
             callListener("com/veltrix/libs/gamecenter/GameCenterManager$Listener", "onSignInSucceeded", "(Z)V",
                          static_cast<jboolean>(JNI_TRUE));
         },
         "true"},
        {"FacebookManager onLoginCallbackSuccess",
         [facebook](Report r) {
             // The request asks for email alone while the completion grants email and
             // public_profile. The expected text lists both, so the permissions must come from the
             // Java array and not from the request.
             facebook->loginWithReadPermissions({"email"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         [] { callWithStrings(kFacebookListener, "onLoginCallbackSuccess", {"email", "public_profile"}); },
         "ok email public_profile"},
        {"FacebookManager onLoginCallbackFailure",
         [facebook](Report r) {
             // The Java message has to arrive unchanged as the error message, which gives "failed:
             // no network".
             facebook->loginWithReadPermissions({"email"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         [] { callWithString(kFacebookListener, "onLoginCallbackFailure", "(Ljava/lang/String;)V", "no network"); },
         "failed: no network"},
        {"FacebookManager onLoginCallbackCancellation",
         [facebook](Report r) {
             // The cancellation callback has no arguments, so the word "Cancelled" in the expected
             // text is supplied by the native side.
             facebook->loginWithReadPermissions({"email"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         [] { callListener(kFacebookListener, "onLoginCallbackCancellation", "()V"); }, "failed: Cancelled"},
        {"FacebookManager onShareCompletionCallback",
         [facebook](Report r) { facebook->shareLink("u", "t", "", "d", [r](bool ok) { r(flag(ok)); }); },
         [] { callListener(kFacebookListener, "onShareCompletionCallback", "(Z)V", static_cast<jboolean>(JNI_TRUE)); },
         "true"},
        {"FacebookManager onInviteCallback",
         [facebook](Report r) { facebook->inviteFriends("link", [r](bool ok) { r(flag(ok)); }); },
         [] { callListener(kFacebookListener, "onInviteCallback", "(Z)V", static_cast<jboolean>(JNI_FALSE)); },
         "false"},
        {"VkManager onLoginCallbackSuccess",
         [vkontakte](Report r) {
             // The same login paths as for Facebook, through VkManager's own listener class, so
             // each of its exports is resolved separately.
             vkontakte->loginWithPermissions({"email"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         [] { callWithStrings(kVkListener, "onLoginCallbackSuccess", {"email"}); }, "ok email"},
        {"VkManager onLoginCallbackFailure",
         [vkontakte](Report r) {
             vkontakte->loginWithPermissions({"email"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         [] { callWithString(kVkListener, "onLoginCallbackFailure", "(Ljava/lang/String;)V", "denied"); },
         "failed: denied"},
        {"VkManager onLoginCallbackCancellation",
         [vkontakte](Report r) {
             // An empty permission list is a valid request here, and a cancelled login ends with
             // the same text as for Facebook.
             vkontakte->loginWithPermissions({}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         [] { callListener(kVkListener, "onLoginCallbackCancellation", "()V"); }, "failed: Cancelled"},
        {"VkManager onShareCompletionCallback",
         [vkontakte](Report r) { vkontakte->share("text", "title", "url", [r](bool ok) { r(flag(ok)); }); },
         [] { callListener(kVkListener, "onShareCompletionCallback", "(Z)V", static_cast<jboolean>(JNI_TRUE)); },
         "true"},
        {"VkManager onUserInfoCallback",
         [vkontakte](Report r) {
             // The separators keep an empty field visible. In the expected "d|a|b||c" the fourth
             // Java argument lands in field1, the first two in field2 and field3, the third in
             // field5, and field4 stays empty.
             vkontakte->requestUserInfo([r](std::shared_ptr<Social::UserInfo> u) {
                 r(u->field1 + "|" + u->field2 + "|" + u->field3 + "|" + u->field4 + "|" + u->field5);
             });
         },
         [] {
             JNIEnv* env = Jni::getEnv();
             // Four different letters make any swapped pair of arguments show up in the joined
             // text.
             JniLocalRef<jstring> a(env, Jni::newString(env, "a")), b(env, Jni::newString(env, "b")),
                 c(env, Jni::newString(env, "c")), d(env, Jni::newString(env, "d"));
             callListener(kVkListener, "onUserInfoCallback",
                          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", a.get(),
                          b.get(), c.get(), d.get());
         },
         "d|a|b||c"},
    };
}

// For every case the slot goes through empty, filled, replaced, completed and empty again, with a
// completion sent in both empty states.
TEST_F(Exports, EachExportRunsTheLatestCallbackOnceAndEmptiesItsSlot) {
    // Created outside the table so that one adapter serves both the request and the handle passed
    // back to it.
    auto admob = std::make_shared<AndroidAdMobInterstitial>("unit-1");
    for (const ExportCase& c : exportCases(admob)) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first, second;
        c.complete();  // nothing pending: nothing happens
        c.request([&](std::string text) { first.push_back(text); });
        // The second request takes over the slot before any answer has come, which drops the first
        // callback.
        c.request([&](std::string text) { second.push_back(text); });
        // The first of these two calls runs the second callback and empties the slot. The other
        // finds nothing to run, so the list ends with one entry and not two.
        c.complete();
        c.complete();
        // Draining inside the loop also keeps these answers from completing the next case's
        // request, as could happen between the two Chartboost rewarded video cases.
        jvm_test::drainHost();  // the host's own answers to both requests find the slot empty
        EXPECT_TRUE(first.empty()) << "a callback replaced before its completion never runs";
        EXPECT_EQ(second, std::vector<std::string>{c.expected});
    }
}

TEST_F(Exports, AStaleAdMobHandleIsIgnored) {
    // The live adapter exists before the other one goes, so the two never share an address.
    auto live = std::make_shared<AndroidAdMobInterstitial>("unit-live");
    int64_t staleHandle = 0;
    {
        // The adapter dies at the end of this block and leaves its handle behind as a bare number,
        // like a Java object that answers too late.
        auto admob = std::make_shared<AndroidAdMobInterstitial>("unit-2");
        staleHandle = admob->getNativeHandle();
    }
    // The test depends on this: with equal handles the stale call would rightly complete the live
    // adapter.
    ASSERT_NE(staleHandle, live->getNativeHandle());
    // A counter and not a flag, so that a callback run twice would show as 2.
    int closed = 0;
    live->present([&closed] { ++closed; });  // the host's own answer waits for the next drain
    // Two bad handles are tried while the live adapter has a callback pending: one that was valid
    // once and one, 12345, that was not taken from an adapter. Neither may crash or complete the
    // live request.
    callListener("com/veltrix/libs/ads/AdMobInterstitial$Listener", "onInterstitialCompletion", "(J)V",
                 static_cast<jlong>(staleHandle));
    callListener("com/veltrix/libs/ads/AdMobInterstitial$Listener", "onInterstitialCompletion", "(J)V",
                 static_cast<jlong>(12345));
    EXPECT_EQ(closed, 0) << "neither a destroyed adapter's address nor a forged one is followed";
    // The control step: the same export with a valid handle does run the callback, so the zero
    // above is not due to a broken call.
    callListener("com/veltrix/libs/ads/AdMobInterstitial$Listener", "onInterstitialCompletion", "(J)V",
                 static_cast<jlong>(live->getNativeHandle()));
    EXPECT_EQ(closed, 1) << "the live adapter's own handle is";
    // Now the host's own answer to the live request arrives. It carries a valid handle but finds
    // no callback, so the count stays at 1.
    jvm_test::drainHost();
    EXPECT_EQ(closed, 1) << "its slot was emptied by the first completion";
}

// A request answered by the host itself, not by a hand-made listener call as in ExportCase.
struct RoundTrip {
    const char* name;
    // Name and value pairs that are set before the request and choose the host's answer.
    std::vector<std::pair<std::string, std::string>> properties;
    std::function<void(Report)> request;
    std::string expected;
    // The complete log of the case in order: first the request with its outcome, then the listener
    // call that answers it.
    std::vector<std::string> expectedEvents;
};

TEST_F(Exports, TheHostAnswersEveryRequestOnTheNextFrameAsItsPropertiesSay) {
    // The rows pair requests with different outcomes. An interstitial without fill must still end
    // in "closed", since a caller waiting for the close would otherwise not continue.
    const RoundTrip cases[] = {
        {"a rewarded video watched",
         {{"ringshot.appodeal.rewarded", "watched"}},
         [](Report r) { Advertise::AppodealAds::getInstance()->presentRewardedVideo([r](bool ok) { r(flag(ok)); }); },
         "true",
         {R"({"class":"AppodealManager","method":"presentRewardedVideo","args":[],"outcome":"watched"})",
          R"({"class":"AppodealManager$Listener","method":"onVideoSuccessCompletion","args":[true]})"}},
        {"a rewarded video skipped",
         {{"ringshot.appodeal.rewarded", "skipped"}},
         [](Report r) { Advertise::AppodealAds::getInstance()->presentRewardedVideo([r](bool ok) { r(flag(ok)); }); },
         "false",
         {R"({"class":"AppodealManager","method":"presentRewardedVideo","args":[],"outcome":"skipped"})",
          R"({"class":"AppodealManager$Listener","method":"onVideoSuccessCompletion","args":[false]})"}},
        {"an interstitial with no fill still reports its close",
         {{"ringshot.appodeal.interstitial", "nofill"}},
         [](Report r) { Advertise::AppodealAds::getInstance()->presentVideoInterstitial([r] { r("closed"); }); },
         "closed",
         {R"({"class":"AppodealManager","method":"presentVideoInterstitial","args":[],"outcome":"nofill"})",
          R"({"class":"AppodealManager$Listener","method":"onInterstitialCompletion","args":[]})"}},
        {"a Facebook login the player cancels",
         {{"ringshot.facebook.login", "cancel"}},
         [](Report r) {
             // The permission list travels as one array argument, which is why the log shows it as
             // a nested list inside args.
             Social::Facebook::getInstance()->loginWithReadPermissions(
                 {"email", "public_profile"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         "failed: Cancelled",
         {R"({"class":"FacebookManager","method":"loginWithReadPermissions","args":[["email","public_profile"]],"outcome":"cancel"})",
          R"({"class":"FacebookManager$Listener","method":"onLoginCallbackCancellation","args":[]})"}},
        {"a Facebook login granted",
         {{"ringshot.facebook.login", "success"}},
         [](Report r) {
             // The same request as in the cancelled case; the property alone turns the answer into
             // a success, and the permissions come back through the listener.
             Social::Facebook::getInstance()->loginWithReadPermissions(
                 {"email", "public_profile"}, [r](const Social::LoginResult& l) { r(describe(l)); });
         },
         "ok email public_profile",
         {R"({"class":"FacebookManager","method":"loginWithReadPermissions","args":[["email","public_profile"]],"outcome":"success"})",
          R"({"class":"FacebookManager$Listener","method":"onLoginCallbackSuccess","args":[["email","public_profile"]]})"}},
        {"a VKontakte share that fails",
         {{"ringshot.vk.share", "failure"}},
         [](Report r) { Social::Vkontakte::getInstance()->share("Level 7", "Ringshot", "https://x", [r](bool ok) { r(flag(ok)); }); },
         "false",
         {R"({"class":"VkManager","method":"share","args":["Level 7","Ringshot","https://x"],"outcome":"failure"})",
          R"({"class":"VkManager$Listener","method":"onShareCompletionCallback","args":[false]})"}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so that the log compared below holds the lines of this request
        // alone.
        jvm_test::freshEventFolder();
        // The properties go first because the request line in the log already states the outcome.
        for (const auto& [name, value] : c.properties) jvm_test::setProperty(name, value);
        std::vector<std::string> answers;
        c.request([&](std::string text) { answers.push_back(text); });
        EXPECT_TRUE(answers.empty()) << "the answer waits for the engine frame";
        // The drain returns how many answers it delivered. Exactly one means that the request was
        // answered once and nothing was left over from the previous case.
        EXPECT_EQ(jvm_test::drainHost(), 1);
        EXPECT_EQ(answers, std::vector<std::string>{c.expected});
        EXPECT_EQ(jvm_test::events(), c.expectedEvents);
        // Reset after each case, so its outcome does not carry over to later ones. The checks
        // above are EXPECTs, so a failed one does not skip this step.
        for (const auto& property : c.properties) jvm_test::setProperty(property.first, "");
    }
}

}  // namespace
