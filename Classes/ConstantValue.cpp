/*
 * Keeps the number given at construction and returns it unchanged.
 */
#include "Classes/ConstantValue.h"

ConstantValue::ConstantValue(float value) : value_(value) {}

float ConstantValue::getFloatValue() const {
    return value_;
}
