/*
 * Declares the Flurry adapter, which has no fields because its Java methods are static.
 */
#pragma once
// Flurry through the static methods of the Java host's com/veltrix/libs/analytics/FlurryAnalytics.
#include "Support/analytics/FlurryAnalytics.h"

class AndroidFlurryAnalytics : public FlurryAnalytics {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/analytics/FlurryAnalytics";

    void startSession(const std::string& apiKey) override;
    void logPageView(const std::string& pageName) override;
    void logEvent(const std::string& eventName) override;
    // The overloads with parameters need a Java map to be built first, and the event is skipped
    // when that fails. An empty Parameters object still takes this path, not the one for a name
    // alone.
    void logEvent(const std::string& eventName, const Parameters& parameters) override;
    void logTimedEvent(const std::string& eventName) override;
    void logTimedEvent(const std::string& eventName, const Parameters& parameters) override;
    void endTimedEvent(const std::string& eventName) override;
    void endTimedEvent(const std::string& eventName, const Parameters& parameters) override;
};
