/*
 * Plays small timelines on a one-box layout and checks what the box looks like after a counted
 * number of frames. The fixture reads the layout, takes the animation manager from its root and
 * puts the root on a running scene; time then moves only when a test calls frames(). The later
 * tests cover the delegate, what keeps the tree alive and playback off stage. The last one checks
 * the easing curves alone, without a scene.
 */
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "tests/TestSupport.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace engine;
using layout_test::document;
using testing_support::LogCapture;

namespace {

// 20 frames make one second. Tests that expect an end value usually run a frame or more beyond it,
// so that summed float steps cannot fall just short.
constexpr float FRAME = 0.05f;

/// A box "B" whose opacity runs 0 → 255 over 1 s in "Show", and which "Pop" scales 1 → 2.
const char* kTimelines = R"([
  {"name": "Show", "length": 1, "tracks": [
    {"node": "B", "property": "opacity", "keyframes": [{"time": 0, "value": 0}, {"time": 1, "value": 255}]}]},
  {"name": "Pop", "length": 0.5, "tracks": [
    {"node": "B", "property": "scale", "keyframes": [{"time": 0, "value": 1}, {"time": 0.5, "value": 2, "easing": "easeIn"}]},
    {"node": "B", "property": "visible", "keyframes": [{"time": 0, "value": true}, {"time": 0.25, "value": false}]}]},
  {"name": "Spin", "length": 1, "loop": true, "tracks": [
    {"node": "B", "property": "rotation", "keyframes": [{"time": 0, "value": 0}, {"time": 1, "value": 360}]}]},
  {"name": "First", "length": 0.1, "next": "Show", "tracks": [
    {"node": "B", "property": "position", "keyframes": [{"time": 0, "value": ["50%", 0]}]}]},
  {"name": "Tint", "length": 1, "tracks": [
    {"node": "B", "property": "color", "keyframes": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": "ff8040"}]}]}
])";

// Records the names of completed timelines. It is reference counted because the manager retains
// its delegate. The name is stored before the callback runs, so it is recorded even if the
// callback tears the tree down.
struct CompletionLog : Ref, LayoutAnimationDelegate {
    void onTimelineCompleted(LayoutAnimationManager* manager, const std::string& name) override {
        completed.push_back(name);
        if (onCompleted) onCompleted();
    }
    std::vector<std::string> completed;
    std::function<void()> onCompleted;
};

class LayoutAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // App is shared by all tests, so leftovers are cleared before a new scene is started.
        App::getInstance().reset();
        scene = Scene::create();
        App::getInstance().start(scene.get());
        LayoutReader reader;
        // The box's file values differ from most keyframe values, so a test can tell a value
        // restored from the file from one set by a timeline.
        root = layout_test::read(reader, document(R"({"class": "Node", "size": [200, 100], "children": [
            {"class": "Node", "name": "B", "opacity": 200, "scale": 1, "position": [5, 6], "color": [9, 9, 9]}]})",
                                                  kTimelines));
        ASSERT_TRUE(root);
        box = root->getChildByName("B");
        manager = LayoutAnimationManager::fromNode(root.get());
        ASSERT_TRUE(manager);
        scene->addChild(root.get());
    }
    void TearDown() override { App::getInstance().reset(); }
    void frames(int count, float dt = FRAME) {
        for (int i = 0; i < count; ++i) App::getInstance().stepFrame(dt);
    }

    RefPtr<Scene> scene;
    RefPtr<Node> root;
    // Plain pointers into the tree under `root`; they dangle once the last reference to that tree
    // is gone.
    Node* box = nullptr;
    LayoutAnimationManager* manager = nullptr;
};

}  // namespace

TEST_F(LayoutAnimationTest, WithoutTweenTheStartValuesApplyAtOnceThenKeyframesPlay) {
    ASSERT_TRUE(manager->runTimeline("Show"));
    EXPECT_EQ(box->getOpacity(), 0);
    frames(10);  // 0.5 s
    // Halfway from 0 to 255 is 127.5, so the tolerance of 1 allows either rounding.
    EXPECT_NEAR(box->getOpacity(), 128, 1);
    frames(11);
    EXPECT_EQ(box->getOpacity(), 255);
    EXPECT_FALSE(manager->isTimelineRunning());
}

