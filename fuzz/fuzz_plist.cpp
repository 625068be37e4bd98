// Any text reads as a plist without crashing, and what it reads as is stable: writing the result
// and reading it back twice gives the same tree both times (the first write normalises reals to
// seven digits after the point).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Support/data/ValueSerialization.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool hasNaN(const engine::Variant& value) {
    switch (value.getType()) {
        case engine::Variant::Type::Double:
            return std::isnan(value.asDouble());
        case engine::Variant::Type::Vector:
            for (const auto& element : value.asVector())
                if (hasNaN(element)) return true;
            return false;
        case engine::Variant::Type::Map:
            for (const auto& entry : value.asMap())
                if (hasNaN(entry.second)) return true;
            return false;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    engine::VariantMap map = ValueSerialization::valueMapFromData(text);
    engine::VariantMap once = ValueSerialization::valueMapFromData(ValueSerialization::dataForValueMap(map));
    engine::VariantMap twice =
        ValueSerialization::valueMapFromData(ValueSerialization::dataForValueMap(once));
    if (!hasNaN(engine::Variant(once))) check(once == twice);

    engine::VariantVector vector = ValueSerialization::valueVectorFromData(text);
    engine::VariantVector vectorOnce =
        ValueSerialization::valueVectorFromData(ValueSerialization::dataForValueVector(vector));
    engine::VariantVector vectorTwice =
        ValueSerialization::valueVectorFromData(ValueSerialization::dataForValueVector(vectorOnce));
    if (!hasNaN(engine::Variant(vectorOnce))) check(vectorOnce == vectorTwice);
    return 0;
}
