/*
 * Checks the helpers that read and edit nested Variant containers: lookups by key path, merging,
 * typed reads with defaults, and removal by index. The tests share no state; each builds its own
 * containers and compares whole results, so an unexpected extra or lost entry fails too. Where a
 * helper returns a reference, the test compares addresses to show that no copy is handed out.
 */
#include <gtest/gtest.h>

#include "Support/data/Collections.h"

using engine::Variant;
using engine::VariantMap;
using engine::VariantVector;

// A path is split at slashes and followed one key at a time; anything that cannot be followed
// gives a null Variant. One trailing slash is ignored, so "a/b/" equals "a/b", while "a//" still
// looks up the empty key inside "a". A leading slash asks the outer map for an empty key, which it
// lacks.
TEST(CollectionsTest, KeyPathsDescendThroughMaps) {
    const VariantMap inner{{"b", Variant(5)}, {"", Variant("empty key")}};
    const VariantMap map{{"a", Variant(inner)}, {"s", Variant("text")}};
    struct Case {
        const char* name;
        std::string path;
        Variant expected;
    } cases[] = {
        {"leaf", "a/b", Variant(5)},
        {"whole map", "a", Variant(inner)},
        {"through a scalar", "a/b/c", Variant()},
        {"absent inner key", "a/x", Variant()},
        {"empty path", "", Variant()},
        {"trailing slash", "a/b/", Variant(5)},
        {"leading slash", "/a/b", Variant()},
        {"empty inner key", "a//", Variant("empty key")},
        {"through a string", "s/x", Variant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Collections::getValueForKeyPath(map, c.path), c.expected);
    }
    // Ready-made components are taken as they are, so a final empty one is looked up and not
    // dropped.
    EXPECT_EQ(Collections::getValueForKeyPath(map, std::vector<std::string>{"a", ""}), Variant("empty key"));
    // Misses return a reference to the one shared null, not to a temporary.
    EXPECT_EQ(&Collections::getValueForKeyPath(map, std::vector<std::string>{}), &Variant::Null);
    EXPECT_EQ(&Collections::getValueForKeyPath(map, "missing"), &Variant::Null);
}

// Only two maps under the same key are combined, as "a" shows by keeping "y" and gaining "x". If
// either side is something else the source wins outright: "s" turns from a number into a map, and
// "m" from a map into text. Keys found on one side only are kept.
TEST(CollectionsTest, MergeCombinesNestedMaps) {
    VariantMap destination{{"a", Variant(VariantMap{{"y", Variant(3)}})},
                           {"c", Variant(4)},
                           {"s", Variant(1)},
                           {"m", Variant(VariantMap{{"q", Variant(1)}})}};
    const VariantMap source{{"a", Variant(VariantMap{{"x", Variant(1)}})},
                            {"b", Variant(2)},
                            {"s", Variant(VariantMap{{"z", Variant(9)}})},
                            {"m", Variant("scalar")}};
    Collections::mergeValueMap(destination, source);
    EXPECT_EQ(destination, (VariantMap{{"a", Variant(VariantMap{{"y", Variant(3)}, {"x", Variant(1)}})},
                                       {"c", Variant(4)},
                                       {"s", Variant(VariantMap{{"z", Variant(9)}})},
                                       {"m", Variant("scalar")},
                                       {"b", Variant(2)}}));
}

// The default stands in for an absent key only. A key that is present but null is converted
// instead, giving 0 and not 7.
TEST(CollectionsTest, TypedReadsWithDefaults) {
    VariantMap map{{"n", Variant("12")}, {"f", Variant(false)}, {"d", Variant(2.5)}, {"null", Variant()}};
    EXPECT_EQ(Collections::valueMapGetInt(map, "n", 7), 12);
    EXPECT_EQ(Collections::valueMapGetInt(map, "missing", 7), 7);
    EXPECT_EQ(Collections::valueMapGetInt(map, "null", 7), 0);
    EXPECT_FALSE(Collections::valueMapGetBool(map, "f", true));
    EXPECT_TRUE(Collections::valueMapGetBool(map, "missing", true));
    EXPECT_EQ(Collections::valueMapGetString(map, "d"), "2.5");
    EXPECT_EQ(Collections::valueMapGetString(map, "missing"), "");
    EXPECT_EQ(Collections::valueMapGetString(map, "missing", "dflt"), "dflt");
    // Every input entry yields one output entry, so positions are preserved; nulls and containers
    // become empty strings.
    EXPECT_EQ(
        Collections::valueVectorToStringVector({Variant(1), Variant("a"), Variant(), Variant(VariantVector{}),
                                                Variant(VariantMap{}), Variant(true)}),
        (std::vector<std::string>{"1", "a", "", "", "", "true"}));

    // The result refers to storage inside the map, so the write through it shows up under "new".
    VariantMap& created = Collections::getOrInsertValueMap(map, "new");
    created.set("k", Variant(1));
    EXPECT_EQ(map.at("new"), Variant(VariantMap{{"k", Variant(1)}}));
    EXPECT_EQ(&Collections::getOrInsertValueMap(map, "new"), &map["new"].asMap());
    // "n" held the text "12"; a value that is not a map is replaced by an empty one, and the old
    // value is lost.
    EXPECT_TRUE(Collections::getOrInsertValueMap(map, "n").empty());
    EXPECT_TRUE(map.at("n").isMap());
}

// Positions refer to the container as it was before any removal, and may come in any order.
// Repeated and out-of-range ones do no harm: {2, 9, 2, -1} removes just "c".
TEST(CollectionsTest, EraseIndicesKeepsTheOrderOfTheRest) {
    struct Case {
        const char* name;
        std::vector<int> indices;
        std::vector<std::string> expected;
        std::vector<int> sortedIndices;
    } cases[] = {
        {"two positions", {3, 1}, {"a", "c", "e"}, {1, 3}},
        {"none", {}, {"a", "b", "c", "d", "e"}, {}},
        {"first and last", {4, 0}, {"b", "c", "d"}, {0, 4}},
        {"all", {0, 1, 2, 3, 4}, {}, {0, 1, 2, 3, 4}},
        {"repeated and out of range", {2, 9, 2, -1}, {"a", "b", "d", "e"}, {-1, 2, 2, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> container{"a", "b", "c", "d", "e"};
        // A copy is needed because the call sorts the caller's index list in place, duplicates
        // included.
        std::vector<int> indices = c.indices;
        Collections::eraseIndices(container, indices);
        EXPECT_EQ(container, c.expected);
        EXPECT_EQ(indices, c.sortedIndices);
    }
    // The same helper accepts other element and index types.
    VariantVector values{Variant(1), Variant(2), Variant(3)};
    std::vector<size_t> positions{1};
    Collections::eraseIndices(values, positions);
    EXPECT_EQ(values, (VariantVector{Variant(1), Variant(3)}));
}
