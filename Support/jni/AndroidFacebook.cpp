/*
 * Carries Facebook requests to the Java manager and its answers back. Login, share and invite each
 * store a callback in a slot of their own before calling Java, so one of each can be pending
 * together; the listener exports then hand the answer to the matching complete method. Status
 * queries and the user record are answered directly, without a callback.
 */
#include "Support/jni/AndroidFacebook.h"

#include <jni.h>

#include "Support/jni/JniSupport.h"

namespace Social {

void AndroidFacebook::start() { JniSupport::callStaticVoidMethod(JAVA_CLASS, "init", "()V"); }

void AndroidFacebook::loginWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback finished) {
    // A new login request replaces a callback still waiting from an earlier one, which then does
    // not run.
    loginCompletion = std::move(finished);
    JNIEnv* env = engine::Jni::getEnv();
    // The Java list is a local reference owned by this scope, so it stays valid for the whole call
    // below.
    engine::JniLocalRef<jobject> list(env, JniSupport::StdStringVectorToJavaStringArrayList(permissions));
    if (!list) return;
    JniSupport::callVoidMethod(JAVA_CLASS, "loginWithReadPermissions", "(Ljava/util/List;)V", list.get());
}

void AndroidFacebook::logout() { JniSupport::callVoidMethod(JAVA_CLASS, "logout", "()V"); }

bool AndroidFacebook::isLoggedIn() const { return JniSupport::callBooleanMethod(JAVA_CLASS, "isLoggedIn", "()Z"); }

std::shared_ptr<UserInfo> AndroidFacebook::getUserInfo() {
    // A missing method answers null; a present one always gives a record, empty fields and all.
    engine::JniMethod info = engine::Jni::getMethodInfo(JAVA_CLASS, "getUserInfo", "()[Ljava/lang/Object;");
    if (!info.found) return nullptr;
    JNIEnv* env = info.env;
    engine::JniLocalRef<jobject> instance(env, JniSupport::getJavaInstance(env, JAVA_CLASS));
    // Without a Java instance the call is skipped and the array is null, which leads to a record
    // with unfilled fields.
    engine::JniLocalRef<jobject> array(env, instance ? env->CallObjectMethod(instance.get(), info.methodID) : nullptr);
    // When finishCall reports a failure the result is dropped, so no elements are read from it.
    if (JniSupport::detail::finishCall(info, "getUserInfo")) array.reset();
    const std::vector<std::string> elements =
        JniSupport::ArrayJavaObjectsToVectorString(static_cast<jobjectArray>(array.get()));
    auto user = std::make_shared<UserInfo>();
    // Elements 1 to 4 fill fields 1, 2, 3 and 5; field 4 has no counterpart.
    std::string* fields[] = {&user->field1, &user->field2, &user->field3, &user->field5};
    // Both limits matter: a short array leaves the remaining fields as they were created, and
    // extra elements are ignored. With three elements, field1, field2 and field3 are filled and
    // field5 is untouched; a fifth element would have no target in the table.
    for (size_t i = 0; i < elements.size() && i < 4; ++i) *fields[i] = elements[i];
    return user;
}

void AndroidFacebook::shareLink(const std::string& url, const std::string& title, const std::string& caption,
                                const std::string& description, CompletionCallback finished) {
    shareCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "shareLink",
                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", url,
                               title, caption, description);
}

bool AndroidFacebook::canInviteFriends() const {
    return JniSupport::callBooleanMethod(JAVA_CLASS, "canInviteFriends", "()Z");
}

void AndroidFacebook::inviteFriends(const std::string& appLink, CompletionCallback finished) {
    inviteCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "inviteFriends", "(Ljava/lang/String;)V", appLink);
}

void AndroidFacebook::completeInvite(bool success) {
    // The slot is emptied before the callback runs, so a callback that sends another invitation
    // keeps the new request's callback. Share and login work the same way.
    if (auto callback = std::exchange(inviteCompletion, nullptr)) callback(success);
}

void AndroidFacebook::completeShare(bool success) {
    if (auto callback = std::exchange(shareCompletion, nullptr)) callback(success);
}

void AndroidFacebook::completeLogin(const LoginResult& result) {
    if (auto callback = std::exchange(loginCompletion, nullptr)) callback(result);
}

}  // namespace Social

namespace {

// Null when the singleton is missing or is not the Android implementation; the exports then drop
// the answer.
Social::AndroidFacebook* adapter() { return dynamic_cast<Social::AndroidFacebook*>(Social::Facebook::getInstance()); }

}  // namespace

// The expanded name must match the native method of FacebookManager$Listener exactly, with _00024
// standing for the $, or Java cannot resolve the call.
#define FACEBOOK_EXPORT(name) \
    JNIEXPORT void JNICALL Java_com_veltrix_libs_social_FacebookManager_00024Listener_##name

extern "C" {

FACEBOOK_EXPORT(onLoginCallbackSuccess)(JNIEnv*, jobject, jobjectArray permissions) {
    // Success, failure and cancellation all end in completeLogin(), so the caller gets one
    // callback whose LoginResult tells the outcomes apart.
    if (auto* facebook = adapter()) facebook->completeLogin(JniSupport::loginGranted(permissions));
}

FACEBOOK_EXPORT(onLoginCallbackFailure)(JNIEnv* env, jobject, jstring error) {
    if (auto* facebook = adapter()) facebook->completeLogin(JniSupport::loginFailed(env, error));
}

FACEBOOK_EXPORT(onLoginCallbackCancellation)(JNIEnv*, jobject) {
    if (auto* facebook = adapter()) facebook->completeLogin(Social::LoginResult::cancelled());
}

FACEBOOK_EXPORT(onShareCompletionCallback)(JNIEnv*, jobject, jboolean success) {
    if (auto* facebook = adapter()) facebook->completeShare(success != JNI_FALSE);
}

FACEBOOK_EXPORT(onInviteCallback)(JNIEnv*, jobject, jboolean success) {
    if (auto* facebook = adapter()) facebook->completeInvite(success != JNI_FALSE);
}

}  // extern "C"
