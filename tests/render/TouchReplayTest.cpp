// Touch scripts and mouse input become one-by-one touches in design points.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/platform/Display.h"
#include "engine/platform/Input.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Checks the three sources of touches, which are text scripts, the mouse and fingers, by recording
// what reaches an ordinary touch listener. Each delivery test calls listen first, then feeds
// TouchReplay or TouchInput and compares the recorded phases and positions. Another test covers
// the script parser's errors, and the last one covers the pixel-to-point conversion of Display.
// The expected positions rest on a frame of 320 × 480 pixels with one pixel to a point, so the
// test that changes the design size puts it back.
class TouchReplayTest : public render_test::GLTest {};

// Positions are copied while the callback runs, so each entry keeps what the touch reported at
// that moment.
struct Seen {
    std::string phase;
    engine::Vec2 location, previous, start;
};

// Registers a listener and returns the list it fills. The list is static and cleared here, so a
// second call empties the result of the first. Call it once per test, before any input: two active
// listeners would record each event twice.
std::vector<Seen>* listen() {
    static std::vector<Seen> seen;
    seen.clear();
    auto* listener = engine::TouchListener::create();
    // Builds the press handler. It captures only the pointer to the phase text, so pass a literal,
    // which outlives the listener. The other two handlers return nothing and are written out
    // separately.
    auto record = [](const char* phase) {
        return [phase](engine::Touch* touch, engine::Event*) {
            seen.push_back(
                {phase, touch->getLocation(), touch->getPreviousLocation(), touch->getStartLocation()});
            return true;
        };
    };
    listener->onPress = record("began");
    listener->onDrag = [](engine::Touch* t, engine::Event*) {
        seen.push_back({"moved", t->getLocation(), t->getPreviousLocation(), t->getStartLocation()});
    };
    listener->onRelease = [](engine::Touch* t, engine::Event*) {
        seen.push_back({"ended", t->getLocation(), t->getPreviousLocation(), t->getStartLocation()});
    };
    engine::App::getInstance().getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
    return &seen;
}

TEST_F(TouchReplayTest, ScriptParsing) {
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        const char* errorPart;
        size_t steps;
    };
    // A script line is a time followed by a point and a phase, or by "back". Comments and blank
    // lines make no step, and errors name the script line counted from 1. "time going back" has a
    // good first line and still expects 0 steps: a failed load keeps nothing.
    const Case cases[] = {
        {"taps with comments", "# a tap\n0.5 160 240 began\n0.6 160 240 ended\n\n", true, "", 2},
        {"a drag", "0 10 10 began\n0.1 20 10 moved\n0.2 30 10 ended", true, "", 3},
        {"bad phase", "0 1 2 pressed", false, "touches:1: bad phase", 0},
        {"missing field", "0.1 5 began", false, "touches:1: expected", 0},
        {"time going back", "1 0 0 began\n0.5 0 0 ended", false, "touches:2: times must not go backwards", 0},
        {"bad number", "0 x 2 began", false, "touches:1: bad point", 0},
        {"extra text", "0 1 2 began now", false, "touches:1: unexpected text", 0},
        {"the back key between taps", "0 1 2 began\n0.1 1 2 ended\n0.5 back", true, "", 3},
        {"back with extra text", "0.5 back now", false, "touches:1: unexpected text after `back`", 0},
        {"back going back in time", "1 0 0 began\n0.5 back", false, "touches:2: times must not go backwards",
         0},
    };
    for (const Case& c : cases) {
        engine::TouchReplay replay;
        std::string error;
        EXPECT_EQ(replay.loadString(c.text, error), c.ok) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(replay.getSteps().size(), c.steps) << c.name;
    }
}

