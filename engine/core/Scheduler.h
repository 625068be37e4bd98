#pragma once
// Per-frame updates and timers, keyed by (target, key). Targets are opaque pointers that the
// scheduler never dereferences. Callbacks may schedule and unschedule freely while running.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// When a timer fires. The zero value is valid: once, on the next frame.
struct TimerDef {
    /// Seconds between firings (0 = every frame).
    float interval = 0;
    /// Further firings after the first (0 = once, REPEAT_FOREVER).
    unsigned repeat = 0;
    /// Seconds before the first firing.
    float delay = 0;
    /// Starts paused (a paused target's timers start paused anyway).
    bool paused = false;
};

/// What a per-frame update runs with. The zero value is valid.
struct UpdateDef {
    /// Lower priorities run first.
    int priority = 0;
    bool paused = false;
};

class Scheduler {
public:
    using Callback = std::function<void(float elapsedSeconds)>;
    static constexpr unsigned REPEAT_FOREVER = std::numeric_limits<unsigned>::max();

    /// A timer keyed by (target, key). Scheduling an existing pair again replaces its interval,
    /// repeat and delay and keeps its callback slot.
    ///
    ///     scheduler.schedule(tick, this, "tick", {.interval = 0.25f, .repeat = Scheduler::REPEAT_FOREVER});
    void schedule(Callback callback, void* target, const std::string& key, const TimerDef& when);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    /// The target's per-frame update; lower priorities run first, then order of scheduling.
    void scheduleUpdate(void* target, Callback update, const UpdateDef& def = {});
    void unscheduleUpdate(void* target);

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    /// Advances every update and timer by dt seconds (scaled by the time scale).
    void update(float dt);
    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

private:
    struct Timer {
        Callback callback;
        void* target = nullptr;
        std::string key;
        float interval = 0, delay = 0, elapsed = 0;
        unsigned repeat = 0, timesFired = 0;
        uint64_t generation = 0;  // bumped when rescheduled, so a firing in flight does not end it
        bool delayDone = false, paused = false, removed = false;
    };
    struct Update {
        Callback callback;
        void* target = nullptr;
        int priority = 0;
        uint64_t order = 0;
        bool paused = false, removed = false;
    };

    Timer* findTimer(const std::string& key, void* target) const;
    bool fireTimer(Timer& timer, float dt);  // answers whether the timer is finished
    void compact();

    std::vector<std::unique_ptr<Timer>> timers_;
    std::vector<std::unique_ptr<Update>> updates_;
    std::vector<void*> pausedTargets_;
    uint64_t nextOrder_ = 0;
    float timeScale_ = 1.0f;
    int updating_ = 0;
    bool needsCompaction_ = false;
    bool updatesNeedSort_ = false;
};

}  // namespace engine