TEST_F(LayoutAnimationTest, TweenStartsFromTheCurrentValues) {
    ASSERT_TRUE(manager->runTimeline("Show", 0.5f));
    EXPECT_EQ(box->getOpacity(), 200) << "nothing jumps when a tween is asked for";
    // The tween runs from the current 200 to 0 in 0.5 s, so 0.25 s gives 100. The timeline's own
    // second starts only after the tween, hence the 20 frames at the end.
    frames(5);  // halfway through the tween towards the time-0 value 0
    EXPECT_NEAR(box->getOpacity(), 100, 1);
    frames(5);
    EXPECT_NEAR(box->getOpacity(), 0, 1);
    frames(20);
    EXPECT_EQ(box->getOpacity(), 255);
}

TEST_F(LayoutAnimationTest, PropertiesOfOtherTimelinesReturnToTheirFileValues) {
    manager->runTimeline("Pop");
    frames(20);
    EXPECT_EQ(box->getScaleX(), 2);
    EXPECT_FALSE(box->isVisible());
    manager->runTimeline("Show");
    // Show has no track for scale or visibility, yet both are back before any frame has run:
    // starting a timeline resets what the others had changed.
    EXPECT_EQ(box->getScaleX(), 1);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(LayoutAnimationTest, EasingAndSteppedVisibility) {
    manager->runTimeline("Pop");
    frames(6);  // 0.3 s: 60 % of the way, eased in quadratically; visibility has flipped at 0.25 s
    // 0.3 s of 0.5 s is 0.6; squared that is 0.36, and from 1 towards 2 it gives 1.36.
    EXPECT_NEAR(box->getScaleX(), 1.36f, 1e-3);
    EXPECT_FALSE(box->isVisible());
    manager->runTimeline("Pop");
    // 0.2 s, still short of the flip at 0.25 s, so the restart must have made the box visible
    // again.
    frames(4);
    EXPECT_TRUE(box->isVisible());
}

TEST_F(LayoutAnimationTest, PositionAndColourKeyframes) {
    manager->runTimeline("First");
    // 50% of the root's width of 200 is 100.
    EXPECT_EQ(box->getPosition(), Vec2(100, 0)) << "percent of the parent box";
    manager->runTimeline("Tint");
    frames(20);
    // The track mixes both colour notations: an array at the start and the hex text ff8040, which
    // is 255, 128, 64, at the end.
    EXPECT_EQ(box->getColor(), Rgb8(255, 128, 64));
}

TEST_F(LayoutAnimationTest, CompletionIsReportedOnceToARetainedDelegate) {
    RefPtr<CompletionLog> delegate = adoptRef(new CompletionLog());
    manager->setDelegate(delegate.get());
    EXPECT_EQ(delegate->getReferenceCount(), 2u) << "the manager holds a reference on its delegate";
    manager->runTimeline("Pop");
    // 0.45 s, just short of Pop's 0.5 s. The five frames after it cross the end and leave time for
    // a wrong second report to show.
    frames(9);
    EXPECT_TRUE(delegate->completed.empty());
    frames(5);
    EXPECT_EQ(delegate->completed, std::vector<std::string>{"Pop"});
    manager->setDelegate(nullptr);
    EXPECT_EQ(delegate->getReferenceCount(), 1u);
}

TEST_F(LayoutAnimationTest, AnInterruptedTimelineIsNotReported) {
    RefPtr<CompletionLog> delegate = adoptRef(new CompletionLog());
    manager->setDelegate(delegate.get());
    manager->runTimeline("Show");
    frames(5);
    manager->runTimeline("Pop");
    // 1.5 s is longer than either timeline, so a late report for Show would have appeared by now.
    frames(30);
    EXPECT_EQ(delegate->completed, std::vector<std::string>{"Pop"});
}

TEST_F(LayoutAnimationTest, LoopsAndChainsRunOnByThemselves) {
    RefPtr<CompletionLog> delegate = adoptRef(new CompletionLog());
    manager->setDelegate(delegate.get());
    manager->runTimeline("Spin");
    frames(50);  // 2.5 s
    EXPECT_EQ(manager->getRunningTimelineName(), "Spin");
    // 2.5 s of a 1 s loop is two finished laps plus half of a third, which puts the rotation at
    // 180.
    EXPECT_EQ(delegate->completed.size(), 2u) << "every lap is reported";
    EXPECT_NEAR(box->getRotation(), 180, 2);
    manager->runTimeline("First");
    // First lasts 0.1 s, or two frames, so by the third its "next" entry has started Show.
    frames(3);
    EXPECT_EQ(manager->getRunningTimelineName(), "Show");
}

TEST_F(LayoutAnimationTest, DelegateMayDropTheWholeTreeWhenNotified) {
    RefPtr<CompletionLog> delegate = adoptRef(new CompletionLog());
    // Runs while the manager is still notifying, and drops the test's last hold on the tree that
    // the manager belongs to. After this, `box` and `manager` must not be used.
    delegate->onCompleted = [this] {
        root->removeFromParent();
        root = nullptr;
    };
    manager->setDelegate(delegate.get());
    manager->runTimeline("Pop");
    frames(20);
    EXPECT_EQ(delegate->completed.size(), 1u);
    EXPECT_FALSE(root);
}

TEST_F(LayoutAnimationTest, ATreeLeavingMidTimelineIsFreedWithTheDelegateThatHoldsIt) {
    // The delegate holds the tree, as a runner does: the manager must let go of it when the run
    // is cut short, or root, manager and delegate keep one another alive.
    struct HoldingDelegate : CompletionLog {
        RefPtr<Node> tree;
    };
    RefPtr<HoldingDelegate> delegate = adoptRef(new HoldingDelegate());
    delegate->tree = root;
    manager->setDelegate(delegate.get());
    manager->runTimeline("Show");
    frames(5);
    root->removeFromParent();
    root = nullptr;
    EXPECT_EQ(delegate->getReferenceCount(), 1u) << "the manager let go of the delegate";
    EXPECT_TRUE(delegate->completed.empty()) << "an interrupted run is not reported";
    // The one reference left is the delegate's own, so the scene has given up the tree too.
    EXPECT_EQ(delegate->tree->getReferenceCount(), 1u);
    delegate->tree = nullptr;  // and with it the whole tree
}

TEST_F(LayoutAnimationTest, PlaybackWaitsWhileTheRootIsOffStage) {
    RefPtr<Node> keep = root;
    // Cleanup::No takes the root off the stage without ending its playback for good, unlike the
    // plain removal in the test above.
    root->removeFromParent(engine::Cleanup::No);
    manager->runTimeline("Show");
    frames(30);
    // The start value was applied at once, but 1.5 s of frames moved nothing. The full second
    // plays after the root returns.
    EXPECT_EQ(box->getOpacity(), 0);
    scene->addChild(root.get());
    frames(30);
    EXPECT_EQ(box->getOpacity(), 255);
}

TEST_F(LayoutAnimationTest, UnknownTimelineWarnsAndChangesNothing) {
    LogCapture log;
    // Something has to be running first, or "changes nothing" could not be seen.
    manager->runTimeline("Show");
    EXPECT_FALSE(manager->runTimeline("Nope"));
    EXPECT_TRUE(log.contains(R"(Warning: layout timeline "Nope" not found in Test.ccbi)"));
    EXPECT_EQ(manager->getRunningTimelineName(), "Show");
}

TEST(LayoutEasingTest, EndpointsAndMidpoints) {
    struct Case {
        const char* name;
        LayoutEasing easing;
        float half;
    };
    const Case cases[] = {
        {"linear", LayoutEasing::Linear, 0.5f},         {"instant", LayoutEasing::Instant, 0.0f},
        {"ease in", LayoutEasing::EaseIn, 0.25f},       {"ease out", LayoutEasing::EaseOut, 0.75f},
        {"ease in-out", LayoutEasing::EaseInOut, 0.5f}, {"bounce out", LayoutEasing::BounceOut, 0.765625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(applyLayoutEasing(c.easing, 2, 0), 0, 1e-5);
        EXPECT_NEAR(applyLayoutEasing(c.easing, 2, 1), 1, 1e-5);
        EXPECT_NEAR(applyLayoutEasing(c.easing, 2, 0.5f), c.half, 1e-4);
    }
    EXPECT_LT(applyLayoutEasing(LayoutEasing::BackIn, 2, 0.2f), 0) << "back easing overshoots";
    EXPECT_GT(applyLayoutEasing(LayoutEasing::BackOut, 2, 0.8f), 1);
}
