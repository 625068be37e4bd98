/*
 * Checks which listeners hear touches, named events and the back key, and in what order. Most
 * tests attach listeners that append to a log or a local vector, feed input straight into the
 * dispatcher and compare the whole list, so a missing, extra or misplaced call fails alike. The
 * dispatcher belongs to the App singleton, which is reset around each test to keep listeners and
 * touches from leaking into the next. Phases of one touch are tied together by the finger id given
 * to handleTouch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"

using namespace engine;
using Phase = EventTouch::Phase;

namespace {
class EventDispatcherTest : public ::testing::Test {
protected:
    // The listeners attached to nodes depend on a running scene, so start comes before a test adds
    // any.
    void SetUp() override {
        App::getInstance().reset();
        scene = Scene::create();
        App::getInstance().start(scene);
    }
    void TearDown() override { App::getInstance().reset(); }
    EventDispatcher& dispatcher() { return App::getInstance().getEventDispatcher(); }

    /// A node with a listener that claims every touch and logs "<name>:<phase>".
    Node* addListeningNode(Node* parent, const std::string& name, int z, bool swallow, bool claim = true) {
        Node* node = Node::create();
        parent->addChild(node, z);
        auto* listener = TouchListener::create();
        listener->setSwallowTouches(swallow);
        // The name and the claim are captured by value because the listener is called long after
        // this function has returned. The returned claim decides whether the later phases of the
        // touch reach this listener.
        listener->onPress = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        listener->onDrag = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        listener->onRelease = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        listener->onCancel = [this, name](Touch*, Event*) { log.push_back(name + ":cancelled"); };
        dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }

    Scene* scene = nullptr;
    std::vector<std::string> log;
};
}  // namespace

// By z order middle (1) lies above back (0), and its child at -1 lies below it. Middle hears the
// press first, claims and swallows it, so neither of the other two appears in the log for any
// phase.
TEST_F(EventDispatcherTest, TopmostNodeFirstAndSwallowingHidesTheTouch) {
    addListeningNode(scene, "back", 0, false);
    Node* middle = addListeningNode(scene, "middle", 1, true);
    addListeningNode(middle, "child", -1, false);  // drawn before middle: below it
    dispatcher().handleTouch(Phase::Began, 1, Vec2(5, 5));
    dispatcher().handleTouch(Phase::Moved, 1, Vec2(6, 6));
    dispatcher().handleTouch(Phase::Ended, 1, Vec2(6, 6));
    EXPECT_EQ(log, (std::vector<std::string>{"middle:began", "middle:moved", "middle:ended"}));
}

TEST_F(EventDispatcherTest, OnlyClaimingListenersSeeMovesAndLocationsAreTracked) {
    addListeningNode(scene, "claims", 0, false);
    // Being on top, this listener hears the press first, but it returns false and so gets no
    // moves. As it doesn't swallow either, the press goes on to the node below.
    addListeningNode(scene, "declines", 1, false, false);
    Vec2 start, previous, current;
    auto* fixed = TouchListener::create();
    // Without a press handler that claims the touch, onDrag would not be called.
    fixed->onPress = [](Touch*, Event*) { return true; };
    // Each move overwrites the three values, so the second one is what remains: started at (1, 1),
    // came from (2, 2), now at (4, 3).
    fixed->onDrag = [&](Touch* touch, Event*) {
        start = touch->getStartLocation();
        previous = touch->getPreviousLocation();
        current = touch->getLocation();
    };
    dispatcher().addEventListenerWithFixedPriority(fixed, -1);
    dispatcher().handleTouch(Phase::Began, 7, Vec2(1, 1));
    dispatcher().handleTouch(Phase::Moved, 7, Vec2(2, 2));
    dispatcher().handleTouch(Phase::Moved, 7, Vec2(4, 3));
    EXPECT_EQ(log,
              (std::vector<std::string>{"declines:began", "claims:began", "claims:moved", "claims:moved"}));
    EXPECT_EQ(start, Vec2(1, 1));
    EXPECT_EQ(previous, Vec2(2, 2));
    EXPECT_EQ(current, Vec2(4, 3));
}

TEST_F(EventDispatcherTest, ListenersOfNodesOutsideTheSceneAndDisabledOnesAreSkipped) {
    // The node has no parent to own it, so the test holds the reference.
    RefPtr<Node> detached = Node::create();
    addListeningNode(detached.get(), "detached", 0, false);
    Node* removed = addListeningNode(scene, "removed", 0, false);
    // Its listener was attached while the node was in the scene, unlike that of the detached node,
    // and must fall silent when the node leaves.
    removed->removeFromParent();
    dispatcher().setEnabled(false);
    dispatcher().handleTouch(Phase::Began, 1, Vec2());
    dispatcher().handleTouch(Phase::Ended, 1, Vec2());
    dispatcher().setEnabled(true);
    // Finger 2 presses with the dispatcher enabled again, so here the silence comes from the nodes
    // being outside the scene and not from the flag.
    dispatcher().handleTouch(Phase::Began, 2, Vec2());
    EXPECT_TRUE(log.empty());
}

// Four events are sent and one arrives: the second has another name, the third is sent while the
// dispatcher is disabled, the fourth after the listener was removed. An event sent while disabled
// is dropped, not kept for later, or 42 would appear twice.
TEST_F(EventDispatcherTest, CustomEventsCarryUserDataAndRespectTheEnabledFlag) {
    std::vector<int> received;
    auto* listener = dispatcher().addCustomEventListener(
        "score", [&](NamedEvent* event) { received.push_back(*static_cast<int*>(event->getUserData())); });
    // User data travels as an untyped pointer, so sender and listener must agree on the type, here
    // int. The local variable outlives every send.
    int value = 42;
    dispatcher().sendNamedEvent("score", &value);
    dispatcher().sendNamedEvent("other", &value);
    dispatcher().setEnabled(false);
    dispatcher().sendNamedEvent("score", &value);
    dispatcher().setEnabled(true);
    dispatcher().removeEventListener(listener);
    dispatcher().sendNamedEvent("score", &value);
    EXPECT_EQ(received, std::vector<int>{42});
}

TEST_F(EventDispatcherTest, ASceneChangeCancelsTouchesInProgress) {
    addListeningNode(scene, "old", 0, false);
    dispatcher().handleTouch(Phase::Began, 1, Vec2());
    App::getInstance().show(Scene::create());
    // The change takes effect in this frame. The old listener hears a cancel in place of the end,
    // and the later Ended for finger 1 finds nobody who claimed it.
    App::getInstance().stepFrame(1.0f / 60.0f);
    dispatcher().handleTouch(Phase::Ended, 1, Vec2());
    EXPECT_EQ(log, (std::vector<std::string>{"old:began", "old:cancelled"}));
}

// The key is offered from the top down until a listener returns true. When all of them pass, the
// program ends, but with the dispatcher disabled nothing is heard and the program stays.
TEST_F(EventDispatcherTest, TheBackKeyGoesToTheTopmostNodeThatTakesIt) {
    struct Case {
        const char* name;
        bool dialogTakes, screenTakes, dialogOnStage, fading;
        std::vector<std::string> heard;
        bool quits;
    };
    const Case cases[] = {
        {"dialog on top closes first", true, true, true, false, {"dialog"}, false},
        {"a dialog that passes leaves it to the screen",
         false,
         true,
         true,
         false,
         {"dialog", "screen"},
         false},
        {"a dialog off stage hears nothing", true, true, false, false, {"screen"}, false},
        {"nobody takes it: the program quits", false, false, true, false, {"dialog", "screen"}, true},
        {"swallowed while a scene change fades", true, true, true, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case that quits leaves the App ended, so each case starts afresh with its own root.
        // The fixture's scene pointer must not be used after this.
        App::getInstance().reset();
        RefPtr<Scene> root = Scene::create();
        App::getInstance().start(root.get());
        std::vector<std::string> heard;
        auto listen = [&](Node* node, const std::string& name, bool takes) {
            // The result goes into heard by reference, while name and takes are copied, since they
            // are gone when the key is pressed.
            dispatcher().addEventListenerWithSceneGraphPriority(
                EventListenerBack::create([&heard, name, takes] {
                    heard.push_back(name);
                    return takes;
                }),
                node);
        };
        Node* screen = Node::create();
        root->addChild(screen);
        listen(screen, "screen", c.screenTakes);
        RefPtr<Node> dialog = Node::create();
        // At z 10 the dialog lies above the screen, which is at the default order. Left out of the
        // root, it still gets its listener below but must hear nothing.
        if (c.dialogOnStage) root->addChild(dialog.get(), 10);
        listen(dialog.get(), "dialog", c.dialogTakes);
        // The flag stands in for a real fade, which disables the dispatcher while it lasts.
        dispatcher().setEnabled(!c.fading);
        App::getInstance().pressBack();
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(App::getInstance().isEnded(), c.quits);
    }
}
