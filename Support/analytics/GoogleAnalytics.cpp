/*
 * Passes facade reports on to a tracker that the provider receives when built and shares ownership
 * of from then on. The process-wide tracker is created separately, on first request, and is never
 * destroyed.
 */
#include "Support/analytics/GoogleAnalytics.h"

#include "Support/jni/AndroidGoogleAnalytics.h"

std::shared_ptr<GoogleAnalytics> GoogleAnalytics::getInstance() {
    static auto* instance = new std::shared_ptr<GoogleAnalytics>(std::make_shared<AndroidGoogleAnalytics>());
    return *instance;
}

GoogleAnalytics::Provider::Provider(std::shared_ptr<GoogleAnalytics> analyticsTracker)
    : tracker(std::move(analyticsTracker)) {}

void GoogleAnalytics::Provider::sendEvent(const std::string& category, const std::string& action,
                                          const std::string& label) {
    // A provider built with a null tracker drops its reports silently, here and in the methods
    // below.
    if (tracker) tracker->sendEvent(category, action, label);
}

void GoogleAnalytics::Provider::sendEvent(const std::string& category, const std::string& action,
                                          const std::string& label, int32_t value) {
    if (tracker) tracker->sendEvent(category, action, label, value);
}

void GoogleAnalytics::Provider::trackScreenView(const std::string& screenName) {
    if (tracker) tracker->setScreen(screenName);
}
