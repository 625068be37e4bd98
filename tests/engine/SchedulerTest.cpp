/*
 * Drives a Scheduler directly, without the App, and checks when timers and per-frame updates are
 * called. TimerRun advances it in frames of 1/60 s and notes each call as "name@frame", so timing
 * and order are compared in one list. A timer is identified by its target and key together, and a
 * target is nothing but an address. Several tests change the set of timers from inside a callback,
 * which the scheduler must survive while it is going through them.
 */
#include "engine/core/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::Scheduler;

namespace {
// Steps the scheduler in 1/60 s frames and records, per frame, which timers fired.
struct TimerRun {
    Scheduler scheduler;
    std::vector<std::string> fired;
    int frame = 0;
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            // Counted up before the update, so a timer that fires in the first update is noted as
            // "@1".
            ++frame;
            scheduler.update(1.0f / 60.0f);
        }
    }
    Scheduler::Callback record(const std::string& name) {
        // The callback keeps a pointer to this TimerRun, which must therefore stay in place while
        // its timers are scheduled.
        return [this, name](float) { fired.push_back(name + "@" + std::to_string(frame)); };
    }
};
// Only their addresses are used, to tell targets apart.
int targetA, targetB;
}  // namespace

// Two targets use the key "k1" without replacing each other's timer. Both come due on the same
// frame and fire in the order they were scheduled.
TEST(SchedulerTest, OneShotTimersFireOnceAfterTheirDelayInSchedulingOrder) {
    TimerRun run;
    run.scheduler.schedule(run.record("first"), &targetA, "k1", {.delay = 0.1f});
    run.scheduler.schedule(run.record("second"), &targetB, "k1", {.delay = 0.1f});
    run.scheduler.schedule(run.record("late"), &targetA, "k2", {.delay = 0.5f});
    run.frames(60);
    // 0.1 s is reached on frame 6 (6/60), 0.5 s on frame 30.
    EXPECT_EQ(run.fired, (std::vector<std::string>{"first@6", "second@6", "late@30"}));
}

TEST(SchedulerTest, RepeatsIntervalsPausesAndUnschedules) {
    TimerRun run;
    // With no delay the first call comes in the first update, and repeat counts the calls after
    // it: 1 + 2 = 3.
    run.scheduler.schedule(run.record("tick"), &targetA, "tick", {.interval = 0.25f, .repeat = 2});
    run.frames(2);
    run.scheduler.pauseTarget(&targetA);
    // 30 frames are 0.5 s, time enough for both remaining calls if the pause did not hold them
    // back.
    run.frames(30);
    run.scheduler.resumeTarget(&targetA);
    run.frames(60);
    // Fires at once, then every 0.25 s of unpaused time, three times in all.
    ASSERT_EQ(run.fired.size(), 3u);
    EXPECT_EQ(run.fired[0], "tick@1");
    EXPECT_FALSE(run.scheduler.isScheduled("tick", &targetA));

    TimerRun cancelled;
    cancelled.scheduler.schedule(cancelled.record("never"), &targetA, "k", {.delay = 0.1f});
    cancelled.scheduler.unscheduleAllForTarget(&targetA);
    cancelled.frames(20);
    EXPECT_TRUE(cancelled.fired.empty());
}

TEST(SchedulerTest, CallbacksMayRescheduleAndUnscheduleThemselves) {
    TimerRun run;
    int count = 0;
    // Declared before it is assigned, because the lambda refers to it by reference to schedule
    // itself again under the same key. It must outlive the timers, which call it up to three
    // times.
    Scheduler::Callback again;
    again = [&](float) {
        ++count;
        if (count < 3) run.scheduler.schedule(again, &targetA, "again", {.delay = 0.05f});
    };
    run.scheduler.schedule(again, &targetA, "again", {.delay = 0.05f});
    // An interval of 0 means every frame, but the timer removes itself while its own callback is
    // still running.
    run.scheduler.schedule([&](float) { run.scheduler.unschedule("self", &targetB); }, &targetB, "self", {.interval = 0, .repeat = engine::Scheduler::REPEAT_FOREVER});
    run.frames(60);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(run.scheduler.isScheduled("self", &targetB));
}

TEST(SchedulerTest, AFinishedTimerMayOwnWhatUnschedulesOnDestruction) {
    // A one-shot timer holding the last reference to an object (a node, say) whose destructor
    // unschedules its own timers while the finished timer is being thrown away.
    TimerRun run;
    struct Owner {
        Scheduler& scheduler;
        ~Owner() { scheduler.unscheduleAllForTarget(this); }
    };
    // The temporary Owner is destroyed at once and unschedules for its own address, before any
    // timer exists.
    auto owner = std::make_shared<Owner>(Owner{run.scheduler});
    run.scheduler.schedule(run.record("owned"), owner.get(), "tick", {.interval = 1.0f, .repeat = engine::Scheduler::REPEAT_FOREVER});
    // The copy in this lambda becomes the last reference after owner.reset(). The timer fires on
    // frame 3, and throwing it away destroys the Owner, whose destructor calls back into the
    // scheduler.
    run.scheduler.schedule([owner](float) {}, &targetA, "last", {.delay = 0.05f});
    run.scheduler.schedule(run.record("other"), &targetB, "other", {.delay = 0.1f});
    owner.reset();
    // The repeating timer would be due again after 1 s, about frame 61, so 70 frames are enough to
    // notice a tick that should be gone. "other@6" shows that the remaining timers are unharmed.
    run.frames(70);
    EXPECT_EQ(run.fired, (std::vector<std::string>{"owned@1", "other@6"})) << "no tick after its owner went";
    EXPECT_FALSE(run.scheduler.isScheduled("last", &targetA));
    EXPECT_FALSE(run.scheduler.isScheduled("tick", nullptr));
}

// Lower priorities run first. The two updates at 5 keep the order they were scheduled in, and
// removing one leaves the others in place.
TEST(SchedulerTest, UpdatesRunByPriorityThenOrder) {
    Scheduler scheduler;
    std::vector<std::string> order;
    scheduler.scheduleUpdate(&targetA, [&](float) { order.push_back("a5"); }, {.priority = 5});
    scheduler.scheduleUpdate(&targetB, [&](float) { order.push_back("b-1"); }, {.priority = -1});
    int targetC;
    scheduler.scheduleUpdate(&targetC, [&](float) { order.push_back("c5"); }, {.priority = 5});
    scheduler.update(0.016f);
    EXPECT_EQ(order, (std::vector<std::string>{"b-1", "a5", "c5"}));
    scheduler.unscheduleUpdate(&targetA);
    order.clear();
    scheduler.update(0.016f);
    EXPECT_EQ(order, (std::vector<std::string>{"b-1", "c5"}));
}