TEST_F(TouchReplayTest, ReplaySendsStepsWhenTheirTimeComes) {
    auto* seen = listen();
    engine::TouchReplay replay;
    std::string error;
    ASSERT_TRUE(replay.loadString("0.1 10 20 began\n0.2 30 40 moved\n0.5 50 60 ended\n", error)) << error;
    replay.advance(0.05);
    EXPECT_TRUE(seen->empty());
    // This passes 0.1 and 0.2 but not 0.5, so one call sends two steps, in script order.
    replay.advance(0.25);
    ASSERT_EQ(seen->size(), 2u);
    EXPECT_EQ((*seen)[1].phase, "moved");
    EXPECT_EQ((*seen)[1].location, engine::Vec2(30, 40));
    // The previous point comes from the step before, while the start stays where the touch began.
    EXPECT_EQ((*seen)[1].previous, engine::Vec2(10, 20));
    EXPECT_EQ((*seen)[1].start, engine::Vec2(10, 20));
    replay.advance(1.0);
    ASSERT_EQ(seen->size(), 3u);
    EXPECT_EQ((*seen)[2].phase, "ended");
    EXPECT_TRUE(replay.isFinished());
}

TEST_F(TouchReplayTest, MouseBecomesATouchInDesignPoints) {
    // 320 × 480 pixels for 320 × 480 points; window y grows downwards, design y upwards.
    auto* seen = listen();
    engine::TouchInput& input = engine::TouchInput::getInstance();
    // The input object is shared, so a button or finger left down by another test must be cleared
    // first.
    input.reset();
    input.mouseMotion(5, 5);  // no button held: nothing
    input.mouseButton(true, 100, 80);
    input.mouseMotion(110, 90);
    input.mouseButton(false, 120, 100);
    ASSERT_EQ(seen->size(), 3u);
    // Only y is flipped: 480 - 80 = 400, then 480 - 90 = 390 and 480 - 100 = 380. The release
    // brings its own new position.
    EXPECT_EQ((*seen)[0].location, engine::Vec2(100, 400));
    EXPECT_EQ((*seen)[1].location, engine::Vec2(110, 390));
    EXPECT_EQ((*seen)[2].location, engine::Vec2(120, 380));
    EXPECT_EQ((*seen)[2].start, engine::Vec2(100, 400));
}

TEST_F(TouchReplayTest, FingersGetTheirOwnTouchIds) {
    auto* seen = listen();
    engine::TouchInput& input = engine::TouchInput::getInstance();
    input.reset();
    input.finger(engine::EventTouch::Phase::Began, 77, 0.5f, 0.5f);
    // Finger positions are fractions of the frame with y downwards: 0.25 * 320 = 80 and (1 - 0.5)
    // * 480 = 240.
    input.finger(engine::EventTouch::Phase::Moved, 77, 0.25f, 0.5f);
    input.finger(engine::EventTouch::Phase::Moved, 99, 0.1f, 0.1f);  // never began: ignored
    input.finger(engine::EventTouch::Phase::Ended, 77, 0.25f, 0.75f);
    ASSERT_EQ(seen->size(), 3u);
    EXPECT_EQ((*seen)[0].location, engine::Vec2(160, 240));
    EXPECT_EQ((*seen)[1].location, engine::Vec2(80, 240));
    EXPECT_EQ((*seen)[2].location, engine::Vec2(80, 120));
    // The ignored finger 99 left no trace; the previous point is the last one of finger 77.
    EXPECT_EQ((*seen)[2].previous, engine::Vec2(80, 240));
}

TEST_F(TouchReplayTest, FixedWidthPolicyScalesByTheFrameWidth) {
    engine::Display& display = engine::Display::getInstance();
    // The width decides the scale, 320 / 160 = 2, and the height becomes 480 / 2 = 240 instead of
    // the 200 asked for.
    display.setDesignSize(160, 200, engine::FitPolicy::FixedWidth);
    EXPECT_FLOAT_EQ(display.getScaleX(), 2.0f);
    EXPECT_EQ(engine::App::getInstance().designSize(), engine::Size(160, 240))
        << "the visible height follows the frame";
    EXPECT_EQ(display.convertPixelToDesign(0, 480), engine::Vec2(0, 0));
    EXPECT_EQ(display.convertPixelToDesign(320, 0), engine::Vec2(160, 240));
    // Display is shared, so the one-to-one design size is restored for other tests. The checks
    // above are non-fatal, so this line is reached even when they fail.
    display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
}

}  // namespace
