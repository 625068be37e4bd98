/*
 * Drives a vertical scroll view through synthetic touches and fixed frame steps, then checks its
 * offset and its dragging and gliding flags. The fixture puts a 100 by 200 view at (50, 50) in a
 * running scene, with 1000 points of content and the top in view. Touches go through the app's
 * event dispatcher, while glides, spring-back and timed moves advance only as the tests step
 * frames. The app is a shared singleton, so it is reset both before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using Phase = EventTouch::Phase;

namespace {

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::getInstance().reset();
        scene = Scene::create();
        App::getInstance().start(scene.get());
        view = ScrollView::create(Size(100, 200));
        view->setPosition(Vec2(50, 50));
        view->setDirection(ScrollView::Direction::Vertical);
        view->getContainer()->setContentSize(Size(100, 1000));
        // The offset is the container's position in the view, with y growing upwards: −800 shows
        // the top of the content and 0 shows its bottom.
        view->setContentOffset(Vec2(0, 200 - 1000));  // the top of the content in view
        scene->addChild(view);
        frames(1);
    }
    void TearDown() override { App::getInstance().reset(); }
    void frames(int count) {
        // Sixty steps make one second of app time, so the frame counts in the tests are durations.
        for (int i = 0; i < count; ++i) App::getInstance().stepFrame(1.0f / 60);
    }
    // The touch id is always 1, so successive phases belong to the same finger.
    void touch(Phase phase, Vec2 at) { App::getInstance().getEventDispatcher().handleTouch(phase, 1, at); }
    /// A drag of `distance` points upwards, one move per frame.
    void drag(Vec2 from, float distance, int steps) {
        touch(Phase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            // The constant 3 points of sideways drift let the tests see that x is ignored. With
            // distance 60 and 6 steps, y grows by 10 per move.
            touch(Phase::Moved, from + Vec2(3, distance * i / steps));
            frames(1);
        }
    }

    RefPtr<Scene> scene;
    ScrollView* view = nullptr;
};

}  // namespace

TEST_F(ScrollViewTest, OffsetLimitsKeepTheContentInView) {
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -800));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    view->getContainer()->setContentSize(Size(100, 150));
    // Content of 150 in a view of 200 leaves 200 − 150 = 50 below it, and both limits meet there.
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, 50)) << "short content stays at the top";
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 50));
}

TEST_F(ScrollViewTest, DragMovesTheContainerAlongTheScrollDirectionOnly) {
    drag(Vec2(100, 100), 60, 6);
    EXPECT_TRUE(view->isDragging());
    EXPECT_TRUE(view->isTouchMoved());
    // Once past the drag threshold the container follows the finger from where it went down.
    EXPECT_NEAR(view->getContentOffset().y, -800 + 60, 0.01);
    EXPECT_EQ(view->getContentOffset().x, 0);
    touch(Phase::Ended, Vec2(103, 160));
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, ReleasedDragGlidesThenStops) {
    drag(Vec2(100, 100), 90, 6);
    float released = view->getContentOffset().y;
    touch(Phase::Ended, Vec2(103, 190));
    EXPECT_TRUE(view->isGliding());
    frames(10);
    float gliding = view->getContentOffset().y;
    // The finger was lifted where its last move ended, so this gain can come only from the glide.
    EXPECT_GT(gliding, released + 5);
    frames(300);
    EXPECT_FALSE(view->isGliding());
    float rest = view->getContentOffset().y;
    frames(10);
    EXPECT_EQ(view->getContentOffset().y, rest);
    EXPECT_LE(rest, 0);
}

TEST_F(ScrollViewTest, OverscrollResistsAndSpringsBack) {
    // Dragging down at the top pulls the container past its end at half the finger's pace.
    touch(Phase::Began, Vec2(100, 200));
    touch(Phase::Moved, Vec2(100, 190));  // crosses the threshold, moves by −10 while inside
    touch(Phase::Moved, Vec2(100, 150));  // past the end: −40 × ½
    EXPECT_NEAR(view->getContentOffset().y, -800 - 10 - 20, 0.01);
    frames(1);
    touch(Phase::Ended, Vec2(100, 150));
    // Two seconds of frames for the spring to bring −830 back to the limit of −800.
    frames(120);
    EXPECT_NEAR(view->getContentOffset().y, -800, 0.01);
}

TEST_F(ScrollViewTest, ClaimsOnlyTouchesInsideWhileVisible) {
    struct Case {
        const char* name;
        Vec2 at;
        bool visible;
        bool claimed;
    };
    // The view covers x from 50 to 150 and y from 50 to 250, so x = 40 and y = 251 fall just
    // outside.
    const Case cases[] = {
        {"inside", {60, 60}, true, true},
        {"outside", {40, 60}, true, false},
        {"above", {60, 251}, true, false},
        {"invisible", {60, 60}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->setVisible(c.visible);
        touch(Phase::Began, c.at);
        EXPECT_EQ(view->isDragging(), c.claimed);
        touch(Phase::Cancelled, c.at);
        EXPECT_FALSE(view->isDragging());
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetArrivesAfterItsDuration) {
    view->setContentOffsetInDuration(Vec2(0, -400), 0.5f);
    frames(10);
    float midway = view->getContentOffset().y;
    EXPECT_GT(midway, -800);
    EXPECT_LT(midway, -400);
    // Forty frames in all are about 0.67 s, past the 0.5 s duration; the first ten were only about
    // 0.17 s.
    frames(30);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -400));
}
