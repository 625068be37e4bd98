#include "Support/analytics/Analytics.h"

std::shared_ptr<Analytics> Analytics::getInstance() {
    static auto* instance = new std::shared_ptr<Analytics>(std::make_shared<Analytics>());
    return *instance;
}

void Analytics::addProvider(std::shared_ptr<AnalyticsProvider> provider) { providers.push_back(std::move(provider)); }

// Each provider is held by a shared reference while it is called, so a provider cannot go away
// in the middle of its own report. The list is walked by index: a provider added during a report
// is called too, and no iterator is invalidated.
void Analytics::sendEvent(const std::string& category, const std::string& action, const std::string& label) {
    for (size_t i = 0; i < providers.size(); ++i) {
        if (std::shared_ptr<AnalyticsProvider> provider = providers[i]) provider->sendEvent(category, action, label);
    }
}

void Analytics::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                          int32_t value) {
    for (size_t i = 0; i < providers.size(); ++i) {
        if (std::shared_ptr<AnalyticsProvider> provider = providers[i])
            provider->sendEvent(category, action, label, value);
    }
}

void Analytics::trackScreenView(const std::string& screenName) {
    for (size_t i = 0; i < providers.size(); ++i) {
        if (std::shared_ptr<AnalyticsProvider> provider = providers[i]) provider->trackScreenView(screenName);
    }
}
