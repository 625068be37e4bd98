// Dynamic values as the level file writes them: each case parses one JSON form, then applies
// a script of taps and time steps and checks the value after every step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/ConstantValue.h"
#include "Classes/JsonLevelParser.h"
#include "Classes/QueryDependedValue.h"
#include "Classes/TimeDependedValue.h"
#include "tests/TestSupport.h"

namespace {

// The document is destroyed when this returns, so the value handed back must hold its own copies
// of the numbers. A parse error is reported with EXPECT because ASSERT cannot be used in a
// function that returns a result.
std::shared_ptr<DynamicValue> valueFromJson(const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.c_str());
    EXPECT_FALSE(document.HasParseError()) << json;
    return JsonLevelParser().getDynamicValue(document);
}

/// A tap, or time passing when `dt` is set.
struct Step {
    float dt;  // seconds; negative means a touch
    float expected;
};
// Compared with == in the test body, which is exact because the tables use this same constant.
// Another negative `dt` would go to update() instead of touch().
constexpr float TOUCH = -1;

struct ScriptCase {
    const char* name;
    const char* json;
    float initial;
    std::vector<Step> steps;
};

class DynamicValueScript : public testing::TestWithParam<ScriptCase> {};

// The steps run on one object, so an expected value depends on all the steps before it. The
// initial value is checked before the first step.
TEST_P(DynamicValueScript, FollowsTapsAndTime) {
    const ScriptCase& c = GetParam();
    auto value = valueFromJson(c.json);
    ASSERT_TRUE(value);
    EXPECT_FLOAT_EQ(value->getFloatValue(), c.initial);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        if (step.dt == TOUCH)
            value->touch();
        else
            value->update(step.dt);
        EXPECT_FLOAT_EQ(value->getFloatValue(), step.expected) << "after step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DynamicValueScript,
    testing::Values(
        ScriptCase{
            "ConstantIgnoresTapsAndTime", "0.25", 0.25f, {{TOUCH, 0.25f}, {10, 0.25f}, {TOUCH, 0.25f}}},
        ScriptCase{"IntegerConstant", "-2", -2, {{TOUCH, -2}, {1, -2}}},
        ScriptCase{
            "TapListCycles", "[0.25, -0.25]", 0.25f, {{TOUCH, -0.25f}, {TOUCH, 0.25f}, {TOUCH, -0.25f}}},
        ScriptCase{
            "TapListIgnoresTime", "[1, 2, 3]", 1, {{100, 1}, {TOUCH, 2}, {5, 2}, {TOUCH, 3}, {TOUCH, 1}}},
        ScriptCase{"TimeListSwitchesOnlyWhenExceeded",
                   R"({"values": [1, 2], "durations": [0.5, 0.5]})",
                   1,
                   {{0.25f, 1}, {0.25f, 1}, {0.125f, 2}, {0.375f, 2}, {0.125f, 1}, {0.25f, 1}, {0.375f, 2}}},
        ScriptCase{"TimeListIgnoresTaps",
                   R"({"values": [1, 2], "durations": [0.5, 0.5]})",
                   1,
                   {{TOUCH, 1}, {0.75f, 2}, {TOUCH, 2}}},
        ScriptCase{"OneEntryPerUpdate",
                   R"({"values": [1, 2, 3], "durations": [1, 1, 1]})",
                   1,
                   {{5, 2}, {0.001f, 3}, {0.001f, 1}, {0.001f, 1}}},
        ScriptCase{"SingleEntryNeverChanges",
                   R"({"values": [7], "durations": [1]})",
                   7,
                   {{0.5f, 7}, {0.75f, 7}, {2, 7}}},
        ScriptCase{"SurplusDurationsUnused",
                   R"({"values": [1, 2], "durations": [1, 1, 100]})",
                   1,
                   {{1.5f, 2}, {1, 1}, {1.5f, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A step of 5 passes both switch times, 0.5 and 1.0, yet the index moves by one. The clock keeps
// the 5, so the entry is already overdue at the next update.
TEST(TimeDependedValue, BigStepMovesOneEntryAndKeepsTheTime) {
    TimeDependedValue value({1, 2}, {0.5f, 0.5f});
    value.update(5);
    EXPECT_EQ(value.getIndex(), 1u);
    EXPECT_FLOAT_EQ(value.getFloatValue(), 2);
    EXPECT_FLOAT_EQ(value.getElapsed(), 5);
    EXPECT_FLOAT_EQ(value.getNextSwitchTime(), 1.0f);
}

// Carrying the remainder over would leave the clock at 0.25 here, so this pins the reset to 0
// along with the first switch time coming back into force.
TEST(TimeDependedValue, ClockRestartsFromZeroWhenTheCycleWraps) {
    TimeDependedValue value({1, 2}, {0.5f, 0.5f});
    value.update(0.75f);  // to entry 1
    value.update(0.5f);   // 1.25 > 1.0: wraps, the 0.25 past the end is dropped
    EXPECT_EQ(value.getIndex(), 0u);
    EXPECT_FLOAT_EQ(value.getElapsed(), 0);
    EXPECT_FLOAT_EQ(value.getNextSwitchTime(), 0.5f);
}

TEST(TimeDependedValue, SwitchTimesAreRunningSums) {
    TimeDependedValue value({1, 2, 3}, {0.5f, 0.25f, 2});
    EXPECT_EQ(value.getSwitchTimes(), (std::vector<float>{0.5f, 0.75f, 2.75f}));
    EXPECT_FLOAT_EQ(value.getNextSwitchTime(), 0.5f);
}

// Lists that cannot work must never index out of range: the value reads 0 and stays there.
struct BrokenListCase {
    const char* name;
    std::vector<float> values;
    std::vector<float> durations;
    // What getValues() must return once the constructor has dealt with the mismatch, not the list
    // passed in.
    std::vector<float> expectedValues;
};

class BrokenTimeList : public testing::TestWithParam<BrokenListCase> {};

TEST_P(BrokenTimeList, StaysInRange) {
    const BrokenListCase& c = GetParam();
    // Must exist before the value is built, since the failed assertion counted below is logged by
    // the constructor.
    testing_support::LogCapture log;
    TimeDependedValue value(c.values, c.durations);
    EXPECT_EQ(value.getValues(), c.expectedValues);
    EXPECT_EQ(log.count("Assertion failed"), 1u);
    // Enough steps to go round the trimmed list {1} several times: with a duration of 1 the clock
    // goes 1, 2 and wraps on every second update.
    for (int i = 0; i < 10; ++i) value.update(1);
    if (c.expectedValues.empty()) {
        EXPECT_FLOAT_EQ(value.getFloatValue(), 0);
    }
    // An empty list has size 0, which no index is below, so the bound is raised to 1 and the index
    // has to stay at 0.
    EXPECT_LT(value.getIndex(), std::max<size_t>(1, c.expectedValues.size()));
}

INSTANTIATE_TEST_SUITE_P(Limits, BrokenTimeList,
                         testing::Values(BrokenListCase{"NoValues", {}, {1, 2}, {}},
                                         BrokenListCase{"NoDurations", {1, 2}, {}, {}},
                                         BrokenListCase{"FewerDurations", {1, 2, 3}, {1}, {1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QueryDependedValue, EmptyListReadsZeroAndTouchIsSafe) {
    testing_support::LogCapture log;
    QueryDependedValue value({});
    EXPECT_EQ(log.count("Assertion failed"), 1u);
    value.touch();
    value.touch();
    EXPECT_FLOAT_EQ(value.getFloatValue(), 0);
}

// Forms the parser does not turn into a value at all.
struct NoValueCase {
    const char* name;
    const char* json;
    size_t warnings;
};

class NoDynamicValue : public testing::TestWithParam<NoValueCase> {};

// Both counts must match, so the expected warnings are also the whole log output.
TEST_P(NoDynamicValue, GivesEmptyPointer) {
    const NoValueCase& c = GetParam();
    testing_support::LogCapture log;
    EXPECT_FALSE(valueFromJson(c.json));
    EXPECT_EQ(log.count("WARNING:"), c.warnings);
    EXPECT_EQ(log.lines.size(), c.warnings);
}

// Values of the wrong scalar type are passed over silently, while a list or object with unusable
// content warns once. FewerDurationsThanValues is refused here, although TimeDependedValue itself
// would trim such a list.
INSTANTIATE_TEST_SUITE_P(
    Forms, NoDynamicValue,
    testing::Values(NoValueCase{"String", R"("0.5")", 0}, NoValueCase{"Boolean", "true", 0},
                    NoValueCase{"Null", "null", 0}, NoValueCase{"EmptyTapList", "[]", 1},
                    NoValueCase{"ObjectWithoutValues", R"({"durations": [1]})", 1},
                    NoValueCase{"ObjectWithoutDurations", R"({"values": [1, 2]})", 1},
                    NoValueCase{"EmptyObject", "{}", 1},
                    NoValueCase{"FewerDurationsThanValues", R"({"values": [1, 2], "durations": [1]})", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Unreadable elements keep their place as 0 instead of being dropped, so the later 2.5 is still
// reached on the third tap.
TEST(JsonLevelParser, ListElementsThatAreNotNumbersReadAsZero) {
    auto value = valueFromJson(R"([1, "x", null, 2.5])");
    auto* list = dynamic_cast<QueryDependedValue*>(value.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getValues(), (std::vector<float>{1, 0, 0, 2.5f}));
}

}  // namespace
