#pragma once
// SchedulerHelper: runs a function once on the main thread after a delay, without a node to own
// the timer.
//
//     SchedulerHelper::getInstance()->schedule([this] { reportResult(); }, 1.0f);
//
// A scheduled call cannot be cancelled; whatever it captures must outlive it.
#include <functional>

#include "engine/base/Ref.h"

class SchedulerHelper {
public:
    /// The unique owner of one scheduled call.
    class RandomTarget : public engine::Ref {
    public:
        static RandomTarget* create();

    private:
        RandomTarget() = default;
    };

    static SchedulerHelper* getInstance();

    /// Runs `function` once after `delay` seconds of game time.
    void schedule(std::function<void()> function, float delay);
};
