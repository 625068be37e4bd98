#pragma once
// JsonValueConverter: JSON text or a parsed RapidJSON value to a Variant tree.
//
// Objects become maps (members in document order, a repeated name replacing the earlier value
// in place), arrays vectors, integers within the signed 32-bit range integers, every other
// number a double; strings and member names end at a first zero character. Text that does not
// parse strictly, or that nests objects and arrays deeper than MAX_DEPTH, gives null.
#include <rapidjson/document.h>

#include <cstddef>
#include <string_view>

#include "engine/base/Variant.h"

namespace JsonValueConverter {

constexpr size_t MAX_DEPTH = 512;

engine::Variant fromJsonString(std::string_view text);

engine::Variant fromJson(const rapidjson::Value& value);
/// The object's members as a map (empty when the value is not an object).
engine::VariantMap fromJsonObject(const rapidjson::Value& value);
/// The array's elements as a vector (empty when the value is not an array).
engine::VariantVector fromJsonArray(const rapidjson::Value& value);

}  // namespace JsonValueConverter
