/*
 * Carries local notifications both ways between native code and Java. Scheduling turns the user
 * data map into text for the Java side; the exported listener function brings such text back, and
 * it is parsed into a map again for the handler. Both directions must therefore keep to the same
 * ValueSerialization format.
 */
#include "Support/jni/AndroidNotificationsManager.h"

#include <jni.h>

#include "Support/data/ValueSerialization.h"
#include "Support/jni/JniSupport.h"

AndroidNotificationsManager::AndroidNotificationsManager(std::shared_ptr<Handler> notificationHandler)
    : handler(std::move(notificationHandler)) {}

void AndroidNotificationsManager::scheduleLocalNotification(const std::string& message, const std::string&,
                                                            int32_t delaySeconds, const engine::VariantMap& userInfo) {
    const std::string userInfoText = ValueSerialization::dataForValueMap(userInfo);
    // The arguments must follow the signature's order: String, int, String.
    JniSupport::callVoidMethod(JAVA_CLASS, "scheduleLocalNotification", "(Ljava/lang/String;ILjava/lang/String;)V",
                               message, delaySeconds, userInfoText);
}

void AndroidNotificationsManager::cancelLocalNotifications() {
    JniSupport::callVoidMethod(JAVA_CLASS, "cancelLocalNotifications", "()V");
}

void AndroidNotificationsManager::receiveNotification(const std::string& userInfoText) {
    // Without a handler the text is dropped unparsed.
    if (handler) handler->hanleNotification(ValueSerialization::valueMapFromData(userInfoText));
}

extern "C" JNIEXPORT void JNICALL
Java_com_veltrix_libs_notifications_NotificationsScheduler_00024Listener_onReceiveNotification(JNIEnv* env, jobject,
                                                                                              jstring userInfo) {
    // The cast also gives null when the instance is another NotificationsManager implementation.
    auto* manager = dynamic_cast<AndroidNotificationsManager*>(NotificationsManager::instance);
    if (!manager) return;  // no manager yet: the notification is ignored
    manager->receiveNotification(engine::Jni::jstringToString(env, userInfo));
}
