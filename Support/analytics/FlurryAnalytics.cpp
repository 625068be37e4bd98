/*
 * Connects the analytics facade to Flurry. The provider keeps no state: it packs an event's
 * details into string parameters and passes them to the shared service, which it looks up again on
 * each call. Nothing here starts a session; that is a separate call on the service.
 */
#include "Support/analytics/FlurryAnalytics.h"

#include "Support/jni/AndroidFlurryAnalytics.h"

std::shared_ptr<FlurryAnalytics> FlurryAnalytics::getInstance() {
    // The heap-held pointer is never deleted, so the service outlives static destruction at exit.
    static auto* instance = new std::shared_ptr<FlurryAnalytics>(std::make_shared<AndroidFlurryAnalytics>());
    return *instance;
}

FlurryAnalytics::Parameters FlurryAnalytics::Provider::parametersFor(const std::string& category,
                                                                     const std::string& label) {
    return {{"category", category}, {"label", label}};
}

FlurryAnalytics::Parameters FlurryAnalytics::Provider::parametersFor(const std::string& category,
                                                                     const std::string& label, int32_t value) {
    // Parameters hold only strings, so the number travels as decimal text: -3 becomes "-3".
    return {{"category", category}, {"label", label}, {"value", std::to_string(value)}};
}

void FlurryAnalytics::Provider::sendEvent(const std::string& category, const std::string& action,
                                          const std::string& label) {
    FlurryAnalytics::getInstance()->logEvent(action, parametersFor(category, label));
}

void FlurryAnalytics::Provider::sendEvent(const std::string& category, const std::string& action,
                                          const std::string& label, int32_t value) {
    FlurryAnalytics::getInstance()->logEvent(action, parametersFor(category, label, value));
}

void FlurryAnalytics::Provider::trackScreenView(const std::string& screenName) {
    FlurryAnalytics::getInstance()->logPageView(screenName);
}
