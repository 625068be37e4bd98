// Orbit motion: the speed is advanced, read and applied to every segment still on stage.
#include <gtest/gtest.h>

#include "Classes/ConstantValue.h"
#include "Classes/OrbitNodeHelper.h"
#include "Classes/QueryDependedValue.h"
#include "Classes/TimeDependedValue.h"
#include "engine/core/App.h"

using engine::Node;
using engine::RefPtr;

namespace {

// One frame at 60 Hz. Speeds are in turns per second, so a speed of 1 turns a segment by 6 degrees
// a frame.
constexpr float DT = 1.0f / 60.0f;

class OrbitNodeHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::App::getInstance().reset();
        stage = Node::create();
    }
    // The fixture lets go of its stage before the app is reset, so it holds no node across the
    // reset.
    void TearDown() override {
        stage = nullptr;
        engine::App::getInstance().reset();
    }
    // Segment i starts at 10·i degrees, so a driver that overwrote the rotation instead of adding
    // to it would be caught on segments 1 and 2.
    OrbitNodeHelper orbitWith(std::shared_ptr<DynamicValue> speed, int segments) {
        OrbitNodeHelper orbit;
        orbit.setSpeed(std::move(speed));
        for (int i = 0; i < segments; ++i) {
            Node* node = Node::create();
            node->setRotation(10.0f * i);
            stage->addChild(node);
            orbit.addNode(node);
        }
        return orbit;
    }
    RefPtr<Node> stage;
};

// The expected turn is speed · frames · DT · 360: half a turn per second gives 0.5 / 60 · 360 = 3
// degrees after one frame and 180 after sixty.
TEST_F(OrbitNodeHelperTest, TurnsEverySegmentBySpeedTimesTime) {
    struct Case {
        const char* name;
        float speed;
        int frames;
        float expectedTurn;  // clockwise degrees
    };
    const Case cases[] = {
        {"half a turn per second, one frame", 0.5f, 1, 3},
        {"half a turn per second, one second", 0.5f, 60, 180},
        {"counter-clockwise quarter turn per second", -0.25f, 60, -90},
        {"standing still", 0, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own driver and segments. Those of earlier cases stay on the stage,
        // but nothing turns them any more.
        OrbitNodeHelper orbit = orbitWith(std::make_shared<ConstantValue>(c.speed), 3);
        for (int i = 0; i < c.frames; ++i) orbit.update(DT);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(orbit.getNodes()[i]->getRotation(), 10.0f * i + c.expectedTurn, 1e-3);
    }
}

TEST_F(OrbitNodeHelperTest, TapDrivenSpeedReversesOnEveryTap) {
    OrbitNodeHelper orbit =
        orbitWith(std::make_shared<QueryDependedValue>(std::vector<float>{0.2f, -0.2f}), 1);
    Node* node = orbit.getNodes()[0];
    // This comes to 1.2 degrees, so the rotation runs 1.2, 0, 1.2 as the taps flip the sign.
    const float perFrame = 0.2f * DT * 360;
    orbit.update(DT);
    EXPECT_NEAR(node->getRotation(), perFrame, 1e-4);
    orbit.onTouch();
    orbit.update(DT);
    EXPECT_NEAR(node->getRotation(), 0, 1e-4);
    // The second tap runs past the last of the two entries and wraps back to the first.
    orbit.onTouch();
    orbit.update(DT);
    EXPECT_NEAR(node->getRotation(), perFrame, 1e-4);
}

TEST_F(OrbitNodeHelperTest, TimeDrivenSpeedRunsOnlyWhileUpdatedAndAppliesInTheSwitchingFrame) {
    // The switch at 0.06 s falls between the third and fourth frame. At 6 degrees a frame the
    // rotation goes 6, 12, 18 and then 12, which holds only if the clock advances before the speed
    // is read.
    auto speed = std::make_shared<TimeDependedValue>(std::vector<float>{1, -1}, std::vector<float>{0.06f, 1});
    OrbitNodeHelper orbit = orbitWith(speed, 1);
    Node* node = orbit.getNodes()[0];
    orbit.onTouch();  // taps do not move a clock
    EXPECT_EQ(speed->getElapsed(), 0);
    const float perFrame = DT * 360;
    orbit.update(DT);  // 0.0167 s
    orbit.update(DT);  // 0.0333 s
    orbit.update(DT);  // 0.05 s, not yet past the switch at 0.06 s
    EXPECT_NEAR(node->getRotation(), 3 * perFrame, 1e-3);
    orbit.update(DT);  // 0.067 s: this frame already turns the other way
    EXPECT_NEAR(node->getRotation(), 2 * perFrame, 1e-3);
}

TEST_F(OrbitNodeHelperTest, DestroyedSegmentsAreSkippedAndCopiesShareTheSpeed) {
    auto speed = std::make_shared<QueryDependedValue>(std::vector<float>{0.5f, 0.25f});
    OrbitNodeHelper orbit = orbitWith(speed, 3);
    Node* removed = orbit.getNodes()[1];
    removed->removeFromParent();
    OrbitNodeHelper copy = orbit;
    EXPECT_EQ(copy.getSpeed(), orbit.getSpeed());
    EXPECT_EQ(removed->getReferenceCount(), 3u);  // the autorelease pool and both drivers
    // The touch goes through the copy, yet the original driver then turns at 0.25, which is 1.5
    // degrees a frame.
    copy.onTouch();
    EXPECT_EQ(speed->getIndex(), 1u);
    orbit.update(DT);
    EXPECT_NEAR(orbit.getNodes()[0]->getRotation(), 0.25f * DT * 360, 1e-4);
    EXPECT_NEAR(orbit.getNodes()[2]->getRotation(), 20 + 0.25f * DT * 360, 1e-4);
    EXPECT_EQ(removed->getRotation(), 10);
}

}  // namespace
