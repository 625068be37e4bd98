/*
 * Declares the adapter through which callers of the GoogleAnalytics interface reach the Java
 * analytics manager; the class adds no fields of its own.
 */
#pragma once
// Google Analytics through the Java host's com/veltrix/libs/analytics/GoogleAnalyticsManager.
#include "Support/analytics/GoogleAnalytics.h"

class AndroidGoogleAnalytics : public GoogleAnalytics {
public:
    // JNI looks classes up by this slash-separated form, not by the dotted Java name.
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/analytics/GoogleAnalyticsManager";

    void startWithTrackerId(const std::string& trackerId) override;
    void enableDebugLogging(bool enabled) override;
    void enableIDFACollection(bool enabled) override;
    void setDispatchInterval(float seconds) override;
    void set(const std::string& key, const std::string& value) override;
    void sendEvent(const std::string& category, const std::string& action, const std::string& label) override;
    // A separate overload lets callers leave the value out instead of passing 0.
    void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                   int32_t value) override;
    void setScreen(const std::string& screenName) override;
    void sendTiming(const std::string& category, int32_t milliseconds, const std::string& name,
                    const std::string& label) override;
};
