#pragma once
// The Google Analytics tracker, and the provider that hands the facade's reports to it.
#include <cstdint>
#include <memory>
#include <string>

#include "Support/analytics/AnalyticsProvider.h"

class GoogleAnalytics : public std::enable_shared_from_this<GoogleAnalytics> {
public:
    /// Forwards events as they are and screen views as the tracker's screen name.
    class Provider : public AnalyticsProvider {
    public:
        explicit Provider(std::shared_ptr<GoogleAnalytics> tracker);
        void sendEvent(const std::string& category, const std::string& action, const std::string& label) override;
        void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                       int32_t value) override;
        void trackScreenView(const std::string& screenName) override;

    private:
        std::shared_ptr<GoogleAnalytics> tracker;
    };

    /// The process-wide tracker (the Android implementation), created on first use.
    static std::shared_ptr<GoogleAnalytics> getInstance();

    virtual ~GoogleAnalytics() = default;
    virtual void startWithTrackerId(const std::string& trackerId) = 0;
    virtual void enableDebugLogging(bool enabled) = 0;
    virtual void enableIDFACollection(bool enabled) = 0;
    virtual void setDispatchInterval(float seconds) = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual void sendEvent(const std::string& category, const std::string& action, const std::string& label) = 0;
    virtual void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                           int32_t value) = 0;
    virtual void setScreen(const std::string& screenName) = 0;
    /// `milliseconds` is 32-bit here and widened with its sign for the Java side.
    virtual void sendTiming(const std::string& category, int32_t milliseconds, const std::string& name,
                            const std::string& label) = 0;
};
