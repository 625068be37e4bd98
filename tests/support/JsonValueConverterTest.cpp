/*
 * Checks how JSON text and ready-parsed rapidjson documents become Variant values. Tables of cases
 * go through fromJsonString, and text that rapidjson itself can parse is also converted with
 * fromJson, so the two entry points are held to one answer. Text that is malformed or nested too
 * deeply is expected to come back as a null Variant. The last test covers the helpers that return
 * a bare map or vector.
 */
#include <gtest/gtest.h>

#include "Support/data/JsonValueConverter.h"
#include "tests/TestSupport.h"

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;
using JsonValueConverter::fromJsonString;

namespace {
// Repeats open and close depth times around inner, so nested("[", "]", 2, "1") gives "[[1]]". An
// empty close leaves the text unclosed.
std::string nested(const std::string& open, const std::string& close, size_t depth,
                   const std::string& inner) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (size_t i = 0; i < depth; ++i) text += close;
    return text;
}
}  // namespace

// The spelling of a number decides its type: "5" gives an integer, while "5.0" and "1e2" give
// doubles. Whole numbers outside the 32-bit range become doubles too, as 3000000000 does. The
// smallest integer is written -2147483647 - 1 because 2147483648 does not fit an int before the
// minus is applied.
TEST(JsonValueConverterTest, ConvertsEachKind) {
    struct Case {
        const char* name;
        std::string json;
        Variant expected;
    } cases[] = {
        {"integer", "5", Variant(5)},
        {"negative integer", "-2147483648", Variant(-2147483647 - 1)},
        {"largest integer", "2147483647", Variant(2147483647)},
        {"beyond the range", "3000000000", Variant(3000000000.0)},
        {"below the range", "-3000000000", Variant(-3000000000.0)},
        {"huge", "18446744073709551615", Variant(18446744073709551615.0)},
        {"with a fraction", "5.0", Variant(5.0)},
        {"with an exponent", "1e2", Variant(100.0)},
        {"true", "true", Variant(true)},
        {"false", " false ", Variant(false)},
        {"null", "null", Variant()},
        {"string", "\"Привет \\u0416 \\\"q\\\"\"", Variant("Привет Ж \"q\"")},
        {"string ends at a zero", "\"ab\\u0000cd\"", Variant("ab")},
        {"array", "[1, \"x\", [], {}]",
         Variant(VariantVector{Variant(1), Variant("x"), Variant(VariantVector{}), Variant(VariantMap{})})},
        {"object", "{\"a\": 5, \"b\": 5.0, \"c\": 1e2, \"d\": 3000000000}",
         Variant(VariantMap{
             {"a", Variant(5)}, {"b", Variant(5.0)}, {"c", Variant(100.0)}, {"d", Variant(3000000000.0)}})},
        {"repeated member replaces in place", "{\"a\": 1, \"b\": 2, \"a\": 3}",
         Variant(VariantMap{{"a", Variant(3)}, {"b", Variant(2)}})},
        {"member name ends at a zero", "{\"k\\u0000x\": 1}", Variant(VariantMap{{"k", Variant(1)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant value = fromJsonString(c.json);
        EXPECT_EQ(value, c.expected);
        // The type is compared on its own, so an integer returned where a double is due fails here
        // however equality treats the two.
        EXPECT_EQ(value.getType(), c.expected.getType());

        rapidjson::Document document;
        document.Parse(c.json.data(), c.json.size());
        // A fatal check, because a document with a parse error holds no value worth converting.
        ASSERT_FALSE(document.HasParseError());
        EXPECT_EQ(JsonValueConverter::fromJson(document), c.expected);
    }
    // Members keep the order of the text, here z, a, m, and are not sorted by name.
    Variant ordered = fromJsonString("{\"z\": 1, \"a\": 2, \"m\": 3}");
    std::vector<std::string> keys;
    for (const auto& entry : ordered.asMap()) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
}

// The text "null" also converts to a null Variant, so a caller cannot tell it from malformed text
// by the result. The zero-byte case passes its length of 7 explicitly; built from a plain C string
// it would end at the zero and leave a valid "[1]".
TEST(JsonValueConverterTest, MalformedTextGivesNullQuietly) {
    struct Case {
        const char* name;
        std::string json;
    } cases[] = {
        {"empty", ""},
        {"lone brace", "{"},
        {"truncated array", "[1, 2"},
        {"second value", "1 2"},
        {"missing member value", "{\"a\": }"},
        {"trailing comma", "[1,]"},
        {"comment", "[1] // no"},
        {"single quotes", "{'a': 1}"},
        {"not a number", "NaN"},
        {"number too big", "1e400"},
        {"bad escape", "\"\\x\""},
        {"text after a zero byte", std::string("[1]\0[2]", 7)},
        {"bare word", "nul"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so each case is judged by its own log lines.
        testing_support::LogCapture log;
        EXPECT_TRUE(fromJsonString(c.json).isNull());
        EXPECT_TRUE(log.lines.empty());
    }
}

// The limit is inclusive and counts containers: MAX_DEPTH arrays around a 1 are accepted, one more
// is not, and the scalar inside adds no level.
TEST(JsonValueConverterTest, NestingDeeperThanTheLimitIsMalformed) {
    const size_t limit = JsonValueConverter::MAX_DEPTH;
    struct Case {
        const char* name;
        std::string json;
        bool accepted;
    } cases[] = {
        {"arrays at the limit", nested("[", "]", limit, "1"), true},
        {"arrays beyond the limit", nested("[", "]", limit + 1, "1"), false},
        {"objects at the limit", nested("{\"k\":", "}", limit, "1"), true},
        {"objects beyond the limit", nested("{\"k\":", "}", limit + 1, "1"), false},
        {"arrays 100000 deep", nested("[", "]", 100000, ""), false},
        {"objects 100000 deep", nested("{\"a\":", "}", 100000, "null"), false},
        {"unclosed 100000 deep", nested("[", "", 100000, ""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the accepted texts is a bare null, so a non-null result is a fair sign of
        // acceptance.
        EXPECT_EQ(!fromJsonString(c.json).isNull(), c.accepted);

        // A document parsed elsewhere is held to the same limit when converted.
        rapidjson::Document document;
        // The iterative parser keeps its state off the call stack, so the texts 100000 levels deep
        // can be parsed here without recursion.
        document.Parse<rapidjson::kParseIterativeFlag>(c.json.data(), c.json.size());
        // The unclosed text ends in a parse error and leaves nothing to convert.
        if (!document.HasParseError()) {
            EXPECT_EQ(!JsonValueConverter::fromJson(document).isNull(), c.accepted);
        }
    }
    // Steps down through limit arrays to show that the 7 sits at the very bottom and no level was
    // dropped or merged on the way.
    Variant atLimit = fromJsonString(nested("[", "]", limit, "7"));
    const Variant* inner = &atLimit;
    for (size_t i = 0; i < limit; ++i) inner = &inner->asVector().at(0);
    EXPECT_EQ(*inner, Variant(7));
}

// A value of the wrong kind gives an empty container, not an error: the list asked for as an
// object, and the map asked for as an array.
TEST(JsonValueConverterTest, ObjectAndArrayHelpers) {
    rapidjson::Document document;
    document.Parse("{\"list\": [1, 2.5], \"map\": {\"x\": \"y\"}}");
    EXPECT_EQ(JsonValueConverter::fromJsonObject(document["map"]), (VariantMap{{"x", Variant("y")}}));
    EXPECT_EQ(JsonValueConverter::fromJsonArray(document["list"]), (VariantVector{Variant(1), Variant(2.5)}));
    EXPECT_TRUE(JsonValueConverter::fromJsonObject(document["list"]).empty());
    EXPECT_TRUE(JsonValueConverter::fromJsonArray(document["map"]).empty());
}
