/*
 * Connects VKontakte requests to answers that arrive later from Java. A request stores its
 * callback in a slot and then calls the Java singleton; an exported listener function finds the
 * adapter, converts the Java arguments and runs the stored callback. Login, share and user info
 * have one slot each, so they can be pending side by side, while a second request of the same kind
 * replaces the first one's callback. Callbacks run inside the Java listener call, on its thread.
 */
#include "Support/jni/AndroidVkontakte.h"

#include <jni.h>

#include "Support/jni/JniSupport.h"

namespace Social {

void AndroidVkontakte::startWithAppId(const std::string&) { JniSupport::callStaticVoidMethod(JAVA_CLASS, "init", "()V"); }

void AndroidVkontakte::loginWithPermissions(const std::vector<std::string>& permissions, LoginCallback finished) {
    // Stored before the Java call, so an answer given during that call already finds its callback.
    loginCompletion = std::move(finished);
    JNIEnv* env = engine::Jni::getEnv();
    // The wrapper owns the local reference to the list and releases it on return.
    engine::JniLocalRef<jobject> list(env, JniSupport::StdStringVectorToJavaStringArrayList(permissions));
    if (!list) return;
    JniSupport::callVoidMethod(JAVA_CLASS, "loginWithPermissions", "(Ljava/util/List;)V", list.get());
}

void AndroidVkontakte::logout() { JniSupport::callVoidMethod(JAVA_CLASS, "logout", "()V"); }

bool AndroidVkontakte::isLoggedIn() const { return JniSupport::callBooleanMethod(JAVA_CLASS, "isLoggedIn", "()Z"); }

void AndroidVkontakte::requestUserInfo(UserInfoCallback finished) {
    userInfoCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "requestUserInfo", "()V");
}

void AndroidVkontakte::share(const std::string& text, const std::string& title, const std::string& url,
                             CompletionCallback finished) {
    shareCompletion = std::move(finished);
    JniSupport::callVoidMethod(JAVA_CLASS, "share", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", text,
                               title, url);
}

bool AndroidVkontakte::isVkCountry() const { return JniSupport::callBooleanMethod(JAVA_CLASS, "isVkCountry", "()Z"); }

void AndroidVkontakte::completeLogin(const LoginResult& result) {
    // The slot is emptied before the callback runs, so the callback may start another login
    // without its new entry being wiped, and a repeated answer finds nothing to run.
    if (auto callback = std::exchange(loginCompletion, nullptr)) callback(result);
}

void AndroidVkontakte::completeShare(bool success) {
    if (auto callback = std::exchange(shareCompletion, nullptr)) callback(success);
}

void AndroidVkontakte::completeUserInfo(std::shared_ptr<UserInfo> user) {
    if (auto callback = std::exchange(userInfoCompletion, nullptr)) callback(std::move(user));
}

}  // namespace Social

namespace {

// Gives null when there is no instance or it is of another type; the exports then drop the answer.
Social::AndroidVkontakte* adapter() {
    return dynamic_cast<Social::AndroidVkontakte*>(Social::Vkontakte::getInstance());
}

}  // namespace

// In JNI export names _00024 stands for "$", so these bind to the nested class VkManager$Listener.
// The name must match the Java package, class and method exactly.
#define VKONTAKTE_EXPORT(name) JNIEXPORT void JNICALL Java_com_veltrix_libs_social_VkManager_00024Listener_##name

extern "C" {

VKONTAKTE_EXPORT(onLoginCallbackSuccess)(JNIEnv*, jobject, jobjectArray permissions) {
    if (auto* vkontakte = adapter()) vkontakte->completeLogin(JniSupport::loginGranted(permissions));
}

VKONTAKTE_EXPORT(onLoginCallbackFailure)(JNIEnv* env, jobject, jstring error) {
    if (auto* vkontakte = adapter()) vkontakte->completeLogin(JniSupport::loginFailed(env, error));
}

VKONTAKTE_EXPORT(onLoginCallbackCancellation)(JNIEnv*, jobject) {
    if (auto* vkontakte = adapter()) vkontakte->completeLogin(Social::LoginResult::cancelled());
}

VKONTAKTE_EXPORT(onShareCompletionCallback)(JNIEnv*, jobject, jboolean success) {
    if (auto* vkontakte = adapter()) vkontakte->completeShare(success != JNI_FALSE);
}

VKONTAKTE_EXPORT(onUserInfoCallback)(JNIEnv* env, jobject, jstring a, jstring b, jstring c, jstring d) {
    // The Java arguments do not follow the field numbering: a, b, c and d go to fields 2, 3, 5 and
    // 1.
    auto user = std::make_shared<Social::UserInfo>();
    user->field2 = engine::Jni::jstringToString(env, a);
    user->field3 = engine::Jni::jstringToString(env, b);
    user->field5 = engine::Jni::jstringToString(env, c);
    user->field1 = engine::Jni::jstringToString(env, d);
    if (auto* vkontakte = adapter()) vkontakte->completeUserInfo(std::move(user));
}

}  // extern "C"
