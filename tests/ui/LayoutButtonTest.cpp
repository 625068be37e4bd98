/*
 * Tests a button loaded from a layout, whose states are shown by the timelines "Normal", "Pressed"
 * and "Disabled". The fixture replaces the sound player and records each timeline start, so a test
 * can send touches and compare states, sounds and clicks. A node placed underneath shows whether
 * the button claimed a touch or let it pass. Further tests cover member binding, the moment the
 * animation manager reaches the button, and buttons without a manager or nested in a larger
 * layout.
 */
#include <variant>

#include "UI/LayoutButton.h"
#include "engine/core/EventListener.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "tests/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

using namespace engine;
using ui_test::Phase;

namespace {

// Each state changes a different part of "Face", so its opacity or scale tells which timeline ran.
// "Normal" has no scale track.
const std::string kButtonTimelines = R"([
  {"name": "Normal", "length": 0.1, "tracks": [{"node": "Face", "property": "opacity", "keyframes": [{"time": 0, "value": 255}]}]},
  {"name": "Pressed", "length": 0.1, "tracks": [{"node": "Face", "property": "scale", "keyframes": [{"time": 0, "value": 0.9}]}]},
  {"name": "Disabled", "length": 0.1, "tracks": [{"node": "Face", "property": "opacity", "keyframes": [{"time": 0, "value": 100}]}]}
])";

// The argument is pasted in as JSON text, so it must be a complete object. The icon starts hidden
// so that a test can see setIcon reveal it.
std::string buttonLayout(const std::string& custom = R"({"sound": "Audio/button.mp3"})") {
    return ui_test::document(
        R"({"class": "LayoutButton", "size": [100, 40], "anchor": [0.5, 0.5], "custom": )" + custom +
            R"(, "children": [
        {"class": "ColorLayer", "name": "Face"},
        {"class": "Label", "member": "Title", "text": "Play", "position": ["50%", "50%"]},
        {"class": "Sprite", "member": "Icon", "visible": false}]})",
        kButtonTimelines);
}

/// A full-screen node under the button that claims every touch it is offered.
struct Below {
    // The listener keeps a pointer to this object, so the node must leave the scene before the
    // object goes out of scope, and the object must not be copied or moved.
    explicit Below(Scene* scene) {
        node = Node::create();
        node->setContentSize(Size(320, 480));
        scene->addChild(node, -1);
        auto* listener = TouchListener::create();
        listener->onPress = [this](Touch*, Event*) {
            ++began;
            // Claiming the press makes this node a real competitor for the touch; `began` stays 0
            // as long as the button above takes it.
            return true;
        };
        App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    }
    Node* node;
    int began = 0;
};

class LayoutButtonTest : public ui_test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The player is shared by all buttons and captures this fixture, so TearDown must remove
        // it before the fixture is destroyed.
        LayoutButton::setSoundPlayer([this](const std::string& file) { sounds.push_back(file); });
        LoaderRegistry::getShared().registerClass<LayoutButton>("LayoutButton");
    }
    void TearDown() override {
        LayoutButton::setSoundPlayer(nullptr);
        // Also shared, and changed by the sound test, so it is cleared for the tests that follow.
        LayoutButton::DEFAULT_SOUND.clear();
        SceneTest::TearDown();
    }
    // Returns null if the layout's root is not a LayoutButton, so callers assert on the result.
    // The layout must contain timelines, because the manager is used without a check.
    LayoutButton* loadButton(const std::string& json) {
        LayoutReader reader;
        auto* button = dynamic_cast<LayoutButton*>(
            reader.readText(json, "Button.ccbi", nullptr, Size(320, 480)));
        if (!button) return nullptr;
        button->setPosition(Vec2(160, 240));  // box x 110..210, y 220..260
        scene->addChild(button);
        // Installed after loading, so timelines started during the load are not recorded. The "~"
        // suffix separates a tweened change from an immediate one.
        LayoutAnimationManager::fromNode(button)->setTimelineStartedCallback(
            [this](const std::string& name, float tween) {
                states.push_back(name + (tween > 0 ? "~" : ""));
            });
        return button;
    }

    std::vector<std::string> sounds, states;
};

// A marker without data: it lets a touch sequence disable the button between two touches.
struct Disable {};
struct Step {
    Phase phase;
    Vec2 at;
};
using TouchAction = std::variant<Step, Disable>;

}  // namespace

