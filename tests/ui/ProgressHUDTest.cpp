/*
 * Checks the progress HUD against a live scene: how long it stays, how it scales, where its box
 * sits, which touches it takes and how it fits a message into given rooms. The fixture writes a
 * small HUD layout and its indicator to disk and registers them through static setters, so every
 * HUD comes from known sizes. A typical test creates a HUD, configures it, shows it with a
 * message, advances time past the pop-in and compares the box in world coordinates with numbers
 * worked out from the layout. Settings such as rooms, gravity and screen width are made before the
 * show call.
 */
#include <fstream>

#include "UI/ProgressHUD.h"
#include "engine/core/EventListener.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "tests/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

using namespace engine;
using ui_test::Phase;

namespace {

// The timelines of the HUD's own layout. Loading swaps the icon for the indicator, which the
// layout starts invisible; the other three only tint the icon, each in its own colour.
const char* kStates = R"([
  {"name": "Loading", "length": 0.2, "tracks": [
    {"node": "Icon", "property": "visible", "keyframes": [{"time": 0, "value": false}]},
    {"node": "Indicator", "property": "visible", "keyframes": [{"time": 0, "value": true}]}]},
  {"name": "Success", "length": 0.2, "tracks": [{"node": "Icon", "property": "color", "keyframes": [{"time": 0, "value": [0, 200, 0]}]}]},
  {"name": "Failure", "length": 0.2, "tracks": [{"node": "Icon", "property": "color", "keyframes": [{"time": 0, "value": [200, 0, 0]}]}]},
  {"name": "Info", "length": 0.2, "tracks": [{"node": "Icon", "property": "color", "keyframes": [{"time": 0, "value": [0, 0, 200]}]}]}
])";

// Holds the files and the screen width that the HUD's static settings refer to, so those settings
// have to be undone before a fixture object goes away.
class ProgressHUDTest : public ui_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The lambda reads the member each time it is called, so a test can change screenWidthInDp
        // between HUDs without installing a new source.
        ProgressHUD::setScreenWidthInDpSource([this] { return screenWidthInDp; });
        indicator = dir.file("Indicator.ccbi");
        // The stream is a temporary: it is flushed and closed at the end of the statement, so the
        // file is complete before any HUD loads it. The turn runs from 0 to 360 degrees, which
        // lets the loop restart without a jump.
        std::ofstream(indicator) << ui_test::document(R"({"class": "Node", "size": [20, 20]})", R"([
            {"name": "Loading", "length": 1, "loop": true, "tracks": [
              {"property": "rotation", "keyframes": [{"time": 0, "value": 0}, {"time": 1, "value": 360}]}]}])");
        layout = dir.file("HUD.ccbi");
        // The indicator's path is spliced into this text, so `indicator` must be set first.
        // Background and Label are anchored at their top edges, the label 40 points below the top
        // of the 100 high content; a longer message therefore extends downwards, and the tests
        // expect the HUD to shift the content up to compensate.
        std::ofstream(layout) << ui_test::document(
            R"({"class": "ProgressHUD", "size": [200, 100], "custom": {"BottomMargin": 8},
            "children": [
              {"class": "NineSlice", "member": "Background", "image": "Images/Support/rounded_rectangle.png",
               "anchor": [0.5, 1], "position": ["50%", "100%"], "size": ["100%", "100%"]},
              {"class": "Label", "member": "Label", "anchor": [0.5, 1], "position": ["50%", "100%-40"], "alignment": "center"},
              {"class": "Sprite", "member": "Icon", "name": "Icon", "position": ["50%", "100%-20"]},
              {"file": ")" +
                indicator +
                R"(", "member": "LoadingIndicator", "name": "Indicator", "position": ["50%", "100%-20"], "visible": false}]})",
            kStates);
        ProgressHUD::setDefaultLayout(layout);
    }
    // The width source captured this fixture, so it has to be dropped here or it would point at a
    // destroyed object in the next test. Both settings are static and would otherwise carry over.
    void TearDown() override {
        ProgressHUD::setScreenWidthInDpSource(nullptr);
        ProgressHUD::setDefaultLayout("");
        SceneTest::TearDown();
    }

    testing_support::ScratchDir dir;
    std::string layout, indicator;
    // 320 is the design width and gives scale 1; tests that don't change it can compare world
    // distances with layout points directly.
    float screenWidthInDp = 320;
};

}  // namespace

