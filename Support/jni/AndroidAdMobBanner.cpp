/*
 * Provides the AdMob banner adapter and the factory that returns it. The constructor builds the
 * Java banner and stores a keeper handle for it; the other methods turn that handle back into a
 * local reference and call the Java object through it.
 */
#include "Support/jni/AndroidAdMobBanner.h"

#include "Support/jni/JniSupport.h"

namespace Advertise {

std::shared_ptr<AdMobBanner> AdMobBanner::create(const std::string& adUnitId) {
    return std::make_shared<AndroidAdMobBanner>(adUnitId);
}

}  // namespace Advertise

AndroidAdMobBanner::AndroidAdMobBanner(const std::string& unitId) : adUnitId(unitId) {
    engine::JniMethod constructor = engine::Jni::getMethodInfo(JAVA_CLASS, "<init>", "(Ljava/lang/String;)V");
    if (!constructor.found) return;
    JNIEnv* env = constructor.env;
    engine::JniLocalRef<jstring> javaUnitId(env, engine::Jni::newString(env, adUnitId));
    engine::JniLocalRef<jobject> banner(env, env->NewObject(constructor.classID, constructor.methodID, javaUnitId.get()));
    // When the construction fails, javaHandle stays 0, and that is the value the later lookups
    // receive.
    if (JniSupport::detail::finishCall(constructor, "AdMobBanner.<init>") || !banner) return;
    javaHandle = JniSupport::keepObject(banner.get());
}

AndroidAdMobBanner::~AndroidAdMobBanner() {
    AndroidAdMobBanner::remove();
    // The release comes last because remove() still looks the banner up through this handle.
    JniSupport::releaseObject(javaHandle);
}

void AndroidAdMobBanner::remove() {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> banner(env, JniSupport::getObject(javaHandle));
    JniSupport::callVoidMethodOn(banner.get(), JAVA_CLASS, "remove", "()V");
}

void AndroidAdMobBanner::present(float x, float y, float z) {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> banner(env, JniSupport::getObject(javaHandle));
    JniSupport::callVoidMethodOn(banner.get(), JAVA_CLASS, "present", "(FFF)V", x, y, z);
}
