/*
 * Runs per-frame callbacks and timers for opaque targets. Each update pass scales the time step,
 * runs the unpaused per-frame entries in priority order, then advances the timers. Unscheduling
 * only flags an entry as removed; compact() erases flagged entries once no pass is running, so
 * callbacks can change the lists while update() walks them. Paused targets are also remembered in
 * a list of their own, which makes entries scheduled later for them start paused.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

namespace engine {

Scheduler::Timer* Scheduler::findTimer(const std::string& key, void* target) const {
    // Skips removed timers, so a key unscheduled during a pass can be scheduled again at once and
    // gets a fresh timer.
    for (const auto& timer : timers_)
        if (!timer->removed && timer->target == target && timer->key == key) return timer.get();
    return nullptr;
}

void Scheduler::schedule(Callback callback, void* target, const std::string& key, const TimerDef& when) {
    const float interval = when.interval;
    const unsigned repeat = when.repeat;
    const float delay = when.delay;
    // Restarting in place resets the progress but leaves the paused flag as it was; when.paused
    // counts only for a new timer.
    if (Timer* existing = findTimer(key, target)) {
        existing->callback = std::move(callback);
        existing->interval = interval;
        existing->repeat = repeat;
        existing->delay = delay;
        existing->elapsed = 0;
        existing->timesFired = 0;
        existing->delayDone = false;
        ++existing->generation;
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->callback = std::move(callback);
    timer->target = target;
    timer->key = key;
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    timer->paused = when.paused || isTargetPaused(target);
    timers_.push_back(std::move(timer));
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* timer = findTimer(key, target)) {
        // The timer object must survive here, because fireTimer may be running this very timer
        // further up the stack.
        timer->removed = true;
        needsCompaction_ = true;
    }
    if (updating_ == 0) compact();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const { return findTimer(key, target) != nullptr; }

void Scheduler::scheduleUpdate(void* target, Callback update, const UpdateDef& def) {
    const int priority = def.priority;
    const bool paused = def.paused;
    for (auto& existing : updates_) {
        if (!existing->removed && existing->target == target) {
            existing->callback = std::move(update);
            existing->priority = priority;
            // The entry keeps its old order number, so among equal priorities it holds its
            // original place.
            updatesNeedSort_ = true;
            return;
        }
    }
    auto entry = std::make_unique<Update>();
    entry->callback = std::move(update);
    entry->target = target;
    entry->priority = priority;
    entry->order = nextOrder_++;
    entry->paused = paused || isTargetPaused(target);
    updates_.push_back(std::move(entry));
    updatesNeedSort_ = true;
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& entry : updates_)
        if (entry->target == target) entry->removed = true;
    needsCompaction_ = true;
    if (updating_ == 0) compact();
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& timer : timers_)
        if (timer->target == target) timer->removed = true;
    // This call also requests the compaction that erases the timers flagged above.
    unscheduleUpdate(target);
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target), pausedTargets_.end());
}

void Scheduler::unscheduleAll() {
    for (auto& timer : timers_) timer->removed = true;
    for (auto& entry : updates_) entry->removed = true;
    pausedTargets_.clear();
    needsCompaction_ = true;
    if (updating_ == 0) compact();
}

void Scheduler::pauseTarget(void* target) {
    if (!isTargetPaused(target)) pausedTargets_.push_back(target);
    for (auto& timer : timers_)
        if (timer->target == target) timer->paused = true;
    for (auto& entry : updates_)
        if (entry->target == target) entry->paused = true;
}

// Clears the flag on every entry of the target, including those that were scheduled with paused
// set.
void Scheduler::resumeTarget(void* target) {
    pausedTargets_.erase(std::remove(pausedTargets_.begin(), pausedTargets_.end(), target), pausedTargets_.end());
    for (auto& timer : timers_)
        if (timer->target == target) timer->paused = false;
    for (auto& entry : updates_)
        if (entry->target == target) entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    return std::find(pausedTargets_.begin(), pausedTargets_.end(), target) != pausedTargets_.end();
}

// Fires at most once per call and keeps the time left over. With delay 1, interval 0.5 and steps
// of 0.4, the third step reaches 1.2 and fires, leaving 0.2; the next reaches 0.6 and fires again,
// leaving 0.1. The callback receives the time before the subtraction, here 1.2 and 0.6.
bool Scheduler::fireTimer(Timer& timer, float dt) {
    timer.elapsed += dt;
    float elapsed = timer.elapsed;
    if (!timer.delayDone) {
        if (timer.elapsed < timer.delay) return false;
        timer.delayDone = true;
        timer.elapsed -= timer.delay;
    } else if (timer.elapsed >= timer.interval) {
        timer.elapsed = timer.interval > 0 ? timer.elapsed - timer.interval : 0;
    } else {
        return false;
    }
    ++timer.timesFired;
    // The first firing is not a repeat: with repeat 2, the third firing makes timesFired 3 and
    // ends the timer.
    bool finished = timer.repeat != REPEAT_FOREVER && timer.timesFired > timer.repeat;
    uint64_t generation = timer.generation;
    Callback callback = timer.callback;  // the callback may reschedule or unschedule its own timer
    callback(elapsed);
    // A callback that rescheduled its own key has bumped the generation, so the restarted timer is
    // kept even if this was its last firing.
    return finished && generation == timer.generation;
}

void Scheduler::update(float dt) {
    dt *= timeScale_;
    // A counter rather than a flag, so a nested update() does not compact the lists under the
    // outer pass.
    ++updating_;
    if (updatesNeedSort_) {
        std::stable_sort(updates_.begin(), updates_.end(), [](const auto& a, const auto& b) {
            return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
        });
        updatesNeedSort_ = false;
    }
    // Entries added during this pass wait for the next frame.
    size_t updateCount = updates_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        // Appending may reallocate the vector, but the entry itself stays put on the heap, so this
        // pointer remains valid during the callback.
        Update* entry = updates_[i].get();
        if (!entry->removed && !entry->paused) {
            Callback callback = entry->callback;  // the entry may be replaced while it runs
            callback(dt);
        }
    }
    // Counted after the updates have run, so a timer they add can fire in this same pass, while
    // one added by a timer callback waits.
    size_t timerCount = timers_.size();
    for (size_t i = 0; i < timerCount; ++i) {
        Timer* timer = timers_[i].get();
        if (timer->removed || timer->paused) continue;
        if (fireTimer(*timer, dt)) {
            timer->removed = true;
            needsCompaction_ = true;
        }
    }
    --updating_;
    if (updating_ == 0) compact();
}

namespace {

/// Moves the removed entries out of `entries`, keeping the order of the rest.
template <typename Entry>
std::vector<std::unique_ptr<Entry>> takeRemoved(std::vector<std::unique_ptr<Entry>>& entries) {
    // The partition must be stable, because the order of the timers is their firing order.
    auto kept = std::stable_partition(entries.begin(), entries.end(), [](const auto& e) { return !e->removed; });
    std::vector<std::unique_ptr<Entry>> removed(std::make_move_iterator(kept), std::make_move_iterator(entries.end()));
    entries.erase(kept, entries.end());
    return removed;
}

}  // namespace

void Scheduler::compact() {
    if (!needsCompaction_) return;
    // Cleared before anything is destroyed, so that a destructor that unschedules can request a
    // compaction of its own.
    needsCompaction_ = false;
    // A callback can hold the last reference to a node whose destructor unschedules (and so
    // compacts) again: the removed entries are destroyed only once both lists are consistent.
    auto removedTimers = takeRemoved(timers_);
    auto removedUpdates = takeRemoved(updates_);
}

}  // namespace engine
