#pragma once
// A cyclic list of numbers, each held for its own duration (seconds). Entry i holds while the
// time into the cycle is at most durations[0] + ... + durations[i]; the switch happens on the
// first update that exceeds that sum, at most one entry per update, and the clock restarts
// from 0 (the time past the end is dropped) when the cycle wraps. Taps do not change it.
#include <cstdint>
#include <vector>

#include "Classes/DynamicValue.h"

class TimeDependedValue : public DynamicValue {
public:
    /// `values` must not be empty and needs one duration per value (surplus durations are
    /// ignored). Values without a duration are dropped with an assertion; with none left the
    /// value reads 0.
    TimeDependedValue(std::vector<float> values, const std::vector<float>& durations);

    void update(float dt) override;
    float getFloatValue() const override;

    uint32_t getIndex() const { return index_; }
    /// Seconds into the current cycle.
    float getElapsed() const { return elapsed_; }
    /// When the current entry ends, seconds into the cycle.
    float getNextSwitchTime() const { return nextSwitchTime_; }
    const std::vector<float>& getValues() const { return values_; }
    /// Running sums of the durations, summed in float in order.
    const std::vector<float>& getSwitchTimes() const { return switchTimes_; }

private:
    uint32_t index_ = 0;
    float nextSwitchTime_ = 0;
    float elapsed_ = 0;
    std::vector<float> values_;
    std::vector<float> switchTimes_;
};