TEST_F(LayoutButtonTest, TouchSequencesDriveStatesSoundAndClicks) {
    // The button covers x 110 to 210 and y 220 to 260, so both `in` points hit it and `out` does
    // not.
    const Vec2 in(160, 240), in2(200, 250), out(20, 20);
    struct Case {
        const char* name;
        bool enabled, visible, withClick;
        std::vector<TouchAction> actions;
        std::vector<std::string> states;  // "~" marks a 0.05 s tween
        // Also the expected number of sounds, as a sound goes with each delivered click.
        int clicks;
        // 1 where the button refuses the press, 0 where it claims it.
        int belowBegan;
    };
    // Leaving the button plays "Normal" at once, and the release plays it again, hence the two
    // entries for a release outside. Coming back in presses it again and restores the click.
    // Disabling stops new presses only: a touch already claimed runs to its end, so it still
    // clicks and finishes on "Normal". Visibility has no say here, while a button without onClick
    // changes state but makes no sound.
    const Case cases[] = {
        {"tap inside",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Ended, in}},
         {"Pressed~", "Normal~"},
         1,
         0},
        {"moves inside change nothing",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Moved, in2}, Step{Phase::Ended, in2}},
         {"Pressed~", "Normal~"},
         1,
         0},
        {"press, drag out, release outside",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Moved, out}, Step{Phase::Ended, out}},
         {"Pressed~", "Normal~", "Normal~"},
         0,
         0},
        {"drag out and back in",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Moved, out}, Step{Phase::Moved, in2}, Step{Phase::Ended, in2}},
         {"Pressed~", "Normal~", "Pressed~", "Normal~"},
         1,
         0},
        {"released outside without a move",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Ended, out}},
         {"Pressed~", "Normal~"},
         0,
         0},
        {"begins outside", true, true, true, {Step{Phase::Began, out}, Step{Phase::Ended, in}}, {}, 0, 1},
        {"cancelled inside",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Cancelled, in}},
         {"Pressed~", "Normal~"},
         0,
         0},
        {"disabled ignores touches, which reach the node below",
         false,
         true,
         true,
         {Step{Phase::Began, in}, Step{Phase::Ended, in}},
         {},
         0,
         1},
        {"disabled mid-touch still clicks on release",
         true,
         true,
         true,
         {Step{Phase::Began, in}, Disable{}, Step{Phase::Ended, in}},
         {"Pressed~", "Disabled~", "Normal~"},
         1,
         0},
        {"invisible but enabled still reacts",
         true,
         false,
         true,
         {Step{Phase::Began, in}, Step{Phase::Ended, in}},
         {"Pressed~", "Normal~"},
         1,
         0},
        {"without onClick: states but no sound",
         true,
         true,
         false,
         {Step{Phase::Began, in}, Step{Phase::Ended, in}},
         {"Pressed~", "Normal~"},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Below below(scene.get());
        LayoutButton* button = loadButton(buttonLayout());
        ASSERT_TRUE(button);
        int clicks = 0;
        if (c.withClick) button->onClick = [&clicks] { ++clicks; };
        button->setEnabled(c.enabled);
        button->setVisible(c.visible);
        frames(1);
        // Disabling a button already starts a timeline, so the records are emptied after the setup
        // and before the first touch.
        sounds.clear();
        states.clear();
        for (const auto& action : c.actions) {
            if (std::holds_alternative<Disable>(action)) {
                button->setEnabled(false);
            } else {
                const Step& step = std::get<Step>(action);
                touch(step.phase, step.at);
            }
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(clicks, c.clicks);
        // Builds as many copies of the file name as there were clicks; with no clicks the list is
        // empty.
        EXPECT_EQ(sounds, std::vector<std::string>(c.clicks, "Audio/button.mp3"));
        EXPECT_EQ(below.began, c.belowBegan);
        // Both nodes have callbacks that refer to this iteration's locals, so they leave the scene
        // before those go out of scope.
        button->removeFromParent();
        below.node->removeFromParent();
        frames(1);
    }
}

TEST_F(LayoutButtonTest, SoundComesFromTheDefaultOrTheLayout) {
    struct Case {
        const char* name;
        std::string defaultSound;
        std::string custom;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {"default sound", "Audio/button.mp3", "{}", {"Audio/button.mp3"}},
        {"layout replaces it", "Audio/button.mp3", R"({"sound": "Audio/tap.mp3"})", {"Audio/tap.mp3"}},
        {"empty sound is silent", "Audio/button.mp3", R"({"sound": ""})", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the button is loaded, so the layout's own "sound" entry has a default to
        // replace.
        LayoutButton::DEFAULT_SOUND = c.defaultSound;
        LayoutButton* button = loadButton(buttonLayout(c.custom));
        ASSERT_TRUE(button);
        int clicks = 0;
        button->onClick = [&clicks] { ++clicks; };
        sounds.clear();
        touch(Phase::Began, Vec2(160, 240));
        touch(Phase::Ended, Vec2(160, 240));
        // The click is delivered in every case, whatever sound goes with it.
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(sounds, c.played);
        button->removeFromParent();
    }
}

TEST_F(LayoutButtonTest, TitleAndIconAreBoundAndSet) {
    LayoutButton* button = loadButton(buttonLayout());
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->getTitle());
    ASSERT_TRUE(button->getIcon());
    button->setTitle("Level 7");
    EXPECT_EQ(button->getTitle()->getString(), "Level 7");
    EXPECT_FALSE(button->getIcon()->isVisible());
    // Giving the icon an image also shows it, though the layout had hidden it.
    button->setIcon("Images/Menu/rate.png");
    EXPECT_TRUE(button->getIcon()->isVisible());
}

