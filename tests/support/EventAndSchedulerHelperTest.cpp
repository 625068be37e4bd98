/*
 * Drives the scheduling and event helpers through the App's frame loop without real time passing:
 * tests register callbacks, advance frames by a chosen step, and compare what was recorded. The
 * helpers and the App are singletons shared by all tests, so the fixture resets the App around
 * each one and removes the listeners of its two targets. Nothing scheduled runs until a test steps
 * frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/util/EventDispatcherHelper.h"
#include "Support/util/SchedulerHelper.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "tests/TestSupport.h"

using engine::App;
using engine::Variant;

namespace {

class HelperTest : public ::testing::Test {
protected:
    void SetUp() override { App::getInstance().reset(); }
    void TearDown() override {
        // The recording listeners capture this fixture, so they must be gone before it is
        // destroyed.
        for (void* target : {targetA, targetB})
            EventDispatcherHelper::getInstance()->removeEventListenersForTarget(target);
        App::getInstance().reset();
    }
    void step(int frames, float dt = 0.01f) {
        for (int i = 0; i < frames; ++i) App::getInstance().stepFrame(dt);
    }
    /// Listens to `name` for `target`, recording "who:value".
    void listen(const std::string& name, void* target, const std::string& who) {
        EventDispatcherHelper::getInstance()->addEventListener(
            name,
            [this, who](engine::NamedEvent* event) {
                // The cast fits events sent with a Variant, whose user data points to one. Events
                // sent with a raw pointer need a different listener.
                received.push_back(who + ":" + static_cast<Variant*>(event->getUserData())->asString());
            },
            target);
    }

    // Only the addresses matter, as two distinct listener targets; the values are never read.
    int a = 0, b = 0;
    void* targetA = &a;
    void* targetB = &b;
    std::vector<std::string> received;
};

}  // namespace

// Two frames of 0.1 s reach 0.2 s, past 0.05 but short of 0.25, so only the third call has run.
// The next frame reaches 0.3 s and runs the other two in the order they were scheduled. Ten more
// frames show that nothing repeats.
TEST_F(HelperTest, ScheduledCallsRunOnceAfterTheirDelayInOrder) {
    std::vector<int> calls;
    SchedulerHelper::getInstance()->schedule([&] { calls.push_back(1); }, 0.25f);
    SchedulerHelper::getInstance()->schedule([&] { calls.push_back(2); }, 0.25f);
    SchedulerHelper::getInstance()->schedule([&] { calls.push_back(3); }, 0.05f);
    step(2, 0.1f);
    EXPECT_EQ(calls, (std::vector<int>{3}));
    step(1, 0.1f);
    EXPECT_EQ(calls, (std::vector<int>{3, 1, 2}));
    step(10, 0.1f);
    EXPECT_EQ(calls, (std::vector<int>{3, 1, 2}));

    testing_support::LogCapture log;
    // An empty function is reported in the log, and stepping past its delay must not try to call
    // it.
    SchedulerHelper::getInstance()->schedule({}, 0.1f);
    step(2, 0.1f);
    EXPECT_TRUE(log.contains("SchedulerHelper::schedule needs a function to run"));
}

TEST_F(HelperTest, ListenersAreDroppedPerTarget) {
    listen("x", targetA, "A");
    listen("y", targetA, "A");
    listen("x", targetB, "B");
    auto* helper = EventDispatcherHelper::getInstance();

    // The steps build on each other: each change applies to the listeners the previous ones left,
    // so their order matters.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> expected;
    } steps[] = {
        {"all registered", [] {}, {"A:1", "B:1", "A:2"}},
        {"target without listeners",
         [&] { helper->removeEventListenersForTarget(&received); },
         {"A:1", "B:1", "A:2"}},
        {"one name of a target", [&] { helper->removeEventListener("y", targetA); }, {"A:1", "B:1"}},
        {"every name of a target", [&] { helper->removeEventListenersForTarget(targetA); }, {"B:1"}},
        {"the last one", [&] { helper->removeEventListener("x", targetB); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        received.clear();
        helper->dispatchEvent("x", Variant(1));
        helper->dispatchEvent("y", Variant(2));
        EXPECT_EQ(received, s.expected);
        step(1);  // the same again once the frame's autorelease pool has drained
        received.clear();
        helper->dispatchEvent("x", Variant(1));
        helper->dispatchEvent("y", Variant(2));
        EXPECT_EQ(received, s.expected);
    }
}

// An event sent while the dispatcher is disabled is held and retried, not lost. Thirty frames, or
// 0.3 s, pass without delivery before it is enabled again.
TEST_F(HelperTest, AVariantEventWaitsForTheDispatcherToBeEnabled) {
    listen("late", targetA, "A");
    engine::EventDispatcher& dispatcher = App::getInstance().getEventDispatcher();
    dispatcher.setEnabled(false);
    EventDispatcherHelper::getInstance()->dispatchEvent("late", Variant("hello"));
    step(30);
    EXPECT_TRUE(received.empty());

    dispatcher.setEnabled(true);
    // The frame cap ends the loop if the event never arrives. With a retry every 0.05 s, the bound
    // below is 0.061 s, so six frames of 0.01 s are the most allowed; the last 0.001 absorbs
    // rounding.
    int frames = 0;
    while (received.empty() && frames < 100) {
        step(1);
        ++frames;
    }
    EXPECT_EQ(received, (std::vector<std::string>{"A:hello"}));
    // Timers fire on frame boundaries, so the retry lands in the first frame that ends at or after 0.05 s.
    EXPECT_LE(frames * 0.01f, EventDispatcherHelper::RETRY_INTERVAL + 0.01f + 0.001f);
    // Further frames would reveal a retry that kept running after delivery.
    step(20);
    EXPECT_EQ(received.size(), 1u);
}

// No frame is stepped before the check, and the listener gets the very pointer that was sent, with
// no Variant around it. It refers to locals of this test, so "raw" must not be sent after the body
// ends.
TEST_F(HelperTest, APointerEventIsDispatchedAtOnce) {
    int payload = 42;
    int* seen = nullptr;
    EventDispatcherHelper::getInstance()->addEventListener(
        "raw", [&](engine::NamedEvent* event) { seen = static_cast<int*>(event->getUserData()); }, targetB);
    EventDispatcherHelper::getInstance()->dispatchEvent("raw", static_cast<void*>(&payload));
    EXPECT_EQ(seen, &payload);
}
