// The figures levelcheck gives a level from its shots' safe windows, and the rules it checks on
// them: the wait rule per level and the curve rules on all hundred.
#include "tools/Difficulty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using difficulty::LevelFigures;
using difficulty::ShotWindow;

// Looks for a part of a message, so cases need not repeat the figures that follow it.
bool contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// Puts each broken rule on its own line for the failure message.
std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += text + "\n";
    return all;
}

// The fraction is safe frames over all frames; the other two figures are times. In the second case
// 3 of 6 frames are safe, the longest unsafe run is 3 frames or 1.5 s, and the first safe moment
// is at 0. When no frame is safe, firstSafe is the full measured time, not 0, while an empty
// measurement gives zeros throughout.
TEST(DifficultyTest, AShotWindowIsReadFromItsFrames) {
    struct Case {
        const char* name;
        std::vector<bool> safe;
        // The last two are counted in frames and turned into seconds by the checks below.
        float fraction, longestUnsafe, firstSafe;
    };
    const Case cases[] = {
        {"nothing measured", {}, 0, 0, 0},
        {"safe at once, then a wait of three", {true, true, false, false, false, true}, 0.5f, 3, 0},
        {"a wait before the first safe moment", {false, false, true, false}, 0.25f, 2, 2},
        {"never safe", {false, false, false}, 0, 3, 3},
        {"always safe", {true, true, true, true}, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames of half a second, so the seconds are easy to read.
        ShotWindow window = ShotWindow::of(c.safe, 0.5f);
        EXPECT_FLOAT_EQ(window.safeFraction, c.fraction);
        EXPECT_FLOAT_EQ(window.longestUnsafe, c.longestUnsafe * 0.5f);
        EXPECT_FLOAT_EQ(window.firstSafe, c.firstSafe * 0.5f);
    }
}

// The chances multiply: 0.5 * 0.25 * 0.8 is 0.1, so the level is 1 in 10, which is 1 digit. The
// longest wait and the smallest safe fraction both belong to the second shot, and shots are
// numbered from 1.
TEST(DifficultyTest, ALevelIsOneInTheProductOfItsShotsChances) {
    LevelFigures level{7, {{0.5f, 2.0f, 0}, {0.25f, 6.5f, 1}, {0.8f, 1.0f, 0}}};
    EXPECT_NEAR(level.oneIn(), 1 / (0.5 * 0.25 * 0.8), 1e-6);
    EXPECT_NEAR(level.digits(), std::log10(10.0), 1e-6);
    EXPECT_FLOAT_EQ(level.longestWait(), 6.5f);
    EXPECT_EQ(level.longestWaitShot(), 2);
    EXPECT_FLOAT_EQ(level.minSafe(), 0.25f);
    EXPECT_NEAR(level.meanSafe(), (0.5 + 0.25 + 0.8) / 3, 1e-6);

    // One shot with a safe fraction of 0 makes the product 0 and the figure infinite, whatever the
    // other shots are like.
    LevelFigures impossible{8, {{0.5f, 1, 0}, {0, difficulty::WINDOW, difficulty::WINDOW}}};
    EXPECT_TRUE(std::isinf(impossible.oneIn()));
    EXPECT_EQ(difficulty::formatOneIn(impossible.oneIn()), "never");
}

// One sample for each style: a decimal for small figures, whole numbers, then an exponent. The
// figures at which the style changes are not fixed here.
TEST(DifficultyTest, OneInNIsWrittenAsAPersonReadsIt) {
    EXPECT_EQ(difficulty::formatOneIn(3.24), "1 in 3.2");
    EXPECT_EQ(difficulty::formatOneIn(47.4), "1 in 47");
    EXPECT_EQ(difficulty::formatOneIn(1.2e6), "1 in 1.2e+06");
}

// Both limits are inclusive: 8.0 s passes on level 11 and 3.0 s on level 1. A wait as long as the
// whole window gets its own message, since no safe moment was seen in it. That message follows
// from the wait, as the safe fraction stays at 0.3 in every case.
TEST(DifficultyTest, TheWaitRuleAllowsEightSecondsAndThreeOnTheFirstTenLevels) {
    struct Case {
        const char* name;
        int level;
        float longestUnsafe;
        const char* broken;  // part of the text, "" when the rule holds
    };
    const Case cases[] = {
        {"well inside", 11, 3.0f, ""},
        {"exactly eight", 11, 8.0f, ""},
        {"a little over", 11, 8.5f, "shot 2 makes a player wait 8.5 s for a safe shot (at most 8 s allowed)"},
        {"no safe moment in the window", 100, difficulty::WINDOW,
         "shot 2 has no safe moment for 16 s or more"},
        {"brisk start: exactly three", 1, 3.0f, ""},
        {"brisk start: level 10 over three", 10, 3.2f,
         "shot 2 makes a player wait 3.2 s for a safe shot (at most 3 s allowed)"},
        {"brisk start: eight is too long", 1, 8.0f, "(at most 3 s allowed)"},
        {"brisk start: no safe moment", 5, difficulty::WINDOW,
         "no safe moment for 16 s or more (at most 3 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first shot keeps the rule with a wait of 1 s, so the message has to pick out shot 2.
        LevelFigures level{c.level, {{0.5f, 1.0f, 0}, {0.3f, c.longestUnsafe, 0}}};
        std::string broken = difficulty::checkWait(level);
        // The empty case needs its own branch, because searching for an empty text succeeds in any
        // message.
        if (*c.broken == '\0')
            EXPECT_EQ(broken, "");
        else
            EXPECT_NE(broken.find(c.broken), std::string::npos) << broken;
    }
}

// A mark is # when its six frames are all safe, + when some are, and a dot when none are. In the
// third case, frames 3 to 5 give 0.05-0.10 s, the end being the edge after the last safe frame.
// Nine frames still give two marks, so an incomplete one at the end is shown. Ten marks fill a
// line.
TEST(DifficultyTest, TimelineMarksEachTenthOfASecond) {
    // Frames of 1/60 s: a mark is 6 frames.
    auto frames = [](const std::string& pattern) {
        std::vector<bool> safe;
        for (char c : pattern) safe.push_back(c == '1');
        return safe;
    };
    struct Case {
        const char* name;
        std::string safe;
        std::string expected;
    };
    const Case cases[] = {
        {"safe throughout", std::string(12, '1'), "  0 s  ##\nsafe at 0.00-0.20 s\n"},
        {"never safe", std::string(9, '0'), "  0 s  ..\nnever safe\n"},
        {"safe part of a mark",
         "000111"
         "000000"
         "110000",
         "  0 s  +.+\nsafe at 0.05-0.10 s, 0.20-0.23 s\n"},
        {"a second line after ten marks", std::string(60, '0') + std::string(12, '1'),
         "  0 s  ..........\n  1 s  ##\nsafe at 1.00-1.20 s\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(difficulty::timeline(frames(c.safe), 1 / 60.0f), c.expected) << c.name;
}

/// Levels 1-100 whose difficulty in digits of "1 in N" is `digits(level)`.
std::map<int, LevelFigures> curve(const std::function<double(int)>& digits) {
    // Each level gets a single shot with a safe fraction of 10^-digits, so its digits come back as
    // the number put in. Infinite digits give a fraction of 0, a level that cannot be passed.
    std::map<int, LevelFigures> levels;
    for (int n = 1; n <= 100; ++n)
        levels[n] = LevelFigures{n, {{float(std::pow(10.0, -digits(n))), 1.0f, 0}}};
    return levels;
}

/// The shape the levels are designed to: a steady rise, breathers a digit down, notches half a
/// digit up.
double designed(int n) {
    // Level 52, a breather, comes to 0.5 + 3.64 - 1 = 3.14, well under the 4.07 that the rise
    // gives level 51. Level 75, a notch, comes to 0.5 + 5.25 + 0.5 = 6.25, above the 5.82 of level
    // 76.
    double d = 0.5 + 0.07 * n;
    for (int b : difficulty::breathers())
        if (n == b) d -= 1.0;
    for (int m : difficulty::notches())
        if (n == m) d += 0.5;
    return d;
}

// The baseline for the next test: the unchanged curve must break nothing, so that a message there
// comes from the change made to it.
TEST(DifficultyTest, TheDesignedCurveKeepsEveryRule) {
    std::vector<std::string> broken = difficulty::checkCurve(curve(designed));
    EXPECT_TRUE(broken.empty()) << joined(broken);
    std::vector<double> means = difficulty::blockMeans(curve(designed));
    // A hundred levels in blocks of ten.
    ASSERT_EQ(means.size(), 10u);
}

// Each case bends the designed curve in one place. The steady rise adds about 0.7 digits from
// block to block, so lowering levels 61-70 by 1.5 puts them below the block before. An impossible
// level 33 makes the average of its own block infinite, so the rule reports the next block, 41-50,
// as the one that fails to rise.
TEST(DifficultyTest, EachCurveRuleIsNamedWhenBroken) {
    struct Case {
        const char* name;
        std::function<double(int)> digits;
        // The start of the message: the rule's name and the levels it concerns.
        const char* broken;
    };
    const Case cases[] = {
        {"a block easier than the one before",
         [](int n) { return n >= 61 && n <= 70 ? designed(n) - 1.5 : designed(n); },
         "rises: levels 61-70 average"},
        {"a flat curve", [](int n) { return designed(n) - 0.07 * n; }, "rises: levels 11-20 average"},
        {"a breather as hard as its neighbours",
         [](int n) { return n == 52 ? designed(51) : designed(n); },
         "breather: level 52"},
        {"a breather only a little easier",
         [](int n) { return n == 87 ? designed(86) - 0.1 : designed(n); },
         "breather: level 87"},
        {"a milestone no harder than level 76",
         [](int n) { return n == 75 ? designed(76) : designed(n); },
         "notch: level 75"},
        {"the last level no harder than the one before",
         [](int n) { return n == 100 ? designed(99) : designed(n); },
         "notch: level 100"},
        {"a level without any safe moment", [](int n) { return n == 33 ? INFINITY : designed(n); },
         "rises: levels 41-50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> broken = difficulty::checkCurve(curve(c.digits));
        // Checks that the message is among those given, not that it is alone, because one change
        // may break several rules.
        EXPECT_TRUE(contains(broken, c.broken)) << joined(broken);
    }
}

// With a gap in the levels, the gap is the sole message. No rule about the shape of the curve is
// reported on incomplete figures.
TEST(DifficultyTest, TheCurveNeedsAllHundredLevels) {
    std::map<int, LevelFigures> levels = curve(designed);
    levels.erase(37);
    std::vector<std::string> broken = difficulty::checkCurve(levels);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_NE(broken[0].find("level 37 was not measured"), std::string::npos) << broken[0];
}

}  // namespace
