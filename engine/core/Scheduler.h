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

class Scheduler {
public:
    using Callback = std::function<void(float elapsedSeconds)>;
    static constexpr unsigned REPEAT_FOREVER = std::numeric_limits<unsigned>::max();

    /// A timer that first fires after `delay` seconds, then every `interval` seconds (0 = every
    /// frame), `repeat` more times (0 = once). Scheduling an existing (target, key) pair again
    /// replaces its interval, repeat and delay and keeps its callback slot.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    /// Repeats forever.
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    /// The target's per-frame update; lower priorities run first, then order of scheduling.
    void scheduleUpdate(void* target, int priority, bool paused, Callback update);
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
