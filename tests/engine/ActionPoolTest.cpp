// Actions' memory comes back for the next action of its size, and a touch object for the next
// finger: what a tap makes must behave exactly as if it were new.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Actions.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {

// At 60 frames a second the 0.2 s actions below last about 12 frames and the six-step sequence
// about 18, well inside the 120-frame limit of runRecording.
constexpr float DT = 1.0f / 60.0f;

/// An action made without the autorelease pool (which belongs to the scene's thread).
struct Probe : TimedAction {
    // The argument has no bearing on the tests, since a Probe is created and dropped but never
    // run.
    Probe() : TimedAction(1) {}
};

class ActionPoolTest : public ::testing::Test {
protected:
    // The step of zero seconds runs the scene's first frame without any time passing, so actions
    // and block counts in the tests start from a settled state.
    void SetUp() override {
        App::getInstance().reset();
        scene = Scene::create();
        App::getInstance().start(scene);
        App::getInstance().stepFrame(0);
    }
    void TearDown() override { App::getInstance().reset(); }

    // Gives every node the same starting values, which lets two recordings be compared: a move
    // starts from (10, 20) and a fade from 255. The scene holds the node, so the returned pointer
    // is borrowed and must not be used after the node is removed, unless the caller keeps a
    // RefPtr.
    Node* addNode() {
        Node* node = Node::create();
        node->setPosition(10, 20);
        node->setOpacity(255);
        scene->addChild(node);
        return node;
    }

    /// Runs the action on a fresh node until it ends (at most 2 s), recording the node after each
    /// frame.
    void runRecording(Action* action, std::vector<std::string>& record) {
        RefPtr<Node> node = addNode();  // kept: some of the actions remove it
        node->runAction(action);
        // The state is recorded after the step, so the last entry shows the node as the finished
        // action left it, including whether it was removed.
        for (int frame = 0; frame < 120 && node->getNumberOfRunningActions() > 0; ++frame) {
            App::getInstance().stepFrame(DT);
            // std::to_string writes floating-point values with six decimals, so equal recordings
            // mean agreement to that precision, frame by frame.
            record.push_back(std::to_string(node->getPositionX()) + "," +
                             std::to_string(node->getPositionY()) + " s" + std::to_string(node->getScaleX()) +
                             " o" + std::to_string(node->getOpacity()) + " r" +
                             std::to_string(node->getRotation()) + (node->getParent() ? "" : " removed"));
        }
        // After a RemoveSelf action the node has no parent any more, and the call is made all the
        // same.
        node->removeFromParent();
        App::getInstance().stepFrame(0);  // the autorelease pool lets go of the node
    }

    Scene* scene = nullptr;
};

}  // namespace

