/*
 * Exercises nodes together with the parts of the engine that drive them: transforms, cascading
 * colour, reference counting, actions, scene changes and posted functions. Time passes only
 * through stepFrame, so results can be worked out from a number of frames at 1/60 s each. The end
 * of a frame also empties the autorelease pool, which is why a test keeps a RefPtr on a node or
 * scene that must outlive its owner. The App singleton is reset before and after each test.
 */
#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/base/AutoreleasePool.h"
#include "engine/core/Actions.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"

using namespace engine;

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { App::getInstance().reset(); }
    void TearDown() override { App::getInstance().reset(); }
    void frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) App::getInstance().stepFrame(dt);
    }
};

// A local point is shifted by the anchor, then scaled, turned and moved. With a 40 x 20 size and a
// centre anchor, (0, 0) lands at (100 - 20, 100 - 10) = (80, 90); with scale 2, (1, 1) lands at (5
// + 2, 5 + 2) = (7, 7). The quarter turn takes (1, 0) to (0, -1), as y points up.
TEST_F(NodeTest, TransformsFollowAnchorRotationAndScale) {
    struct Case {
        const char* name;
        Vec2 position, anchor;
        float rotation, scale;
        Vec2 local, expectedWorld;
    };
    const Case cases[] = {
        {"plain", {10, 20}, {0, 0}, 0, 1, {1, 2}, {11, 22}},
        {"centre anchor", {100, 100}, {0.5f, 0.5f}, 0, 1, {0, 0}, {80, 90}},
        {"clockwise quarter turn", {0, 0}, {0, 0}, 90, 1, {1, 0}, {0, -1}},
        {"scaled", {5, 5}, {0, 0}, 0, 2, {1, 1}, {7, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Node> parent = Node::create();
        // With the parent at the origin, the child's own transform alone decides the world
        // position.
        parent->setPosition(Vec2(0, 0));
        Node* child = Node::create();
        child->setContentSize(Size(40, 20));
        child->setPosition(c.position);
        child->setAnchorPoint(c.anchor);
        child->setRotation(c.rotation);
        child->setScale(c.scale);
        parent->addChild(child);
        Vec2 world = child->localToWorld(c.local);
        EXPECT_NEAR(world.x, c.expectedWorld.x, 1e-4);
        EXPECT_NEAR(world.y, c.expectedWorld.y, 1e-4);
        // The way back must undo the same transform. The tolerance covers float rounding in the
        // rotation.
        Vec2 back = child->worldToLocal(world);
        EXPECT_NEAR(back.x, c.local.x, 1e-4);
        EXPECT_NEAR(back.y, c.local.y, 1e-4);
    }
}

TEST_F(NodeTest, OpacityAndColourCascadeToChildren) {
    RefPtr<Node> parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setOpacity(128);
    // Set after the child's, so the change has to reach a child that already exists: 128 * 128 /
    // 255 is 64.25, shown as 64. The colours below go the other way round, parent first.
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setColor(Rgb8(255, 0, 0));
    child->setColor(Rgb8(255, 255, 0));
    // Channels multiply: the child's green of 255 meets the parent's 0 and vanishes.
    EXPECT_EQ(child->getDisplayedColor(), Rgb8(255, 0, 0));
}

namespace {
// Counts live Counted nodes across the whole process, so a test sets it to zero before use.
int countedAlive = 0;
struct Counted : Node {
    Counted() { ++countedAlive; }
    ~Counted() override { --countedAlive; }
};
}  // namespace

TEST_F(NodeTest, AutoreleasedNodesWithoutOwnerAreFreedAtTheEndOfTheFrame) {
    countedAlive = 0;
    (new Counted())->autorelease();
    Node* held = new Counted();
    held->autorelease();
    // Adds a reference besides the pool's. When the frame empties the pool, the first node loses
    // its only owner and this one survives until owner is cleared, which frees it at once, without
    // another frame.
    RefPtr<Node> owner(held);
    EXPECT_EQ(countedAlive, 2);
    frames(1);
    EXPECT_EQ(countedAlive, 1);
    owner = nullptr;
    EXPECT_EQ(countedAlive, 0);
}

TEST_F(NodeTest, ActionsRunOnlyWhileTheNodeIsInTheRunningScene) {
    Scene* scene = Scene::create();
    App::getInstance().start(scene);
    // Outside the scene nothing else would hold the node once the first frame ends.
    RefPtr<Node> node = Node::create();
    node->runAction(MoveTo::create(0.5f, Vec2(100, 0)));
    frames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);  // not running yet: paused
    scene->addChild(node.get());
    frames(15);
    // 15 frames are 0.25 s, half of the move. Had the paused frames counted, the node would
    // already be at 100.
    EXPECT_NEAR(node->getPositionX(), 50, 0.01);
    frames(15);
    EXPECT_NEAR(node->getPositionX(), 100, 0.01);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(NodeTest, SequenceCarriesTimeAndRemoveSelfEndsIt) {
    Scene* scene = Scene::create();
    App::getInstance().start(scene);
    Node* node = Node::create();
    scene->addChild(node);
    std::vector<int> calledAtFrame;
    int frame = 0;
    // The wait ends on frame 6 (0.1 s) and the call runs in that same frame. The fade ends at
    // about 0.2 s, where RemoveSelf takes the node away and the rest of the sequence with it.
    node->runAction(Sequence::create({Wait::create(0.1f), Call::create([&] { calledAtFrame.push_back(frame); }),
                                      FadeOut::create(0.1f), RemoveSelf::create(),
                                      Call::create([&] { calledAtFrame.push_back(-1); })}));
    // The loop variable is the one the callback captured by reference, so it must be set before
    // each step.
    for (frame = 1; frame <= 20; ++frame) App::getInstance().stepFrame(1.0f / 60.0f);
    EXPECT_EQ(calledAtFrame, std::vector<int>{6});  // the call after RemoveSelf never runs
    EXPECT_TRUE(scene->getChildren().empty());
}

TEST_F(NodeTest, EaseInOutIsSlowAtBothEndsAndReachesTheTarget) {
    Scene* scene = Scene::create();
    App::getInstance().start(scene);
    Node* node = Node::create();
    scene->addChild(node);
    node->runAction(EaseInOut::create(ScaleTo::create(1.0f, 3.0f), 2.0f));
    frames(6);  // 10 %: eased 2 %
    // At a tenth of the time and rate 2 the eased progress is 0.5 * (2 * 0.1)^2 = 0.02, so the
    // scale is 1.04.
    EXPECT_NEAR(node->getScale(), 1.0f + 2.0f * 0.02f, 1e-3);
    frames(54);
    EXPECT_FLOAT_EQ(node->getScale(), 3.0f);
}

TEST_F(NodeTest, ReplaceSceneWithFadeSwitchesHalfwayAndDisablesTouches) {
    // Held here because the App gives up the first scene at the switch, and the test still asks
    // whether it is running.
    RefPtr<Scene> first = Scene::create();
    Scene* second = Scene::create();
    App& app = App::getInstance();
    app.start(first.get());
    app.show(second, 0.5f, Rgb8::BLACK);
    frames(1);
    EXPECT_FALSE(app.getEventDispatcher().isEnabled());
    EXPECT_EQ(app.getRunningScene(), first);
    // 16 frames are about 0.267 s, just past the middle of the 0.5 s fade. The last 15 make 31
    // frames, about 0.517 s, past its end.
    frames(15);
    EXPECT_EQ(app.getRunningScene(), second);
    EXPECT_FALSE(first->isRunning());
    frames(15);
    EXPECT_TRUE(app.getEventDispatcher().isEnabled());
    EXPECT_FALSE(app.isChangingScene());
}

TEST_F(NodeTest, PostedFunctionsRunAtTheStartOfTheNextFrameInOrder) {
    std::vector<int> ran;
    std::thread worker([&] {
        App::getInstance().post([&] { ran.push_back(1); });
        App::getInstance().post([&] { ran.push_back(2); });
    });
    // Joined before the frame, so both functions are queued by then. They run on the stepping
    // thread, and the vector is therefore never touched by two threads at once.
    worker.join();
    EXPECT_TRUE(ran.empty());
    frames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}
