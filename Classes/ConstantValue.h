#pragma once
#include "Classes/DynamicValue.h"

/// Always the same number; taps and time leave it alone.
class ConstantValue : public DynamicValue {
public:
    explicit ConstantValue(float value);

    float getFloatValue() const override;

private:
    float value_;
};