// Runs each action twice: the first run leaves its memory among the spares, and the second must be
// built from those blocks and still give the same recording. A field left over from the first life
// of a block would show up as a difference between the two.
TEST_F(ActionPoolTest, AnActionInAReusedBlockBehavesLikeANewOne) {
    struct Case {
        const char* name;
        std::function<Action*()> make;
    };
    const Case cases[] = {
        {"move", [] { return MoveTo::create(0.2f, Vec2(100, 50)); }},
        {"eased move", [] { return EaseInOut::create(MoveTo::create(0.2f, Vec2(-30, 80)), 2.0f); }},
        {"scale", [] { return ScaleTo::create(0.1f, 3.0f); }},
        {"fade and remove",
         [] {
             return Sequence::create({FadeTo::create(0.15f, 0), RemoveSelf::create()});
         }},
        {"wait, fade out, remove",
         [] {
             return Sequence::create({Wait::create(0.05f), FadeOut::create(0.1f), RemoveSelf::create()});
         }},
        {"six steps (past the inline ones)",
         [] {
             // The list builds all six steps before any of them runs, so its three MoveBy actions
             // need three separate blocks of one size at the same time.
             return Sequence::create({MoveBy::create(0.05f, Vec2(1, 0)), MoveBy::create(0.05f, Vec2(0, 2)),
                                      RotateBy::create(0.05f, 30), ScaleTo::create(0.05f, 2),
                                      FadeTo::create(0.05f, 7), MoveBy::create(0.05f, Vec2(-4, -4))});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> first, second;
        runRecording(c.make(), first);
        // Both counts have to be read after the first run has handed its blocks back and before
        // make() is called again, because make() itself takes the blocks.
        const size_t fromHeap = Action::getHeapBlockCount(), spares = Action::getSpareBlockCount();
        Action* again = c.make();
        // Only a drop is asked for, not a number, since the cases create different numbers of
        // actions: one for a plain move, four for a sequence of three.
        EXPECT_LT(Action::getSpareBlockCount(), spares) << "made of the first run's blocks";
        EXPECT_EQ(Action::getHeapBlockCount(), fromHeap)
            << "every action of the second run came from the spares";
        runRecording(again, second);
        // Two empty recordings would compare equal and prove nothing.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(second, first);
    }
}

TEST_F(ActionPoolTest, ActionsOfNodesThatLeaveReturnTheirBlocks) {
    // The end of a level: its nodes go with their actions still running.
    std::vector<Node*> nodes;
    // The actions last at least 5 s, so none of them can end by itself in the single frame that
    // follows. The scene keeps the nodes alive, and the raw pointers are good only until
    // removeFromParent.
    for (int i = 0; i < 10; ++i) {
        Node* node = addNode();
        node->runAction(EaseInOut::create(MoveTo::create(5, Vec2(1, 1)), 2));
        node->runAction(Sequence::create({Wait::create(5), FadeOut::create(1), RemoveSelf::create()}));
        nodes.push_back(node);
    }
    // A frame passes before the baseline is read, so that the autorelease pool has let go of the
    // new actions and their nodes are what keeps them.
    App::getInstance().stepFrame(DT);
    const size_t spareBefore = Action::getSpareBlockCount();
    for (Node* node : nodes) node->removeFromParent();
    App::getInstance().stepFrame(0);
    // Each node returns two blocks for the easing and its move and four for the sequence and its
    // three steps: 6, or 60 for ten nodes. The exact sum needs every block to be kept, so the loop
    // count must stay low enough that no size reaches SPARE_BLOCKS_PER_SIZE.
    EXPECT_EQ(Action::getSpareBlockCount(), spareBefore + 10 * 6)
        << "a move in its easing, a sequence of three";
}

TEST_F(ActionPoolTest, TheSparesOfOneSizeAreBoundedAndEachThreadHasItsOwn) {
    const size_t mainSpares = Action::getSpareBlockCount();
    size_t spares = 0, afterOne = 0;
    // A new thread starts with no spares of its own, which is why the exact count can be expected
    // below. The join makes the two results written here readable by the main thread without a
    // lock.
    std::thread([&] {
        // Not the scene's thread: actions made and dropped, never run.
        std::vector<RefPtr<Action>> many;
        // Fifty more than the limit are alive together, so dropping them offers more blocks than
        // may be kept.
        for (size_t i = 0; i < Action::SPARE_BLOCKS_PER_SIZE + 50; ++i)
            many.emplace_back(adoptRef<Action>(new Probe));
        many.clear();
        spares = Action::getSpareBlockCount();
        // Taking one action of the same size must use up exactly one spare.
        RefPtr<Action> one = adoptRef<Action>(new Probe);
        afterOne = Action::getSpareBlockCount();
    }).join();
    EXPECT_EQ(spares, Action::SPARE_BLOCKS_PER_SIZE);
    EXPECT_EQ(afterOne, Action::SPARE_BLOCKS_PER_SIZE - 1);
    // The main thread's count is unmoved by everything the other thread made and dropped.
    EXPECT_EQ(Action::getSpareBlockCount(), mainSpares);
}

TEST_F(ActionPoolTest, AnEndedTouchIsRestartedForTheNextFingerUnlessAListenerKeptIt) {
    using Phase = EventTouch::Phase;
    EventDispatcher& dispatcher = App::getInstance().getEventDispatcher();
    std::vector<Touch*> seen;
    std::vector<Vec2> starts;
    RefPtr<Touch> kept;
    bool keep = false;
    auto* listener = TouchListener::create();
    // The pointers in seen serve to compare identities, while the start location is copied at
    // once: the same object may later hold another finger's values.
    listener->onPress = [&](Touch* touch, Event*) {
        seen.push_back(touch);
        starts.push_back(touch->getStartLocation());
        // The extra reference outlives the touch and is what sets this finger apart from the
        // earlier ones.
        if (keep) kept = touch;
        return true;
    };
    dispatcher.addEventListenerWithFixedPriority(listener, 1);

    dispatcher.handleTouch(Phase::Began, 3, Vec2(1, 1));
    dispatcher.handleTouch(Phase::Moved, 3, Vec2(2, 2));
    dispatcher.handleTouch(Phase::Ended, 3, Vec2(2, 2));
    dispatcher.handleTouch(Phase::Began, 4, Vec2(7, 8));
    // Only Began reaches onPress, so two fingers give two entries despite the move and the ends.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], seen[0]) << "the first finger's touch, restarted";
    EXPECT_EQ(seen[1]->getId(), 4);
    EXPECT_EQ(starts[1], Vec2(7, 8));
    // Finger 3 ended at (2, 2). A restarted touch must take (7, 8) as its previous location too,
    // or its first delta would be (5, 6) instead of zero.
    EXPECT_EQ(seen[1]->getPreviousLocation(), Vec2(7, 8));
    EXPECT_EQ(seen[1]->getDelta(), Vec2(0, 0));
    dispatcher.handleTouch(Phase::Ended, 4, Vec2(7, 8));

    keep = true;  // a listener that holds on to the touch after it ended
    dispatcher.handleTouch(Phase::Began, 5, Vec2(3, 3));
    dispatcher.handleTouch(Phase::Ended, 5, Vec2(3, 3));
    keep = false;
    dispatcher.handleTouch(Phase::Began, 6, Vec2(9, 9));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NE(seen[3], kept.get()) << "a kept touch is never handed to another finger";
    EXPECT_EQ(kept->getId(), 5);
    // Finger 6 began at (9, 9), and the kept touch must still show where finger 5 was.
    EXPECT_EQ(kept->getLocation(), Vec2(3, 3));
    dispatcher.handleTouch(Phase::Ended, 6, Vec2(9, 9));
}
