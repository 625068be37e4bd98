/*
 * Shows AdMob interstitials through a Java object and brings the close event back to C++. The
 * adapter holds a keeper handle to the Java object, while the Java object holds the adapter's
 * address. A completion passes through the export, which checks that address against the set of
 * live adapters before the pending callback runs.
 */
#include "Support/jni/AndroidAdMobInterstitial.h"

#include <jni.h>

#include <unordered_set>

#include "Support/jni/JniSupport.h"

namespace Advertise {

std::shared_ptr<AdMobInterstitial> AdMobInterstitial::create(const std::string& adUnitId) {
    return std::make_shared<AndroidAdMobInterstitial>(adUnitId);
}

}  // namespace Advertise

namespace {

// Adapters alive now, so a handle from Java is only followed when it names one of them.
std::unordered_set<const AndroidAdMobInterstitial*>& liveAdapters() {
    // The set is allocated once and not deleted, so adapters destroyed during program exit can
    // still erase themselves from it.
    static auto* adapters = new std::unordered_set<const AndroidAdMobInterstitial*>();
    return *adapters;
}

}  // namespace

AndroidAdMobInterstitial::AndroidAdMobInterstitial(const std::string& unitId) : adUnitId(unitId) {
    // Registered before the Java constructor receives the address, so the handle is valid from the
    // moment Java knows it.
    liveAdapters().insert(this);
    engine::JniMethod constructor = engine::Jni::getMethodInfo(JAVA_CLASS, "<init>", "(Ljava/lang/String;J)V");
    if (!constructor.found) return;
    JNIEnv* env = constructor.env;
    engine::JniLocalRef<jstring> javaUnitId(env, engine::Jni::newString(env, adUnitId));
    engine::JniLocalRef<jobject> interstitial(
        env, env->NewObject(constructor.classID, constructor.methodID, javaUnitId.get(), static_cast<jlong>(getNativeHandle())));
    if (JniSupport::detail::finishCall(constructor, "AdMobInterstitial.<init>") || !interstitial) return;
    javaHandle = JniSupport::keepObject(interstitial.get());
}

AndroidAdMobInterstitial::~AndroidAdMobInterstitial() {
    // Erased first, so a completion that arrives while the Java object is being prepared for
    // release no longer finds this adapter.
    liveAdapters().erase(this);
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> interstitial(env, JniSupport::getObject(javaHandle));
    JniSupport::callVoidMethodOn(interstitial.get(), JAVA_CLASS, "prepareForRelease", "()V");
    JniSupport::releaseObject(javaHandle);
}

int64_t AndroidAdMobInterstitial::getNativeHandle() const {
    // Going through intptr_t keeps the round trip exact: on a 32-bit system address 0x80000000
    // becomes 0xFFFFFFFF80000000, and fromNativeHandle() cuts it back to 0x80000000.
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(this));
}

AndroidAdMobInterstitial* AndroidAdMobInterstitial::fromNativeHandle(int64_t nativeHandle) {
    auto* adapter = reinterpret_cast<AndroidAdMobInterstitial*>(static_cast<intptr_t>(nativeHandle));
    // The pointer is only compared here, not followed, so an address of a destroyed adapter gives
    // null.
    return liveAdapters().count(adapter) ? adapter : nullptr;
}

void AndroidAdMobInterstitial::load() {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> interstitial(env, JniSupport::getObject(javaHandle));
    JniSupport::callVoidMethodOn(interstitial.get(), JAVA_CLASS, "load", "()V");
}

void AndroidAdMobInterstitial::present(Callback closed) {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> interstitial(env, JniSupport::getObject(javaHandle));
    if (!interstitial) return;  // released on the Java side: nothing can be shown or reported
    // Stored before the Java call, so a completion raised during that call finds it. A callback
    // still pending from an earlier present() is replaced without being run.
    interstitialCompletion = std::move(closed);
    JniSupport::callVoidMethodOn(interstitial.get(), JAVA_CLASS, "present", "()V");
}

Advertise::Interstitial::Status AndroidAdMobInterstitial::getCurrentStatus() const {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> interstitial(env, JniSupport::getObject(javaHandle));
    if (!interstitial) return Status::NotLoaded;
    // Readiness is asked first; isLoading is asked only when the ad is not ready.
    if (JniSupport::callBooleanMethodOn(interstitial.get(), JAVA_CLASS, "isReady", "()Z")) return Status::Ready;
    return JniSupport::callBooleanMethodOn(interstitial.get(), JAVA_CLASS, "isLoading", "()Z") ? Status::Loading
                                                                                                : Status::NotLoaded;
}

void AndroidAdMobInterstitial::completeInterstitial() {
    // The callback is moved out before it runs, so it may call present() again without losing the
    // new callback.
    if (auto callback = std::exchange(interstitialCompletion, nullptr)) callback();
}

extern "C" JNIEXPORT void JNICALL
Java_com_veltrix_libs_ads_AdMobInterstitial_00024Listener_onInterstitialCompletion(JNIEnv*, jobject, jlong nativeHandle) {
    if (AndroidAdMobInterstitial* adapter = AndroidAdMobInterstitial::fromNativeHandle(nativeHandle))
        adapter->completeInterstitial();
}
