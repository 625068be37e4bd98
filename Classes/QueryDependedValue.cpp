/*
 * Holds a list of values and steps to the next one on each touch.
 */
#include "Classes/QueryDependedValue.h"

#include <utility>

#include "engine/base/Log.h"

QueryDependedValue::QueryDependedValue(std::vector<float> values) : values_(std::move(values)) {
    ENGINE_ASSERT(!values_.empty(), "QueryDependedValue needs at least one value; the value reads 0");
}

void QueryDependedValue::touch() {
    if (values_.empty()) return;
    // Three values give the indices 0, 1, 2, 0; an empty list would make this a modulo by zero.
    index_ = static_cast<uint32_t>((index_ + 1) % values_.size());
}

float QueryDependedValue::getFloatValue() const {
    return values_.empty() ? 0.0f : values_[index_];
}
