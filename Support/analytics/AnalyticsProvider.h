#pragma once
// One analytics service as the Analytics facade sees it: events (category, action, label and an
// optional value) and screen views.
#include <cstdint>
#include <string>

class AnalyticsProvider {
public:
    virtual void sendEvent(const std::string& category, const std::string& action, const std::string& label) = 0;
    virtual void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                           int32_t value) = 0;
    virtual void trackScreenView(const std::string& screenName) = 0;
    virtual ~AnalyticsProvider() = default;
};
