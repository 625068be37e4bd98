// The launcher's pieces that need no window: frame pacing, the recorded script's lines, the
// watched level's checks and the reading of levelcheck's answer.
#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "platform/desktop/Launcher.h"
#include "platform/desktop/LevelWatch.h"
#include "platform/desktop/SessionFiles.h"

namespace {

using ringshot::FramePacing;
using ringshot::LevelWatch;

TEST(FramePacingTest, KeepsToTheIntervalUnlessAFixedStepRunsOffscreen) {
    struct Case {
        const char* name;
        FramePacing pacing;
        double pause;
    };
    const Case cases[] = {
        {"real time in a window",
         {.fixedDt = 0, .offscreen = false, .interval = 0.02, .frameSeconds = 0.005},
         0.015},
        {"real time offscreen",
         {.fixedDt = 0, .offscreen = true, .interval = 0.02, .frameSeconds = 0.005},
         0.015},
        {"fixed step in a window",
         {.fixedDt = 0.01, .offscreen = false, .interval = 0.02, .frameSeconds = 0.005},
         0.015},
        {"fixed step offscreen runs flat out",
         {.fixedDt = 0.01, .offscreen = true, .interval = 0.02, .frameSeconds = 0},
         0},
        {"a frame longer than the interval",
         {.fixedDt = 0, .offscreen = false, .interval = 0.02, .frameSeconds = 0.05},
         0},
    };
    // A tolerance is needed because 0.02 − 0.005 in doubles need not equal the literal 0.015 bit
    // for bit.
    for (const Case& c : cases) EXPECT_NEAR(ringshot::pauseAfterFrame(c.pacing), c.pause, 1e-12) << c.name;
}

TEST(PlayRecorderTest, LinesReadBackAsTheSameStepsAtTheSameClock) {
    // Game clocks of sixtieths summed in floats: printed short they would round up a frame.
    float clock = 0;
    // 97 additions bring the clock to about 1.6167 with the rounding error of each step in it, so
    // no short decimal stands for it.
    for (int i = 0; i < 97; ++i) clock += 1.0f / 60;
    const double time = double(clock);
    const std::string script = ringshot::PlayRecorder::touchLine(time, {160.25f, 88}, "began") + "\n" +
                               ringshot::PlayRecorder::touchLine(time, {161, 90.5f}, "moved") + "\n" +
                               ringshot::PlayRecorder::touchLine(time, {161, 90.5f}, "ended") + "\n" +
                               ringshot::PlayRecorder::backLine(time) + "\n";
    engine::TouchReplay replay;
    std::string error;
    ASSERT_TRUE(replay.loadString(script, error)) << error << "\n" << script;
    const auto& steps = replay.getSteps();
    ASSERT_EQ(steps.size(), 4u);
    // Exact equality is meant here: a time read back even slightly late would miss its own frame
    // and play in the next one.
    for (const auto& step : steps) EXPECT_EQ(step.time, time) << script;
    EXPECT_EQ(steps[0].phase, engine::EventTouch::Phase::Began);
    EXPECT_EQ(steps[0].location, engine::Vec2(160.25f, 88));
    EXPECT_EQ(steps[1].phase, engine::EventTouch::Phase::Moved);
    EXPECT_EQ(steps[2].phase, engine::EventTouch::Phase::Ended);
    // A back step is told by its flag, so no phase or location is checked for it.
    EXPECT_TRUE(steps[3].back);
}

TEST(LevelWatchTest, SaysWhereTheJsonBreaks) {
    struct Case {
        const char* name;
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"an object", "{\"bullets\": [1]}", ""},
        {"cut short", "{\n  \"bullets\": [1,\n", "line 3, column 1: "},
        {"a stray comma", "{\"orbits\": [],\n \"bullets\": [1,]}", "line 2, column 16: "},
        {"not an object", "[1, 2]", "the top level is not a JSON object"},
    };
    for (const Case& c : cases) {
        const std::string problem = LevelWatch::describeJsonProblem(c.text);
        // An empty expectation needs its own comparison, since each string starts with the empty
        // one and the prefix test below would pass whatever was reported.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
        // The watch line goes on with "; the last good level stays".
        EXPECT_FALSE(!problem.empty() && problem.back() == '.') << c.name << ": " << problem;
    }
}

TEST(LevelWatchTest, ReadsLevelcheckAnswer) {
    struct Case {
        const char* name;
        int level;
        const char* output;
        bool loadable;
        const char* text;
    };
    // The level number must match as a whole: the last row asks for 12 and gets a line for 112,
    // which a plain text search would accept. Having no line leaves the level loadable, as do the
    // "wait" and "autoplay" rules; the "colours" failure blocks loading.
    const Case cases[] = {
        {"passed", 12,
         "level  12: ok   5 taps    17.6 s  1 in 286       longest wait  7.0 s (shot 4)\n"
         "levelcheck: 1 levels, 0 failed, 0 curve rules broken, 0.1 s\n",
         true, "1 in 286, longest wait 7.0 s (shot 4)"},
        {"a huge figure", 95, "level  95: ok   9 taps  30.0 s  1 in 5.1e+08  longest wait  7.3 s (shot 5)\n",
         true, "1 in 5.1e+08, longest wait 7.3 s (shot 5)"},
        {"a static rule", 12,
         "level  12: FAILED rule \"colours\": bullet colour 9 is outside the palette of 6\n", false,
         "levelcheck rule \"colours\": bullet colour 9 is outside the palette of 6"},
        {"a long wait still loads", 12, "level  12: FAILED rule \"wait\": shot 3 makes a player wait 8.4 s\n",
         true, "levelcheck rule \"wait\": shot 3 makes a player wait 8.4 s"},
        {"an unwon game still loads", 12, "level  12: FAILED rule \"autoplay\": lost after 2 taps\n", true,
         "levelcheck rule \"autoplay\": lost after 2 taps"},
        {"another level's line", 12, "level 112: FAILED rule \"colours\": x\n", true,
         "no figures (levelcheck gave no line for the level)"},
    };
    for (const Case& c : cases) {
        const LevelWatch::Verdict verdict = LevelWatch::readLevelcheckOutput(c.output, c.level);
        EXPECT_EQ(verdict.loadable, c.loadable) << c.name;
        // For a passed level the text keeps the odds and the longest wait, joined by a comma and
        // with the column padding squeezed out; for a failed one it keeps the rule and its reason.
        EXPECT_EQ(verdict.text, c.text) << c.name;
    }
}

}  // namespace
