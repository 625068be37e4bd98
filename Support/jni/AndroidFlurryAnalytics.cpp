/*
 * Sends page views, events and timed events to Flurry through static Java methods, so the adapter
 * keeps no state. Calls with a name alone go straight to Java; those with parameters pass through
 * one helper that first builds a Java map.
 */
#include "Support/jni/AndroidFlurryAnalytics.h"

#include "Support/jni/JniSupport.h"

namespace {

// These JNI signatures choose between Java overloads: logEvent with kNameOnly and logEvent with
// kNameAndMap are two different methods.
constexpr const char* kNameOnly = "(Ljava/lang/String;)V";
constexpr const char* kNameAndMap = "(Ljava/lang/String;Ljava/util/Map;)V";

void callWithParameters(const char* method, const std::string& eventName, const FlurryAnalytics::Parameters& parameters) {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> map(env, JniSupport::StdStringMapToJavaMap(parameters));
    // Without a map the event is not sent at all, rather than sent without its parameters.
    if (!map) return;
    // The map is a local reference freed when this function returns, so Java code called in a loop
    // does not pile up references.
    JniSupport::callStaticVoidMethod(AndroidFlurryAnalytics::JAVA_CLASS, method, kNameAndMap, eventName, map.get());
}

}  // namespace

void AndroidFlurryAnalytics::startSession(const std::string& apiKey) {
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "init", kNameOnly, apiKey);
}

void AndroidFlurryAnalytics::logPageView(const std::string& pageName) {
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "logPageView", kNameOnly, pageName);
}

void AndroidFlurryAnalytics::logEvent(const std::string& eventName) {
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "logEvent", kNameOnly, eventName);
}

void AndroidFlurryAnalytics::logEvent(const std::string& eventName, const Parameters& parameters) {
    callWithParameters("logEvent", eventName, parameters);
}

void AndroidFlurryAnalytics::logTimedEvent(const std::string& eventName) {
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "logTimedEvent", kNameOnly, eventName);
}

void AndroidFlurryAnalytics::logTimedEvent(const std::string& eventName, const Parameters& parameters) {
    callWithParameters("logTimedEvent", eventName, parameters);
}

void AndroidFlurryAnalytics::endTimedEvent(const std::string& eventName) {
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "endTimedEvent", kNameOnly, eventName);
}

void AndroidFlurryAnalytics::endTimedEvent(const std::string& eventName, const Parameters& parameters) {
    // The event name is what links this call to the earlier logTimedEvent(), so both must use the
    // same one.
    callWithParameters("endTimedEvent", eventName, parameters);
}