TEST_F(LayoutButtonTest, MembersOfTheWrongKindAreLoggedAndIgnored) {
    testing_support::LogCapture log;
    LayoutButton* button =
        loadButton(ui_test::document(R"({"class": "LayoutButton", "size": [100, 40], "children": [
        {"class": "ColorLayer", "name": "Face"}, {"class": "Sprite", "member": "Title"}, {"class": "Label", "member": "Icon"}]})",
                                     kButtonTimelines));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getTitle(), nullptr);
    EXPECT_EQ(button->getIcon(), nullptr);
    EXPECT_TRUE(log.contains(R"(member "Title" is not a Label)"));
    EXPECT_TRUE(log.contains(R"(member "Icon" is not a Sprite)"));
    // One assertion for each mismatched member. Neither stops the load, which still returns a
    // usable button.
    EXPECT_EQ(log.count("Assertion failed"), 2u);
    // With no title or icon bound, the setters must simply do nothing; reaching the end of the
    // test is the check.
    button->setTitle("ignored");
    button->setIcon("ignored.png");
}

TEST_F(LayoutButtonTest, DisabledBeforeTheManagerArrivesShowsDisabledAtOnce) {
    // This loader disables the button as it is created, before the reader has given it an
    // animation manager. The state has to be remembered and shown once the manager arrives.
    LoaderRegistry::getShared().add("LayoutButton", NodeLoader::create([] {
                                                          LayoutButton* button = LayoutButton::create();
                                                          button->setEnabled(false);
                                                          return button;
                                                      }));
    LayoutReader reader;
    RefPtr<Node> root =
        reader.readText(buttonLayout(), "Button.ccbi", nullptr, Size(320, 480));
    ASSERT_TRUE(root);
    // 100 is the "Disabled" value of the opacity track; a tween would still be on its way there.
    EXPECT_EQ(root->getChildByName("Face")->getOpacity(), 100) << "no frame has run: the tween was 0";
}

TEST_F(LayoutButtonTest, SetEnabledAnimatesOnlyOnChange) {
    LayoutButton* button = loadButton(buttonLayout());
    ASSERT_TRUE(button);
    // A button starts out enabled, so this call changes nothing. Of the four calls, only the
    // second and the fourth start a timeline.
    button->setEnabled(true);
    button->setEnabled(false);
    button->setEnabled(false);
    button->setEnabled(true);
    EXPECT_EQ(states, (std::vector<std::string>{"Disabled~", "Normal~"}));
}

TEST_F(LayoutButtonTest, WithoutAnimationManagerStateChangesDoNothing) {
    testing_support::LogCapture log;
    // Created directly instead of from a layout, so there are no timelines to play. The press at
    // (20, 20) must still become a click, and the missing states must not be logged.
    LayoutButton* button = LayoutButton::create();
    button->setContentSize(Size(50, 50));
    button->setPosition(Vec2(10, 10));
    scene->addChild(button);
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    touch(Phase::Began, Vec2(20, 20));
    touch(Phase::Ended, Vec2(20, 20));
    button->setEnabled(false);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(LayoutButtonTest, AButtonInsideAScreensFileHasItsOwnStates) {
    // Not the root of its own file: the button's timelines sit on its node.
    LayoutReader reader;
    // Here the timelines belong to the child node, so the button must find the manager on itself
    // rather than on the file's root.
    Node* screen = reader.readText(ui_test::document(R"({"class": "Node", "children": [
        {"class": "LayoutButton", "name": "Inline", "size": [100, 40], "position": [110, 220], "children": [
            {"class": "ColorLayer", "name": "Face"}],
         "timelines": )" + kButtonTimelines + R"(}]})"),
                                                  "Screen.ccbi", nullptr, Size(320, 480));
    ASSERT_TRUE(screen);
    scene->addChild(screen);
    auto* button = dynamic_cast<LayoutButton*>(screen->getChildren()[0]);
    ASSERT_TRUE(button);
    Node* face = button->getChildren()[0];
    int clicks = 0;
    button->onClick = [&clicks] { ++clicks; };
    touch(Phase::Began, Vec2(160, 240));
    // Longer than the 0.05 second tween into the new state, so the scale has reached its final
    // value.
    advance(0.1f);
    EXPECT_FLOAT_EQ(face->getScaleX(), 0.9f) << "\"Pressed\" ran";
    touch(Phase::Ended, Vec2(160, 240));
    advance(0.1f);
    // "Normal" does not animate scale, so this shows that a property touched by the previous
    // timeline returns to its value from the layout.
    EXPECT_FLOAT_EQ(face->getScaleX(), 1.0f);
    EXPECT_EQ(clicks, 1);
    button->setEnabled(false);
    advance(0.1f);
    EXPECT_EQ(face->getOpacity(), 100) << "\"Disabled\" ran";
}
