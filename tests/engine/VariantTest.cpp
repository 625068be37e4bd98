/*
 * Exercises the engine's Variant and its VariantMap through their public calls: conversions
 * between kinds from a table, map order across replacement and erasure, and assignment from a
 * value nested in the target.
 */
#include "engine/base/Variant.h"

#include <gtest/gtest.h>

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;

TEST(VariantTest, ConversionsBetweenKinds) {
    struct Case {
        const char* name;
        Variant value;
        int asInt;
        double asDouble;
        bool asBool;
        std::string asString;
    };
    // Doubles lose their fraction as integers, 2.5 giving 2. The strings "0" and "false" are false
    // while "yes" is true yet converts to 0, and a vector holding one element still converts to
    // false.
    const Case cases[] = {
        {"null", Variant(), 0, 0.0, false, ""},
        {"integer", Variant(12), 12, 12.0, true, "12"},
        {"zero", Variant(0), 0, 0.0, false, "0"},
        {"double", Variant(2.5), 2, 2.5, true, "2.5"},
        {"float", Variant(0.25f), 0, 0.25, true, "0.25"},
        {"true", Variant(true), 1, 1.0, true, "true"},
        {"numeric string", Variant("12"), 12, 12.0, true, "12"},
        {"string zero", Variant("0"), 0, 0.0, false, "0"},
        {"string false", Variant("false"), 0, 0.0, false, "false"},
        {"other string", Variant("yes"), 0, 0.0, true, "yes"},
        {"vector", Variant(VariantVector{Variant(1)}), 0, 0.0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
}

TEST(VariantTest, MapKeepsInsertionOrderAndReplacesInPlace) {
    VariantMap map;
    // Keys go in from k39 down to k0, so kN holds 39 - N and k21 holds 18. An order sorted by key
    // would fail the loop below.
    for (int i = 0; i < 40; ++i) map.set("k" + std::to_string(39 - i), Variant(i));
    map.set("k39", Variant("first again"));
    int position = 0;
    for (const auto& [key, value] : map) {
        EXPECT_EQ(key, "k" + std::to_string(39 - position));
        ++position;
    }
    EXPECT_EQ(map.size(), 40u);
    EXPECT_EQ(map.at("k39").asString(), "first again");
    EXPECT_TRUE(map.at("missing").isNull());
    EXPECT_EQ(map.erase("k20"), 1u);
    EXPECT_EQ(map.find("k20"), map.end());
    EXPECT_EQ(map.at("k21").asInt(), 18);
    EXPECT_EQ(map.size(), 39u);
}

TEST(VariantTest, SelfAssignmentFromInsideKeepsTheValue) {
    Variant outer(VariantMap{{"inner", Variant(VariantVector{Variant(7)})}});
    Variant inner = outer.asMap().at("inner");
    // The source lives inside the map that this assignment replaces, so its content has to survive
    // the release of the old value.
    outer = outer.asMap().at("inner");
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(outer.asVector().at(0).asInt(), 7);
}
