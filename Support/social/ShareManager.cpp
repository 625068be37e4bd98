/*
 * Shares through a Java object built over JNI for each call: the constructor first, then a setter
 * for each non-empty field, then its doShare. sourceRect is not passed on.
 */
#include "Support/social/ShareManager.h"

#include <jni.h>

#include "Support/jni/JniSupport.h"
#include "engine/platform/Files.h"

void ShareManager::doShare() {
    engine::JniMethod constructor = engine::Jni::getMethodInfo(JAVA_CLASS, "<init>", "()V");
    if (!constructor.found) return;
    JNIEnv* env = constructor.env;
    engine::JniLocalRef<jobject> share(env, env->NewObject(constructor.classID, constructor.methodID));
    // A constructor that failed or gave no object ends the share before any setter is called.
    if (JniSupport::detail::finishCall(constructor, "ShareManager.<init>") || !share) return;

    constexpr const char* kStringSetter = "(Ljava/lang/String;)V";
    if (!text.empty()) JniSupport::callVoidMethodOn(share.get(), JAVA_CLASS, "setText", kStringSetter, text);
    if (!linkUrl.empty()) JniSupport::callVoidMethodOn(share.get(), JAVA_CLASS, "setLinkUrl", kStringSetter, linkUrl);
    if (!imageFilePath.empty()) {
        const std::string fullPath = engine::Files::getInstance()->resolve(imageFilePath);
        JniSupport::callVoidMethodOn(share.get(), JAVA_CLASS, "setImageFilePath", kStringSetter, fullPath);
    }
    JniSupport::callVoidMethodOn(share.get(), JAVA_CLASS, "doShare", "()V");
}