// The log capture stands before the create call so that the message is recorded. The layout from
// SetUp is cleared first, which makes create return null and name the missing call.
TEST_F(ProgressHUDTest, CreateNeedsTheDefaultLayout) {
    testing_support::LogCapture log;
    ProgressHUD::setDefaultLayout("");
    EXPECT_EQ(ProgressHUD::create(), nullptr);
    EXPECT_TRUE(log.contains("call ProgressHUD::setDefaultLayout during start-up"));
}

// Samples both sides of the 3.0 s limit: at 2.9 s the HUD still listens, at 3.1 s it is leaving,
// at 3.3 s it is gone. The listener goes off as soon as the dismissal starts, while the parent is
// kept until the animation ends. The RefPtr keeps the HUD alive to be asked after it has left the
// scene.
TEST_F(ProgressHUDTest, InfoDismissesAfterTimeGrowingWithTheMessage) {
    RefPtr<ProgressHUD> hud = ProgressHUD::create();
    ASSERT_TRUE(hud);
    hud->showInfoWithStatus("twenty-four bytes long!!");  // 24 bytes: 1.8 + 0.05 × 24 = 3.0 s
    EXPECT_EQ(hud->getParent(), scene.get());
    advance(2.9f);
    EXPECT_TRUE(hud->getTouchListener()->isEnabled());
    advance(0.2f);
    EXPECT_FALSE(hud->getTouchListener()->isEnabled()) << "dismissing";
    EXPECT_EQ(hud->getParent(), scene.get()) << "the disappear animation is still running";
    advance(0.2f);
    EXPECT_EQ(hud->getParent(), nullptr);
}

TEST_F(ProgressHUDTest, LoadingStaysUntilDismissedAndSpinsTheIndicator) {
    RefPtr<ProgressHUD> hud = ProgressHUD::create();
    ASSERT_TRUE(hud);
    hud->showLoadingWithStatus("Loading");
    // Far longer than an info message of the same length would stay: 1.8 + 0.05 × 7 = 2.15 s.
    advance(10);
    EXPECT_EQ(hud->getParent(), scene.get());
    Node* indicatorNode = hud->getContent()->getLoadingIndicator();
    ASSERT_TRUE(indicatorNode);
    EXPECT_TRUE(indicatorNode->isVisible());
    // This is the indicator's own looping timeline from its separate file, not the HUD state of
    // the same name, which only makes the node visible.
    EXPECT_EQ(LayoutAnimationManager::fromNode(indicatorNode)->getRunningTimelineName(), "Loading");
    hud->dismiss();
    advance(0.2f);
    EXPECT_EQ(hud->getParent(), nullptr);
}

