/*
 * Answers questions about the device and package by calling static Java methods, so no Java
 * singleton is fetched. Nothing is cached here: each call that asks Java crosses the bridge again.
 */
#include "Support/jni/AppUtils.h"

#include "Support/jni/JniSupport.h"

namespace AppUtils {

std::string getBundleIdentifier() {
    return JniSupport::callStaticStringMethod(JAVA_CLASS, "getPackageName", "()Ljava/lang/String;");
}

bool isInstalledAppWithScheme(const std::string& packageName) {
    return JniSupport::callStaticBooleanMethod(JAVA_CLASS, "isAppInstalled", "(Ljava/lang/String;)Z", packageName);
}

std::string getPreferredLanguage() {
    return JniSupport::callStaticStringMethod(JAVA_CLASS, "getPreferredLanguage", "()Ljava/lang/String;");
}

bool isTablet() { return JniSupport::callStaticBooleanMethod(JAVA_CLASS, "isTablet", "()Z"); }

bool isSlowDevice() { return false; }

engine::Size getScreenSizeInDpi() {
    JNIEnv* env = engine::Jni::getEnv();
    // The wrapper deletes the array reference once its elements are copied.
    engine::JniLocalRef<jobject> array(env, JniSupport::callStaticObjectMethod(JAVA_CLASS, "getScreenSizeInDp", "()[I"));
    const std::vector<int32_t> size = JniSupport::JavaIntArrayToVectorInt(static_cast<jintArray>(array.get()));
    // Checks each index, so {600, 1024} gives (600, 1024), {600} gives (600, 0) and an empty array
    // gives (0, 0).
    return engine::Size(size.size() > 0 ? static_cast<float>(size[0]) : 0.0f,
                        size.size() > 1 ? static_cast<float>(size[1]) : 0.0f);
}

}  // namespace AppUtils
