#pragma once
// A cyclic list of numbers: the value starts at the first entry and every touch moves to the
// next, wrapping after the last. Time does not change it.
#include <cstdint>
#include <vector>

#include "Classes/DynamicValue.h"

class QueryDependedValue : public DynamicValue {
public:
    /// `values` must not be empty; an empty list asserts and the value then reads 0.
    explicit QueryDependedValue(std::vector<float> values);

    void touch() override;
    float getFloatValue() const override;

    uint32_t getIndex() const { return index_; }
    const std::vector<float>& getValues() const { return values_; }

private:
    uint32_t index_ = 0;
    std::vector<float> values_;
};
