// The analytics facade's fan-out and how each provider maps an event onto its SDK.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Support/analytics/Analytics.h"
#include "Support/analytics/FlurryAnalytics.h"
#include "Support/analytics/GoogleAnalytics.h"

namespace {

// Writes each call into a journal owned by the test, prefixed with the provider's name. Several
// providers can share one journal, which is what makes the order between them visible.
class RecordingProvider : public AnalyticsProvider {
public:
    // The journal is kept by reference, so it must outlive the provider.
    RecordingProvider(std::string name, std::vector<std::string>& journal) : name_(std::move(name)), journal_(journal) {}
    void sendEvent(const std::string& c, const std::string& a, const std::string& l) override {
        journal_.push_back(name_ + " event " + c + "/" + a + "/" + l);
    }
    // Appends the value as a fourth part, so the text shows which of the two overloads was called.
    void sendEvent(const std::string& c, const std::string& a, const std::string& l, int32_t v) override {
        journal_.push_back(name_ + " event " + c + "/" + a + "/" + l + "/" + std::to_string(v));
    }
    void trackScreenView(const std::string& s) override { journal_.push_back(name_ + " screen " + s); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// The empty provider list is a valid state: both overloads and the screen call must simply return.
TEST(Analytics, WithNoProvidersNothingHappens) {
    Analytics analytics;
    analytics.sendEvent("Game", "Play Level", "7");
    analytics.sendEvent("Game", "Play Level", "7", 7);
    analytics.trackScreenView("Main Menu");
    EXPECT_TRUE(analytics.getProviders().empty());
}

// Each call goes to all providers before the next call begins, so the journal alternates google
// and flurry instead of listing one provider's calls first.
TEST(Analytics, FansOutToEveryProviderInTheOrderAdded) {
    std::vector<std::string> journal;
    Analytics analytics;
    analytics.addProvider(std::make_shared<RecordingProvider>("google", journal));
    // Placed between two real providers, so a fan-out that stopped at the null entry would lose
    // the flurry lines.
    analytics.addProvider(nullptr);  // a null entry is skipped
    analytics.addProvider(std::make_shared<RecordingProvider>("flurry", journal));
    analytics.sendEvent("Game", "Play Level", "7", 7);
    // An empty label is passed on as it is, which leaves the journal text ending in a slash.
    analytics.sendEvent("Menu", "Share", "");
    analytics.trackScreenView("Main Menu");
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "google event Game/Play Level/7/7", "flurry event Game/Play Level/7/7",
                           "google event Menu/Share/", "flurry event Menu/Share/",
                           "google screen Main Menu", "flurry screen Main Menu"}));
}

// withValue picks the overload to call. When it is false the value field is ignored, and the
// expected map has no value key at all, rather than one holding 0.
struct FlurryCase {
    const char* name;
    std::string category, label;
    bool withValue;
    int32_t value;
    FlurryAnalytics::Parameters expected;
};

// The value becomes plain decimal text with its sign and no separators. INT_MIN is the longest
// such text for 32 bits and comes out as -2147483648. An empty label still gets its key.
TEST(FlurryProvider, EventsBecomeParameterMaps) {
    const FlurryCase cases[] = {
        {"no value", "Menu", "Share", false, 0, {{"category", "Menu"}, {"label", "Share"}}},
        {"value 7", "Game", "7", true, 7, {{"category", "Game"}, {"label", "7"}, {"value", "7"}}},
        {"negative value", "Game", "x", true, -3, {{"category", "Game"}, {"label", "x"}, {"value", "-3"}}},
        {"no grouping of large values", "Game", "", true, INT_MIN,
         {{"category", "Game"}, {"label", ""}, {"value", "-2147483648"}}},
    };
    for (const FlurryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The maps are built by static functions, so the mapping is checked without starting the
        // SDK or sending anything.
        const FlurryAnalytics::Parameters parameters =
            c.withValue ? FlurryAnalytics::Provider::parametersFor(c.category, c.label, c.value)
                        : FlurryAnalytics::Provider::parametersFor(c.category, c.label);
        EXPECT_EQ(parameters, c.expected);
    }
}

// Records the three calls the provider is expected to forward to, plus the start. The remaining
// overrides have empty bodies and leave no trace, so a provider that called them would go
// unnoticed here.
class RecordingTracker : public GoogleAnalytics {
public:
    void startWithTrackerId(const std::string& id) override { calls.push_back("start " + id); }
    void enableDebugLogging(bool) override {}
    void enableIDFACollection(bool) override {}
    void setDispatchInterval(float) override {}
    void set(const std::string&, const std::string&) override {}
    void sendEvent(const std::string& c, const std::string& a, const std::string& l) override {
        calls.push_back("sendEvent " + c + "/" + a + "/" + l);
    }
    void sendEvent(const std::string& c, const std::string& a, const std::string& l, int32_t v) override {
        calls.push_back("sendEvent " + c + "/" + a + "/" + l + "/" + std::to_string(v));
    }
    void setScreen(const std::string& s) override { calls.push_back("setScreen " + s); }
    void sendTiming(const std::string&, int32_t, const std::string&, const std::string&) override {}
    std::vector<std::string> calls;
};

// The provider holds no event logic of its own: category, action, label and value arrive at the
// tracker unchanged and in order, and a screen view becomes setScreen.
TEST(GoogleAnalyticsProvider, ForwardsEventsAndScreenNames) {
    auto tracker = std::make_shared<RecordingTracker>();
    GoogleAnalytics::Provider provider(tracker);
    provider.sendEvent("Game", "Play Level", "7", 7);
    // Without a value the shorter overload must be used; a value of 0 added on the way would show
    // up as an extra part in the text.
    provider.sendEvent("Game", "Lose", "3");
    provider.trackScreenView("Main Menu");
    EXPECT_EQ(tracker->calls, (std::vector<std::string>{"sendEvent Game/Play Level/7/7", "sendEvent Game/Lose/3",
                                                        "setScreen Main Menu"}));
}

TEST(GoogleAnalytics, TheTrackerIsOneSharedInstance) {
    EXPECT_EQ(GoogleAnalytics::getInstance(), GoogleAnalytics::getInstance());
    // shared_from_this works only on an object already owned by a shared_ptr and throws otherwise,
    // so this also proves how the shared tracker is held.
    EXPECT_EQ(GoogleAnalytics::getInstance()->shared_from_this(), GoogleAnalytics::getInstance());
}

}  // namespace