TEST_F(ProgressHUDTest, ScaleFollowsTheScreenWidthInDp) {
    struct Case {
        const char* name;
        float dp, scale;
    };
    // The expected scale is 320 / dp held between 0.5 and 1: 480 gives 0.667, 2000 would give 0.16
    // and is raised to 0.5, 200 would give 1.6 and is lowered to 1. A width of 0 counts as unknown
    // and leaves the scale at 1.
    const Case cases[] = {
        {"twice the design width", 640, 0.5f}, {"design width", 320, 1},  {"narrower", 200, 1},
        {"in between", 480, 320.0f / 480},     {"very wide", 2000, 0.5f}, {"unknown", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screenWidthInDp = c.dp;
        RefPtr<ProgressHUD> hud = ProgressHUD::create();
        ASSERT_TRUE(hud);
        hud->showLoadingWithStatus("Wait");
        // Right after the show call, before any time passes, the holder is 15% too large and
        // transparent; 0.2 s later it has settled at the plain scale and full opacity.
        EXPECT_NEAR(hud->getHolder()->getScale(), c.scale * 1.15f, 1e-4);
        EXPECT_EQ(hud->getHolder()->getOpacity(), 0);
        advance(0.2f);
        EXPECT_NEAR(hud->getHolder()->getScale(), c.scale, 1e-4);
        EXPECT_EQ(hud->getHolder()->getOpacity(), 255);
        hud->removeFromParent();
    }
}

// The background's top stays at y = 100 in the content, so a box of height h has its middle at 100
// - h / 2. Raising the content by (h - 100) / 2 brings that back to 50, the content's middle: for
// h = 140 the middle is at 30 and the offset is 20.
TEST_F(ProgressHUDTest, LongerMessageGrowsTheBoxDownAndKeepsItCentred) {
    RefPtr<ProgressHUD> hud = ProgressHUD::create();
    ASSERT_TRUE(hud);
    hud->showInfoWithStatus("One line");
    advance(0.3f);
    ProgressHUD::ContentNode* content = hud->getContent();
    Node* background = content->getBackgroundNode();
    ASSERT_TRUE(background);
    // Reads the background afresh at each call, so the same lambda serves before and after the
    // message changes. World y 240 is the middle of the 480 high window.
    auto worldBox = [&] {
        Rect box = background->getBoundingBox();
        Vec2 low = content->localToWorld(Vec2(box.getMinX(), box.getMinY()));
        Vec2 high = content->localToWorld(Vec2(box.getMaxX(), box.getMaxY()));
        return Rect(low, Size(high.x - low.x, high.y - low.y));
    };
    const float shortHeight = background->getContentSize().height;
    EXPECT_NEAR(worldBox().getMidY(), 240, 0.01);
    EXPECT_NEAR(content->getVerticalOffset(), (shortHeight - 100) / 2, 1e-3);
    // The message ends exactly the bottom margin above the background's lower edge.
    Node* label = content->getInfoLabel();
    EXPECT_NEAR(label->getBoundingBox().getMinY() - background->getBoundingBox().getMinY(), 8, 0.01);

    // No time is advanced after this call: the new height, offset and margin must be in place as
    // soon as it returns.
    content->setMessage("A much longer message that has to wrap over several lines of the box");
    const float tallHeight = background->getContentSize().height;
    EXPECT_GT(tallHeight, shortHeight + 20);
    EXPECT_NEAR(content->getVerticalOffset(), (tallHeight - 100) / 2, 1e-3);
    EXPECT_NEAR(worldBox().getMidY(), 240, 0.01);
    EXPECT_NEAR(label->getBoundingBox().getMinY() - background->getBoundingBox().getMinY(), 8, 0.01);
}

// The touch at (10, 10) lies in a corner, away from the centred box, so these cases show that the
// HUD reacts to touches across the screen and not just on its box.
TEST_F(ProgressHUDTest, TouchesWithAndWithoutDismissOnTouch) {
    struct Case {
        const char* name;
        bool dismissOnTouch, swallow;
        int belowBegan;
        bool dismissed;
    };
    const Case cases[] = {
        {"claims but passes the touch on", false, false, 1, false},
        {"swallows when asked", false, true, 0, false},
        {"dismiss on touch swallows and dismisses", true, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* below = Node::create();
        below->setContentSize(Size(320, 480));
        // Order -1 places this node behind the HUD, so with scene graph priority the HUD's
        // listener is asked first and decides whether the touch gets this far.
        scene->addChild(below, -1);
        int belowBegan = 0;
        auto* listener = TouchListener::create();
        listener->onPress = [&belowBegan](Touch*, Event*) {
            ++belowBegan;
            return true;
        };
        App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, below);
        RefPtr<ProgressHUD> hud = ProgressHUD::create();
        ASSERT_TRUE(hud);
        if (c.swallow) hud->setSwallowTouches(true);
        // Swallowing isn't requested in this case, yet the node below must see no touch:
        // dismissing on touch implies it.
        if (c.dismissOnTouch) hud->setDissmissOnTouch(true);
        hud->showLoadingWithStatus("Wait");
        touch(Phase::Began, Vec2(10, 10));
        touch(Phase::Ended, Vec2(10, 10));
        advance(0.3f);
        EXPECT_EQ(belowBegan, c.belowBegan);
        EXPECT_EQ(hud->getParent() == nullptr, c.dismissed);
        hud->removeFromParent();
        below->removeFromParent();
    }
}

TEST_F(ProgressHUDTest, DismissOffStageOnlyDisablesTheListener) {
    RefPtr<ProgressHUD> hud = ProgressHUD::create();
    ASSERT_TRUE(hud);
    // Never shown, the HUD has no parent to leave, so no disappear animation may start. The later
    // show call checks that such an early dismissal doesn't stop the HUD from being presented.
    hud->dismiss();
    EXPECT_FALSE(hud->getTouchListener()->isEnabled());
    EXPECT_EQ(hud->getNumberOfRunningActions(), 0u);
    Node* parent = Node::create();
    scene->addChild(parent);
    // The parent given here serves one presentation: showing the HUD uses it in place of the scene
    // and sets the field back to null.
    hud->presentationParent = parent;
    hud->showSuccessWithStatus("Done");
    EXPECT_EQ(hud->getParent(), parent);
    EXPECT_EQ(hud->presentationParent, nullptr);
}

TEST_F(ProgressHUDTest, GravityPutsTheBoxAtTheMiddleTopOrBottomEdge) {
    using Gravity = ProgressHUD::PositionGravity;
    struct Case {
        const char* name;
        Gravity gravity;
        float exact, dp;
        // A value of -2 means that the bottom edge is compared with `exact` instead of the top
        // edge with this field.
        float expectedTop;  // of the box on screen, the window being 480 high; -1: centred
    };
    // For Top the expected edge is 480 - exact, so 44 gives 436. It stays 436 at 640 dp, where the
    // box is half as large: the distance is measured on screen and isn't scaled with the box.
    const Case cases[] = {
        {"centre ignores the exact position", Gravity::Center, 30, 320, -1},
        {"top edge", Gravity::Top, 0, 320, 480},
        {"below the top", Gravity::Top, 44, 320, 436},
        {"top at half scale", Gravity::Top, 44, 640, 436},
        {"bottom edge", Gravity::Bottom, 20, 320, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screenWidthInDp = c.dp;
        RefPtr<ProgressHUD> hud = ProgressHUD::create();
        ASSERT_TRUE(hud);
        hud->setPositionGravity(c.gravity);
        hud->setExactPosition(c.exact);
        hud->showInfoWithStatus("A message long enough to take a few lines in the box");
        advance(0.3f);
        Node* background = hud->getContent()->getBackgroundNode();
        const Rect local = background->getBoundingBox();
        const float top = hud->getContent()->localToWorld(Vec2(0, local.getMaxY())).y;
        const float bottom = hud->getContent()->localToWorld(Vec2(0, local.getMinY())).y;
        if (c.expectedTop == -1)
            EXPECT_NEAR((top + bottom) / 2, 240, 0.01);
        else if (c.expectedTop == -2)
            EXPECT_NEAR(bottom, c.exact, 0.01);
        else
            EXPECT_NEAR(top, c.expectedTop, 0.01);
        hud->removeFromParent();
    }
}

TEST_F(ProgressHUDTest, RoomsTakeTheBoxInTheLargestTypeThatFitsAndTheBoxStaysInside) {
    using Form = ProgressHUD::ContentNode::Form;
    const std::string message = "A message long enough to take a few lines in the box";
    const Rect roomy(10, 10, 300, 300), shortWide(0, 400, 320, 72), tiny(100, 100, 130, 24);
    struct Case {
        const char* name;
        std::vector<Rect> rooms;
        Rect chosen;
        bool layoutForm;  // the layout's form at its own type
        // At the fixture's 320 dp the screen itself gives scale 1, so a box scale below 1 in these
        // cases comes from the room alone.
        bool scaled;      // the last resort: smaller than the room's smallest form
    };
    const Case cases[] = {
        {"a roomy room keeps the layout's form", {roomy}, roomy, true, false},
        {"a short room squeezes the form and the type", {shortWide}, shortWide, false, false},
        {"a tiny room scales the smallest form down", {tiny}, tiny, false, true},
        {"the larger type wins over the order", {tiny, roomy}, roomy, true, false},
        {"of equal rooms the first", {roomy, Rect(0, 320, 320, 160)}, roomy, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<ProgressHUD> hud = ProgressHUD::create();
        ASSERT_TRUE(hud);
        ProgressHUD::ContentNode* content = hud->getContent();
        // Read before the show call, since fitting the message to a room may change the label's
        // type size.
        const float layoutType = content->getInfoLabel()->getFontSize();
        hud->setRooms(c.rooms);
        hud->showInfoWithStatus(message);
        // Stops in the middle of the pop-in, so the corners measured below show whether the
        // enlarged box already keeps within the room. The centring check further down uses these
        // same corners.
        advance(0.1f);
        const Rect& room = hud->getChosenRoom();
        EXPECT_EQ(room, c.chosen);
        Node* background = content->getBackgroundNode();
        const Rect local = background->getBoundingBox();
        const Vec2 low = content->localToWorld(Vec2(local.getMinX(), local.getMinY()));
        const Vec2 high = content->localToWorld(Vec2(local.getMaxX(), local.getMaxY()));
        EXPECT_TRUE(low.x >= room.getMinX() - 0.01f && low.y >= room.getMinY() - 0.01f &&
                    high.x <= room.getMaxX() + 0.01f && high.y <= room.getMaxY() + 0.01f)
            << "inside the room while it pops in: " << low.x << "," << low.y << " - " << high.x << ","
            << high.y;
        advance(0.3f);
        EXPECT_NEAR((low.x + high.x) / 2, room.getMidX(), 0.5f) << "centred across";
        const float type = content->getInfoLabel()->getFontSize();
        EXPECT_EQ(c.layoutForm, content->getForm() == Form::Layout && type == layoutType);
        EXPECT_GE(type, ProgressHUD::ContentNode::MIN_FONT_SIZE);
        EXPECT_EQ(c.scaled, hud->getBoxScale() < 1) << hud->getBoxScale();
        // Joins the wrapped lines with single spaces. A word split between letters would gain a
        // space, as in "mess age", and the result would differ from the message.
        std::string joined;
        for (const std::string& line : content->getInfoLabel()->getLines())
            joined += (joined.empty() ? "" : " ") + line;
        EXPECT_EQ(joined, message) << "no word broken between letters";
        hud->removeFromParent();
    }
}

// The counterpart of the room tests: with no rooms set, the box starts from the full pop scale,
// keeps the layout's type size and reports an empty chosen room.
TEST_F(ProgressHUDTest, WithoutRoomsTheBoxKeepsTheLayoutsFormAndPop) {
    RefPtr<ProgressHUD> hud = ProgressHUD::create();
    ASSERT_TRUE(hud);
    const float layoutType = hud->getContent()->getInfoLabel()->getFontSize();
    hud->showInfoWithStatus("A message long enough to take a few lines in the box");
    EXPECT_NEAR(hud->getHolder()->getScale(), ProgressHUD::POP_SCALE, 1e-4);
    advance(0.3f);
    EXPECT_EQ(hud->getContent()->getForm(), ProgressHUD::ContentNode::Form::Layout);
    EXPECT_EQ(hud->getContent()->getInfoLabel()->getFontSize(), layoutType);
    EXPECT_EQ(hud->getChosenRoom(), Rect());
}

TEST_F(ProgressHUDTest, RoomFitKeepsTheTypeOnScreenTheLinesTheRoomsSizeAndNoLoneWord) {
    using BoxWidth = ProgressHUD::BoxWidth;
    using BoxHeight = ProgressHUD::BoxHeight;
    const std::string longMessage =
        "A message long enough to take a few lines in the box, and then some more words";
    const Rect room(10, 20, 300, 200);
    struct Case {
        const char* name;
        float dp;  // 640: the box is shown at half scale
        std::string message;
        // Members left out of a case's initializer keep RoomFit's defaults; the checks below treat
        // a maxLines of 0 as no limit.
        ProgressHUD::RoomFit fit;
    };
    const Case cases[] = {
        {"type on screen at half scale", 640, longMessage, {.minTypeSize = 14, .width = BoxWidth::Room}},
        {"at most two lines", 320, longMessage, {.maxLines = 2, .width = BoxWidth::Room}},
        {"the room's height, message in its middle",
         320,
         longMessage,
         {.width = BoxWidth::Room, .height = BoxHeight::Room}},
        // At the layout's width and type "Extraordinarily" fills the first line alone.
        {"no lone word before the last line", 320, "Extraordinarily unusual things", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screenWidthInDp = c.dp;
        RefPtr<ProgressHUD> hud = ProgressHUD::create();
        ASSERT_TRUE(hud);
        hud->setRooms({room});
        hud->setRoomFit(c.fit);
        hud->showInfoWithStatus(c.message);
        advance(0.5f);
        ProgressHUD::ContentNode* content = hud->getContent();
        Label* label = content->getInfoLabel();
        Node* background = content->getBackgroundNode();
        const Rect local = background->getBoundingBox();
        const Vec2 low = content->localToWorld(Vec2(local.getMinX(), local.getMinY()));
        const Vec2 high = content->localToWorld(Vec2(local.getMaxX(), local.getMaxY()));
        // The type on screen is the label's size times the box scale. At half scale the label
        // needs at least 28 to show as 14.
        EXPECT_GE(label->getFontSize() * hud->getBoxScale(), c.fit.minTypeSize - 0.01f) << "type on screen";
        if (c.fit.maxLines > 0) {
            EXPECT_LE(label->getLines().size(), size_t(c.fit.maxLines));
        }
        if (c.fit.width == BoxWidth::Room) {
            EXPECT_NEAR(high.x - low.x, room.size.width, 0.5f) << "as wide as the room";
        }
        if (c.fit.height == BoxHeight::Room) {
            EXPECT_NEAR(low.y, room.getMinY(), 0.5f);
            EXPECT_NEAR(high.y, room.getMaxY(), 0.5f);
            // The room spans y 20 to 220, so its middle is 120. The label must reach both below
            // and above that line, which a message left near the box's top would not.
            const Rect text = label->getBoundingBox();
            const float textLow = label->getParent()->localToWorld(Vec2(0, text.getMinY())).y;
            const float textHigh = label->getParent()->localToWorld(Vec2(0, text.getMaxY())).y;
            EXPECT_LT(textLow, room.getMidY());
            EXPECT_GT(textHigh, room.getMidY()) << "the message in the middle";
        }
        const std::vector<std::string>& lines = label->getLines();
        // The last line is exempt, as a message may end on a single word. Any earlier line needs a
        // space, meaning at least two words. Writing i + 1 < size rather than i < size - 1 keeps
        // the unsigned count from wrapping when there are no lines.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_NE(lines[i].find(' '), std::string::npos)
                << "a lone word on line " << i << ": " << lines[i];
        hud->removeFromParent();
    }
}
