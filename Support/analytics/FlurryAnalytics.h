#pragma once
// The Flurry service, and the provider that turns the facade's events into Flurry events: the
// action is the event name; category, label and value travel as parameters.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Support/analytics/AnalyticsProvider.h"

class FlurryAnalytics {
public:
    /// Ordered by key.
    using Parameters = std::map<std::string, std::string>;

    class Provider : public AnalyticsProvider {
    public:
        /// The Flurry event for a facade event: {"category": c, "label": l[, "value": v in decimal]}.
        static Parameters parametersFor(const std::string& category, const std::string& label);
        static Parameters parametersFor(const std::string& category, const std::string& label, int32_t value);

        void sendEvent(const std::string& category, const std::string& action, const std::string& label) override;
        void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                       int32_t value) override;
        void trackScreenView(const std::string& screenName) override;
    };

    /// The process-wide service (the Android implementation), created on first use.
    static std::shared_ptr<FlurryAnalytics> getInstance();

    virtual ~FlurryAnalytics() = default;
    virtual void startSession(const std::string& apiKey) = 0;
    virtual void logPageView(const std::string& pageName) = 0;
    virtual void logEvent(const std::string& eventName) = 0;
    virtual void logEvent(const std::string& eventName, const Parameters& parameters) = 0;
    virtual void logTimedEvent(const std::string& eventName) = 0;
    virtual void logTimedEvent(const std::string& eventName, const Parameters& parameters) = 0;
    virtual void endTimedEvent(const std::string& eventName) = 0;
    virtual void endTimedEvent(const std::string& eventName, const Parameters& parameters) = 0;
};
