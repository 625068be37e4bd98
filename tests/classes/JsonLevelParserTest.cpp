// The level file: defaults, segment sizes, number forms, bullet speed forms and the fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/ConstantValue.h"
#include "Classes/JsonLevelParser.h"
#include "Classes/LevelLimits.h"
#include "Classes/QueryDependedValue.h"
#include "Classes/TimeDependedValue.h"
#include "tests/TestSupport.h"

namespace {

// A file that cannot be opened fails the test but still returns an empty text, because ASSERT
// cannot be used in a function with a result. Binary mode hands the parser the bytes as they are
// on disk.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(CLASSES_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Shared definition of the empty level: the defaults used when nothing can be read. The speed is
// checked for null first, and a failure there leaves this helper but not the calling test.
void expectEmptyLevel(const LevelDefinition& level) {
    EXPECT_TRUE(level.orbits.empty());
    EXPECT_TRUE(level.bullets.empty());
    EXPECT_FLOAT_EQ(level.radius, 80);
    EXPECT_TRUE(level.hint.empty());
    ASSERT_TRUE(level.bulletsSpeed);
    EXPECT_FLOAT_EQ(level.bulletsSpeed->getFloatValue(), 1.0f);
}

// Any text that does not hold a level object gives the empty level, silently.
struct EmptyLevelCase {
    const char* name;
    std::string text;
};

class EmptyLevelText : public testing::TestWithParam<EmptyLevelCase> {};

// The parser is expected to stay silent about text it cannot use; explaining the problem is left
// to describeTextProblem() and the loader, so that a bad file does not get reported twice.
TEST_P(EmptyLevelText, GivesDefaults) {
    testing_support::LogCapture log;
    expectEmptyLevel(JsonLevelParser().parse(GetParam().text));
    EXPECT_TRUE(log.lines.empty());
}

// Cases with a radius of 90 would show it if the text were accepted, since the default is 80; this
// is how trailing commas and comments are shown to be refused. EmbeddedNul passes its length, 15,
// because a string built from the bare literal would end at the NUL and lose the closing brace.
// DeepNesting opens 100000 arrays, which must end in the empty level and not in an exhausted
// stack.
INSTANTIATE_TEST_SUITE_P(
    Texts, EmptyLevelText,
    testing::Values(EmptyLevelCase{"EmptyText", ""}, EmptyLevelCase{"EmptyObject", "{}"},
                    EmptyLevelCase{"NotJson", "orbits: none"},
                    EmptyLevelCase{"Truncated", R"({"orbits": [{"spe)"},
                    EmptyLevelCase{"TrailingComma", R"({"radius": 90,})"},
                    EmptyLevelCase{"Comment", "{\"radius\": 90 /* big */}"},
                    EmptyLevelCase{"TopLevelArray", "[1, 2, 3]"}, EmptyLevelCase{"TopLevelNumber", "90"},
                    EmptyLevelCase{"WrongContainerTypes", R"({"orbits": {"a": 1}, "bullets": 3, "hint": 5})"},
                    EmptyLevelCase{"EmbeddedNul", std::string("{\"radius\": 90\0}", 15)},
                    EmptyLevelCase{"DeepNesting", std::string(100000, '[')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonLevelParser, EmptyFixtureFile) {
    expectEmptyLevel(JsonLevelParser().parse(readFixture("empty.json")));
}

// Segment sizes: a segment without "size" takes what is left of the turn.
struct SegmentCase {
    // `sizes` and `colors` are indexed together by segment, so they need the same length; the test
    // compares just `sizes` with the number of segments read.
    const char* name;
    const char* segments;
    std::vector<float> sizes;
    std::vector<int> colors;
};

class SegmentSizes : public testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentSizes, FollowTheRemainder) {
    const SegmentCase& c = GetParam();
    // The list reader alone: a whole level whose remainder runs out is refused (BeyondLimits).
    rapidjson::Document list;
    list.Parse(c.segments);
    ASSERT_FALSE(list.HasParseError()) << c.segments;
    const std::vector<SegmentDefinition> segments = JsonLevelParser().parseSegments(list);
    ASSERT_EQ(segments.size(), c.sizes.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_FLOAT_EQ(segments[i].size, c.sizes[i]) << "segment " << i;
        EXPECT_EQ(segments[i].color, c.colors[i]) << "segment " << i;
    }
}

// The remainder starts at 1 and loses the size of each segment in turn, given or filled in. That
// is why the first segment without a size takes everything and the ones after it get 0. In
// RemainderNotClamped, 1 - 0.75 - 0.5 leaves -0.25, which the list reader passes on as it is;
// refusing it is the job of the level limits. In NonObjectElementsTakeDefaults the 5 takes the
// whole turn, null gets 0, and the explicit 0.5 is still kept although nothing is left.
INSTANTIATE_TEST_SUITE_P(
    Remainder, SegmentSizes,
    testing::Values(
        SegmentCase{
            "NoSizesFirstTakesAll", R"([{"color": 1}, {"color": 2}, {"color": 3}])", {1, 0, 0}, {1, 2, 3}},
        SegmentCase{"LastFillsTheGap",
                    R"([{"size": 0.25, "color": 0}, {"size": 0.25, "color": 1}, {"color": 2}])",
                    {0.25f, 0.25f, 0.5f},
                    {0, 1, 2}},
        SegmentCase{"SizesLeaveAGap",
                    R"([{"size": 0.5, "color": 0}, {"size": 0.25, "color": 1}])",
                    {0.5f, 0.25f},
                    {0, 1}},
        SegmentCase{"RemainderNotClamped",
                    R"([{"size": 0.75}, {"size": 0.5}, {"color": 4}])",
                    {0.75f, 0.5f, -0.25f},
                    {0, 0, 4}},
        SegmentCase{"IntegerSize", R"([{"size": 1, "color": 2}, {"color": 2}])", {1, 0}, {2, 2}},
        SegmentCase{"StringSizeCountsAsAbsent",
                    R"([{"size": 0.25}, {"size": "0.5", "color": 1}])",
                    {0.25f, 0.75f},
                    {0, 1}},
        SegmentCase{"ColorNotAnIntegerReadsZero",
                    R"([{"size": 0.1, "color": 1.5}, {"size": 0.1, "color": "2"}, {"size": 0.1}])",
                    {0.1f, 0.1f, 0.1f},
                    {0, 0, 0}},
        SegmentCase{"NonObjectElementsTakeDefaults",
                    R"([5, null, {"size": 0.5, "color": 3}])",
                    {1, 0, 0.5f},
                    {0, 0, 3}},
        SegmentCase{"EmptyList", "[]", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits: a level beyond any of them is the empty level, as text that is not JSON is, and
// describeTextProblem names what is too much; a level at every limit is read in full.
std::string orbitsText(size_t orbits, size_t segments, const std::string& segment = R"({"size": 0.01})") {
    // The orbits all share one ring text. At the default size of 0.01, even 65 segments cover just
    // 0.65 of the turn, so a case about too many segments does not break the size rule as well.
    std::string ring = "[";
    for (size_t k = 0; k < segments; ++k) ring += (k ? ", " : "") + segment;
    ring += "]";
    std::string text = "[";
    for (size_t k = 0; k < orbits; ++k)
        text += std::string(k ? ", " : "") + R"({"speed": 0.1, "segments": )" + ring + "}";
    return text + "]";
}

// A count of 3 gives "[0, 0, 0]" and a count of 0 gives "[]".
std::string bulletsText(size_t count) {
    std::string text = "[";
    for (size_t k = 0; k < count; ++k) text += k ? ", 0" : "0";
    return text + "]";
}

// `more` is pasted in right after the bullets, so it has to bring its own leading comma, as in `,
// "radius": 160`. The default single bullet keeps cases about orbits from having an empty bullet
// list.
std::string levelText(const std::string& orbits, const std::string& bullets = "[0]",
                      const std::string& more = "") {
    return R"({"orbits": )" + orbits + R"(, "bullets": )" + bullets + more + "}";
}

struct LimitCase {
    const char* name;
    std::string text;
    const char* problem;  // "" when the level is within the limits
};

class BeyondLimits : public testing::TestWithParam<LimitCase> {};

// parse() and describeTextProblem() are given the same text separately and have to agree: a level
// that comes back empty needs a reason, and one within the limits needs none. For accepted levels
// both lists must be filled, since an empty level without a reason would otherwise pass.
TEST_P(BeyondLimits, GiveTheEmptyLevelAndSayWhy) {
    const LimitCase& c = GetParam();
    testing_support::LogCapture log;
    LevelDefinition level = JsonLevelParser().parse(c.text);
    const std::string problem = JsonLevelParser::describeTextProblem(c.text);
    if (*c.problem == '\0') {
        EXPECT_EQ(problem, "");
        EXPECT_FALSE(level.orbits.empty());
        EXPECT_FALSE(level.bullets.empty());
        return;
    }
    expectEmptyLevel(level);
    EXPECT_TRUE(log.lines.empty()) << "the loader gives the one warning";
    // The common prefix is added here, so the table holds just the part that differs between
    // cases.
    EXPECT_EQ(problem, std::string("it is beyond the level limits: ") + c.problem);
}

// The limits themselves are allowed: a size of 1, a width of 40 and a radius of 160 pass, while
// 161 is refused. A size must be above 0, so 0 is refused too. 1e300 is valid JSON but turns into
// infinity as a float, which is why the message says "inf". For a segment without a size the
// remainder is judged instead: 1 - 0.5 - 0.5 leaves 0 and 1 - 0.75 - 0.5 leaves -0.25.
// TooManySegments overfills both of its orbits, yet the first one alone is named. Limits are
// spelled out as numbers in the messages, so changing a constant means editing these texts.
INSTANTIATE_TEST_SUITE_P(
    Levels, BeyondLimits,
    testing::Values(
        LimitCase{"AtEveryLimit",
                  levelText(orbitsText(LevelLimits::MAX_ORBITS, LevelLimits::MAX_SEGMENTS_PER_ORBIT),
                            bulletsText(LevelLimits::MAX_BULLETS), R"(, "radius": 160)"),
                  ""},
        LimitCase{"AWholeTurnAndAWidestRing",
                  levelText(R"([{"speed": 0.1, "width": 40, "segments": [{"size": 1}]}])"), ""},
        LimitCase{"TooManyOrbits", levelText(orbitsText(LevelLimits::MAX_ORBITS + 1, 1)),
                  "it has 9 orbits (at most 8)"},
        LimitCase{"TooManySegments", levelText(orbitsText(2, LevelLimits::MAX_SEGMENTS_PER_ORBIT + 1)),
                  "orbit 1 has 65 segments (at most 64)"},
        LimitCase{"TooManyBullets", levelText(orbitsText(1, 1), bulletsText(LevelLimits::MAX_BULLETS + 1)),
                  "it has 513 bullets (at most 512)"},
        LimitCase{"SizeBeyondATurn", levelText(R"([{"speed": 0.1, "segments": [{"size": 1e9}]}])"),
                  "orbit 1, segment 1: size 1e+09 is not within (0, 1] of a turn"},
        LimitCase{"SizeOverflowsAFloat", levelText(R"([{"speed": 0.1, "segments": [{"size": 1e300}]}])"),
                  "orbit 1, segment 1: size inf is not within (0, 1] of a turn"},
        LimitCase{
            "NegativeSize",
            levelText(
                R"([{"speed": 0.1, "segments": [{"size": 0.5}]}, {"speed": 0.1, "segments": [{"size": 0.1}, {"size": -0.2}]}])"),
            "orbit 2, segment 2: size -0.2 is not within (0, 1] of a turn"},
        LimitCase{"ZeroSize", levelText(R"([{"speed": 0.1, "segments": [{"size": 0}]}])"),
                  "orbit 1, segment 1: size 0 is not within (0, 1] of a turn"},
        LimitCase{"NothingLeftForTheLast",
                  levelText(R"([{"speed": 0.1, "segments": [{"size": 0.5}, {"size": 0.5}, {"color": 1}]}])"),
                  "orbit 1, segment 3 has no size and the earlier ones leave 0 of the turn (it must be more "
                  "than 0)"},
        LimitCase{
            "LessThanNothingLeft",
            levelText(R"([{"speed": 0.1, "segments": [{"size": 0.75}, {"size": 0.5}, {"color": 4}]}])"),
            "orbit 1, segment 3 has no size and the earlier ones leave -0.25 of the turn (it must be more "
            "than 0)"},
        LimitCase{"RadiusTooLarge", levelText(orbitsText(1, 1), "[0]", R"(, "radius": 161)"),
                  "the radius 161 is more than 160"},
        LimitCase{"RingTooWide", levelText(R"([{"speed": 0.1, "width": 1e6, "segments": [{"size": 0.5}]}])"),
                  "orbit 1: the width 1e+06 is more than 40"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the game's own resources rather than the test fixtures, so tightening a limit or adding a
// level that exceeds one fails here with the name of the file.
TEST(JsonLevelParser, EveryShippedLevelIsWithinTheLimits) {
    const std::filesystem::path levels = std::filesystem::path(testing_support::resourcesDir()) / "Levels";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(levels)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(JsonLevelParser::describeTextProblem(text.str()), "") << entry.path();
        ++files;
    }
    // Without this count, an empty folder or a changed file extension would let the test pass with
    // nothing checked.
    EXPECT_GE(files, 100u);
}

// Numbers: any JSON number counts, anything else takes the default.
struct NumberCase {
    const char* name;
    const char* json;
    float radius, rotation, width;
};

class NumberForms : public testing::TestWithParam<NumberCase> {};

// The radius belongs to the level and the other two to its single orbit, so one text covers both
// readers.
TEST_P(NumberForms, ReadOrDefault) {
    const NumberCase& c = GetParam();
    LevelDefinition level = JsonLevelParser().parse(c.json);
    EXPECT_FLOAT_EQ(level.radius, c.radius);
    ASSERT_EQ(level.orbits.size(), 1u);
    EXPECT_FLOAT_EQ(level.orbits[0].rotation, c.rotation);
    EXPECT_FLOAT_EQ(level.orbits[0].width, c.width);
}

// Numbers are not converted from other types: "90" as a string leaves the radius at 80, and `true`
// does not count as 1. Integers, decimals and exponents are equal, so 90, 90.0 and 9e1 give the
// same radius. The defaults are 80 for the radius, 0 for the rotation and 20 for the width.
INSTANTIATE_TEST_SUITE_P(
    Members, NumberForms,
    testing::Values(
        NumberCase{"Integers", R"({"radius": 90, "orbits": [{"speed": 1, "rotation": 1, "width": 30}]})", 90,
                   1, 30},
        NumberCase{"Doubles",
                   R"({"radius": 90.0, "orbits": [{"speed": 1, "rotation": 0.25, "width": 12.5}]})", 90,
                   0.25f, 12.5f},
        NumberCase{"Exponent",
                   R"({"radius": 9e1, "orbits": [{"speed": 1, "rotation": 2.5e-1, "width": 1e1}]})", 90,
                   0.25f, 10},
        NumberCase{"Strings",
                   R"({"radius": "90", "orbits": [{"speed": 1, "rotation": "0.25", "width": "30"}]})", 80, 0,
                   20},
        NumberCase{"Booleans",
                   R"({"radius": true, "orbits": [{"speed": 1, "rotation": false, "width": null}]})", 80, 0,
                   20},
        NumberCase{"Absent", R"({"orbits": [{"speed": 1}]})", 80, 0, 20}),
    [](const auto& info) { return std::string(info.param.name); });

// "bullets_speed" in every form; forms that give no value fall back to the constant 1.0.
enum class Kind { Constant, Taps, Time };

// `value` is the reading before any tap or time step, and `kind` is the class that has to stand
// behind it.
struct BulletsSpeedCase {
    const char* name;
    const char* json;
    Kind kind;
    float value;
    size_t warnings;
};

class BulletsSpeedForms : public testing::TestWithParam<BulletsSpeedCase> {};

TEST_P(BulletsSpeedForms, GiveTheValue) {
    const BulletsSpeedCase& c = GetParam();
    testing_support::LogCapture log;
    LevelDefinition level = JsonLevelParser().parse(c.json);
    ASSERT_TRUE(level.bulletsSpeed);
    EXPECT_FLOAT_EQ(level.bulletsSpeed->getFloatValue(), c.value);
    DynamicValue* value = level.bulletsSpeed.get();
    // The number alone cannot tell the forms apart: [0.5, 2] reads 0.5 at first, just as a
    // constant 0.5 would. The cast shows whether taps or time will move it later.
    switch (c.kind) {
        case Kind::Constant:
            EXPECT_NE(dynamic_cast<ConstantValue*>(value), nullptr);
            break;
        case Kind::Taps:
            EXPECT_NE(dynamic_cast<QueryDependedValue*>(value), nullptr);
            break;
        case Kind::Time:
            EXPECT_NE(dynamic_cast<TimeDependedValue*>(value), nullptr);
            break;
    }
    EXPECT_EQ(log.count("WARNING:"), c.warnings);
}

// A string, boolean or null falls back to 1 silently, while an empty list or an incomplete object
// warns once. Orbit speeds are stricter: there a string warns as well, and the fallback is 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, BulletsSpeedForms,
    testing::Values(BulletsSpeedCase{"Absent", "{}", Kind::Constant, 1, 0},
                    BulletsSpeedCase{"Number", R"({"bullets_speed": 1.5})", Kind::Constant, 1.5f, 0},
                    BulletsSpeedCase{"Integer", R"({"bullets_speed": 2})", Kind::Constant, 2, 0},
                    BulletsSpeedCase{"Array", R"({"bullets_speed": [0.5, 2]})", Kind::Taps, 0.5f, 0},
                    BulletsSpeedCase{"Object",
                                     R"({"bullets_speed": {"values": [3, 4], "durations": [1, 1]}})",
                                     Kind::Time, 3, 0},
                    BulletsSpeedCase{"String", R"({"bullets_speed": "fast"})", Kind::Constant, 1, 0},
                    BulletsSpeedCase{"Boolean", R"({"bullets_speed": true})", Kind::Constant, 1, 0},
                    BulletsSpeedCase{"Null", R"({"bullets_speed": null})", Kind::Constant, 1, 0},
                    BulletsSpeedCase{"EmptyArray", R"({"bullets_speed": []})", Kind::Constant, 1, 1},
                    BulletsSpeedCase{"ObjectWithoutDurations", R"({"bullets_speed": {"values": [3]}})",
                                     Kind::Constant, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// An orbit's speed must always be there for the motion driver: unusable forms stand still (0)
// with exactly one warning.
struct OrbitSpeedCase {
    const char* name;
    const char* orbit;
    float value;
    size_t warnings;
};

class OrbitSpeed : public testing::TestWithParam<OrbitSpeedCase> {};

// The pointer is checked first because the motion driver uses it without a fallback of its own.
// The tap and the 10 seconds must leave the value unchanged, which holds for the constant and for
// the standstill that replaces an unusable form.
TEST_P(OrbitSpeed, IsAlwaysUsable) {
    const OrbitSpeedCase& c = GetParam();
    testing_support::LogCapture log;
    LevelDefinition level = JsonLevelParser().parse(std::string(R"({"orbits": [)") + c.orbit + "]}");
    ASSERT_EQ(level.orbits.size(), 1u);
    ASSERT_TRUE(level.orbits[0].speed);
    EXPECT_FLOAT_EQ(level.orbits[0].speed->getFloatValue(), c.value);
    level.orbits[0].speed->touch();
    level.orbits[0].speed->update(10);
    EXPECT_FLOAT_EQ(level.orbits[0].speed->getFloatValue(), c.value);
    EXPECT_EQ(log.count("WARNING:"), c.warnings);
    EXPECT_EQ(log.lines.size(), c.warnings);
}

// An empty list or incomplete object already draws a warning when the value is read, so replacing
// it with 0 must not add a second one. A missing or string speed gets no warning from that
// reading, so there the orbit has to supply it. The element 42 is not an object but still counts
// as an orbit, with the defaults and a speed of 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, OrbitSpeed,
    testing::Values(OrbitSpeedCase{"Constant", R"({"speed": -0.25})", -0.25f, 0},
                    OrbitSpeedCase{"Missing", R"({"segments": [{"color": 1}]})", 0, 1},
                    OrbitSpeedCase{"String", R"({"speed": "0.5"})", 0, 1},
                    OrbitSpeedCase{"EmptyTapList", R"({"speed": []})", 0, 1},
                    OrbitSpeedCase{"ObjectWithoutValues", R"({"speed": {"durations": [1, 2]}})", 0, 1},
                    OrbitSpeedCase{"ObjectWithoutDurations", R"({"speed": {"values": [1, 2]}})", 0, 1},
                    OrbitSpeedCase{"NotAnObject", "42", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonLevelParser, OrbitDefaults) {
    LevelDefinition level = JsonLevelParser().parse(R"({"orbits": [{"speed": 0.5}]})");
    ASSERT_EQ(level.orbits.size(), 1u);
    EXPECT_TRUE(level.orbits[0].segments.empty());
    EXPECT_FLOAT_EQ(level.orbits[0].rotation, 0);
    EXPECT_FLOAT_EQ(level.orbits[0].width, 20);
}

// Elements that are not integers, "3" and 1.5, become bullets of colour 0 instead of being
// skipped. Dropping them would change the number of shots and shift the ones after them.
TEST(JsonLevelParser, BulletsInFiringOrder) {
    LevelDefinition level = JsonLevelParser().parse(R"({"bullets": [2, 0, 1, 1, "3", 1.5, 5]})");
    std::vector<int> colors;
    for (const Bullet& bullet : level.bullets) colors.push_back(bullet.color);
    EXPECT_EQ(colors, (std::vector<int>{2, 0, 1, 1, 0, 0, 5}));
}

// The speed is held through a shared pointer, so copying an orbit copies the pointer and not the
// state. Tapping the copy moves the original from 1 to 2; code that needs an independent speed has
// to create a new value.
TEST(JsonLevelParser, CopiedOrbitSharesItsSpeed) {
    LevelDefinition level = JsonLevelParser().parse(R"({"orbits": [{"speed": [1, 2]}]})");
    OrbitDefinition copy = level.orbits[0];
    copy.speed->touch();
    EXPECT_FLOAT_EQ(level.orbits[0].speed->getFloatValue(), 2);
}

// One level with all three speed forms side by side: constant on the inner orbit, tap list on the
// middle one, timed list on the outer one. The casts tell them apart, and the numbers are the
// first entries, before any tap or time step.
TEST(JsonLevelParser, ThreeOrbitFixture) {
    testing_support::LogCapture log;
    LevelDefinition level = JsonLevelParser().parse(readFixture("three_orbits.json"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FLOAT_EQ(level.radius, 60);
    EXPECT_EQ(level.hint, "TripleOrbit");
    EXPECT_EQ(level.number, 0);  // set by the loader, not the parser
    ASSERT_EQ(level.orbits.size(), 3u);

    const OrbitDefinition& inner = level.orbits[0];
    EXPECT_NE(dynamic_cast<ConstantValue*>(inner.speed.get()), nullptr);
    EXPECT_FLOAT_EQ(inner.speed->getFloatValue(), 0.25f);
    EXPECT_FLOAT_EQ(inner.rotation, 0.25f);
    EXPECT_FLOAT_EQ(inner.width, 20);
    ASSERT_EQ(inner.segments.size(), 4u);
    EXPECT_FLOAT_EQ(inner.segments[3].size, 0.25f);

    const OrbitDefinition& middle = level.orbits[1];
    EXPECT_NE(dynamic_cast<QueryDependedValue*>(middle.speed.get()), nullptr);
    EXPECT_FLOAT_EQ(middle.speed->getFloatValue(), -0.2f);
    EXPECT_FLOAT_EQ(middle.width, 16);
    ASSERT_EQ(middle.segments.size(), 3u);
    // The sizes add up to less than 1, so a quarter of this ring stays open; the parser must not
    // stretch segments to close it.
    EXPECT_FLOAT_EQ(middle.segments[0].size + middle.segments[1].size + middle.segments[2].size, 0.75f);

    const OrbitDefinition& outer = level.orbits[2];
    EXPECT_NE(dynamic_cast<TimeDependedValue*>(outer.speed.get()), nullptr);
    EXPECT_FLOAT_EQ(outer.speed->getFloatValue(), 0.1f);
    ASSERT_EQ(outer.segments.size(), 6u);

    EXPECT_EQ(level.bullets.size(), 13u);
    EXPECT_NE(dynamic_cast<QueryDependedValue*>(level.bulletsSpeed.get()), nullptr);
}

// The fixture has one bullet per segment, so comparing the two totals shows a list that was cut
// short without writing its exact length here. The lower bound of 100 keeps the fixture large
// enough to be worth the test.
TEST(JsonLevelParser, LargeFixtureParsesCompletely) {
    testing_support::LogCapture log;
    LevelDefinition level = JsonLevelParser().parse(readFixture("large.json"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(level.orbits.size(), 6u);
    size_t segments = 0;
    for (const auto& orbit : level.orbits) {
        // Stops at the first orbit without a speed, as the parser has to supply one for every
        // orbit, even in a level this size.
        ASSERT_TRUE(orbit.speed);
        segments += orbit.segments.size();
    }
    EXPECT_GT(segments, 100u);
    EXPECT_EQ(level.bullets.size(), segments);
}

}  // namespace
