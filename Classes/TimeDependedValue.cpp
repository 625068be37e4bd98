/*
 * Turns the durations into running sums once, so an update only compares the clock with the end of
 * the current entry. Durations 1 and 2 give switch times 1 and 3.
 */
#include "Classes/TimeDependedValue.h"

#include <utility>

#include "engine/base/Log.h"

TimeDependedValue::TimeDependedValue(std::vector<float> values, const std::vector<float>& durations)
    : values_(std::move(values)) {
    switchTimes_.reserve(durations.size());
    float sum = 0;
    for (float duration : durations) {
        sum += duration;
        switchTimes_.push_back(sum);
    }
    ENGINE_ASSERT(!values_.empty(), "TimeDependedValue needs at least one value; the value reads 0");
    ENGINE_ASSERT(values_.size() <= switchTimes_.size(),
                  "TimeDependedValue needs a duration for every value; values without one are dropped");
    // Keeps every index into values_ valid for switchTimes_ as well.
    if (values_.size() > switchTimes_.size()) values_.resize(switchTimes_.size());
    if (!switchTimes_.empty()) nextSwitchTime_ = switchTimes_.front();
}

void TimeDependedValue::update(float dt) {
    if (values_.empty()) return;
    elapsed_ += dt;
    // A clock exactly at the switch time keeps the entry. With switch times 1 and 3, a first dt of
    // 5 moves only to entry 1; the next update wraps to entry 0.
    if (!(elapsed_ > nextSwitchTime_)) return;
    ++index_;
    if (index_ >= values_.size()) {
        index_ = 0;
        elapsed_ = 0;
    }
    nextSwitchTime_ = switchTimes_[index_];
}

float TimeDependedValue::getFloatValue() const {
    return values_.empty() ? 0.0f : values_[index_];
}
