#pragma once
// ValueSerialization: Variant maps and vectors to and from the text of an XML property list.
//
//     std::string text = ValueSerialization::dataForValueMap(values);
//     engine::VariantMap back = ValueSerialization::valueMapFromData(text);
//
// Integers, reals (floats with 7 digits after the point, doubles with 16), booleans, strings,
// vectors and maps are written; null, byte and integer-keyed map values are not. Reals read
// back as doubles with at most seven digits after the point. Text that is not well-formed XML
// reads as an empty result, never an error, and a document of another shape as what of it is a
// plist (elements of other names are looked through); containers nested deeper than MAX_DEPTH
// are refused (the writer answers "", the reader an empty result). Strings and keys are written
// with engine::xml::appendEscaped, so any text reads back exactly (a zero byte is dropped).
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/base/Variant.h"

namespace ValueSerialization {

constexpr const char* ARRAY_NODE = "array";
constexpr const char* STRING_NODE = "string";
constexpr const char* INTEGER_NODE = "integer";
constexpr const char* REAL_NODE = "real";
constexpr const char* DICT_NODE = "dict";
constexpr const char* KEY_NODE = "key";
constexpr const char* TRUE_NODE = "true";
constexpr const char* FALSE_NODE = "false";

/// Deepest nesting of dicts and arrays written or read (the reader's own element-depth limit,
/// engine::xml::MAX_DEPTH, is deeper).
constexpr size_t MAX_DEPTH = 512;

std::string dataForValueMap(const engine::VariantMap& map);
std::string dataForValueVector(const engine::VariantVector& vector);

engine::VariantMap valueMapFromData(std::string_view data);
engine::VariantVector valueVectorFromData(std::string_view data);

}  // namespace ValueSerialization
