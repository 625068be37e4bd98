#pragma once
// The one place the game reports what the player does: every report goes to each provider in the
// order they were added (Google Analytics, then Flurry). With no providers nothing happens.
//     Analytics::getInstance()->sendEvent("Game", "Play Level", "7", 7);
#include <memory>
#include <vector>

#include "Support/analytics/AnalyticsProvider.h"

class Analytics {
public:
    static std::shared_ptr<Analytics> getInstance();

    void addProvider(std::shared_ptr<AnalyticsProvider> provider);
    const std::vector<std::shared_ptr<AnalyticsProvider>>& getProviders() const { return providers; }

    void sendEvent(const std::string& category, const std::string& action, const std::string& label);
    void sendEvent(const std::string& category, const std::string& action, const std::string& label, int32_t value);
    void trackScreenView(const std::string& screenName);

private:
    std::vector<std::shared_ptr<AnalyticsProvider>> providers;
};
