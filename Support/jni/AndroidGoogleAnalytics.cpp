/*
 * Forwards Google Analytics calls to the Java host one by one, keeping no state or queue of its
 * own. Starting uses a static Java method, while the settings, screens, events and timings use the
 * non-static call. Each JNI signature must agree with its arguments in order and type, since it
 * also selects the Java overload.
 */
#include "Support/jni/AndroidGoogleAnalytics.h"

#include "Support/jni/JniSupport.h"

void AndroidGoogleAnalytics::startWithTrackerId(const std::string& trackerId) {
    JniSupport::callStaticVoidMethod(JAVA_CLASS, "startWithTrackerId", "(Ljava/lang/String;)V", trackerId);
}

void AndroidGoogleAnalytics::enableDebugLogging(bool enabled) {
    JniSupport::callVoidMethod(JAVA_CLASS, "setEnableDebugLogging", "(Z)V", enabled);
}

void AndroidGoogleAnalytics::enableIDFACollection(bool enabled) {
    JniSupport::callVoidMethod(JAVA_CLASS, "enableAdvertisingIdCollection", "(Z)V", enabled);
}

void AndroidGoogleAnalytics::setDispatchInterval(float seconds) {
    // The interval is passed as a float, so fractions of a second reach Java unrounded.
    JniSupport::callVoidMethod(JAVA_CLASS, "setDispatchInterval", "(F)V", seconds);
}

void AndroidGoogleAnalytics::set(const std::string& key, const std::string& value) {
    JniSupport::callVoidMethod(JAVA_CLASS, "set", "(Ljava/lang/String;Ljava/lang/String;)V", key, value);
}

void AndroidGoogleAnalytics::sendEvent(const std::string& category, const std::string& action,
                                       const std::string& label) {
    // This overload sends no value at all, which differs from calling the other one with 0.
    JniSupport::callVoidMethod(JAVA_CLASS, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                               category, action, label);
}

void AndroidGoogleAnalytics::sendEvent(const std::string& category, const std::string& action,
                                       const std::string& label, int32_t value) {
    JniSupport::callVoidMethod(JAVA_CLASS, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
                               category, action, label, value);
}

void AndroidGoogleAnalytics::setScreen(const std::string& screenName) {
    JniSupport::callVoidMethod(JAVA_CLASS, "setScreen", "(Ljava/lang/String;)V", screenName);
}

void AndroidGoogleAnalytics::sendTiming(const std::string& category, int32_t milliseconds, const std::string& name,
                                        const std::string& label) {
    // The J in the signature is a 64-bit long, so the 32-bit time is widened to match it. The
    // value itself does not change: 1500 stays 1500.
    JniSupport::callVoidMethod(JAVA_CLASS, "sendTiming", "(Ljava/lang/String;JLjava/lang/String;Ljava/lang/String;)V",
                               category, static_cast<int64_t>(milliseconds), name, label);
}
