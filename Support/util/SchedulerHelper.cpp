#include "Support/util/SchedulerHelper.h"

#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/App.h"
#include "engine/core/Scheduler.h"

SchedulerHelper::RandomTarget* SchedulerHelper::RandomTarget::create() {
    auto* target = new RandomTarget();
    target->autorelease();
    return target;
}

SchedulerHelper* SchedulerHelper::getInstance() {
    static SchedulerHelper instance;
    return &instance;
}

void SchedulerHelper::schedule(std::function<void()> function, float delay) {
    ENGINE_ASSERT(function, "SchedulerHelper::schedule needs a function to run");
    if (!function) return;
    // The timer's callback holds the target: it is released when the scheduler drops the timer
    // after its one firing (or when all timers are dropped), so no target outlives its call.
    engine::RefPtr<RandomTarget> target(RandomTarget::create());
    const std::string key = std::to_string(lrand48());
    engine::App::getInstance().getScheduler().schedule(
        [function = std::move(function), target](float) { function(); }, target.get(), key, {.delay = delay});
}
