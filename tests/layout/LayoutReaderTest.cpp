/*
 * Reads small JSON layouts into node trees and checks the resulting geometry, appearance,
 * callbacks and timelines. Most tests build the text with document(), pass it to
 * layout_test::read() and inspect the tree; those about embedding first write the inner file to a
 * scratch directory and splice its path into the outer text. Callback order is checked by letting
 * recording nodes and owners append to one shared list of strings. The shared loader registry is
 * global, so the fixture empties it around each test, and a test has to register its loaders
 * before it reads.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutNodeLoadedListener.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "tests/TestSupport.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace engine;
using layout_test::document;
using testing_support::LogCapture;

namespace {

/// Records everything the reader hands it and claims the names it is told to.
class RecordingNode : public Node, public LayoutMemberAssigner, public LayoutNodeLoadedListener {
public:
    static RecordingNode* create() { return createAndInit<RecordingNode>(); }

    // The offer is recorded before the claim is decided, so refused offers show up in the list
    // too. Each entry starts with this node's own name, which tells several recorders apart in one
    // list. Returning false lets the reader go on to the next assigner.
    bool onAssignLayoutMember(Ref* target, const std::string& name, Node* node) override {
        events->push_back(getName() + " member " + name);
        return claims.count(name) != 0;
    }
    bool onAssignLayoutCustomProperty(Ref* target, const std::string& name, const Variant& value) override {
        // The value is recorded as text, so the number 3 appears as "Offset=3".
        events->push_back(getName() + " custom " + name + "=" + value.asString());
        return claims.count(name) != 0;
    }
    void onNodeLoaded(Node* node, NodeLoader* loader) override {
        // The child count shows how much of the tree was already attached when the callback ran.
        events->push_back(getName() + " loaded (" + std::to_string(getChildrenCount()) + " children)");
    }

    // Names for which both callbacks answer true. Empty at first, so a new node refuses
    // everything.
    std::set<std::string> claims;
    // Points at the node's own list until a test redirects it, so the callbacks can record without
    // any setup. A shared list has to outlive the node.
    std::vector<std::string>* events = &ownEvents;

private:
    std::vector<std::string> ownEvents;
};

// Answers every offer with one flag instead of a set of names, and keeps the offered nodes so that
// a test can fetch them by member name.
class RecordingOwner : public Ref, public LayoutMemberAssigner {
public:
    bool onAssignLayoutMember(Ref* target, const std::string& name, Node* node) override {
        events->push_back("owner member " + name);
        // A raw pointer that keeps nothing alive: it is good only while the test holds the tree. A
        // second node with the same member name replaces the first.
        members[name] = node;
        return claimAll;
    }
    bool onAssignLayoutCustomProperty(Ref* target, const std::string& name, const Variant& value) override {
        events->push_back("owner custom " + name);
        return claimAll;
    }
    // Has no list of its own. A test must set this before it reads, because the callbacks use the
    // pointer without checking it.
    std::vector<std::string>* events = nullptr;
    std::map<std::string, Node*> members;
    // True ends the offer at the owner; a test that wants later assigners to be asked sets it to
    // false.
    bool claimAll = true;
};

class LayoutReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::getInstance().reset();
        // The registry outlives a single test, so a class registered elsewhere under the same name
        // could otherwise decide what is created here.
        LoaderRegistry::getShared().purge();
    }
    void TearDown() override {
        // Some tests register factories that capture a local list by reference. That list is gone
        // when the test body returns, so these factories must not stay in the registry.
        LoaderRegistry::getShared().purge();
        App::getInstance().reset();
    }
};

}  // namespace

// Each row places one child in the same parent. Percentages take x from the parent's width and y
// from its height, and points may be added or subtracted, with or without spaces: "100%-20" of 200
// is 180 and "50% + 5" of 100 is 55. A corner turns the position into a distance inwards from that
// corner: [10, 20] from the top right is 200 - 10 = 190 and 100 - 20 = 80.
TEST_F(LayoutReaderTest, NodePropertiesResolvePointsPercentAndCorners) {
    struct Case {
        const char* name;
        const char* properties;
        Vec2 position;
        Size size;
    };
    // Parent box 200 × 100.
    const Case cases[] = {
        {"points", R"("position": [10, 20], "size": [30, 40])", {10, 20}, {30, 40}},
        {"percent", R"("position": ["50%", "25%"], "size": ["100%", "50%"])", {100, 25}, {200, 50}},
        {"percent with points",
         R"("position": ["100%-20", "50% + 5"], "size": ["100% - 12", 8])",
         {180, 55},
         {188, 8}},
        {"top-right corner", R"("corner": "topRight", "position": [10, 20])", {190, 80}, {0, 0}},
        {"top-left corner in percent",
         R"("corner": "topLeft", "position": ["10%", "10%"])",
         {20, 90},
         {0, 0}},
        {"bottom-right corner", R"("corner": "bottomRight", "position": [0, 0])", {200, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutReader reader;
        // The row's properties are spliced into the child, so the parent box stays the same for
        // all rows.
        std::string json =
            document(std::string(R"({"class": "Node", "size": [200, 100], "children": [{"class": "Node", )") +
                     c.properties + "}]}");
        RefPtr<Node> root = layout_test::read(reader, json);
        ASSERT_TRUE(root);
        // Stops the test here if the child is missing, since the next line indexes the list.
        ASSERT_EQ(root->getChildrenCount(), 1u);
        Node* child = root->getChildren()[0];
        // Compared with a tolerance, because percentages go through floating-point arithmetic.
        EXPECT_NEAR(child->getPositionX(), c.position.x, 1e-4);
        EXPECT_NEAR(child->getPositionY(), c.position.y, 1e-4);
        EXPECT_NEAR(child->getContentSize().width, c.size.width, 1e-4);
        EXPECT_NEAR(child->getContentSize().height, c.size.height, 1e-4);
    }
}

// "A" uses the long forms and "B" the short ones: one number for scale instead of a pair, and a
// hex string for the colour instead of an array.
TEST_F(LayoutReaderTest, AppearancePropertiesAreApplied) {
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(reader, document(R"({"class": "Node", "children": [
        {"class": "Node", "name": "A", "anchor": [0.5, 1], "scale": [2, 3], "rotation": 45, "opacity": 128,
         "color": [10, 20, 30], "visible": false, "z": -2, "tag": 7, "cascadeOpacity": false},
        {"class": "Node", "name": "B", "scale": 1.5, "color": "ff8000", "z": 3}]})"));
    ASSERT_TRUE(root);
    Node* a = root->getChildByName("A");
    Node* b = root->getChildByName("B");
    // Both are used without further checks below, so a name that is not found has to stop the test
    // here.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getAnchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(a->getScaleX(), 2);
    EXPECT_EQ(a->getScaleY(), 3);
    EXPECT_EQ(a->getRotation(), 45);
    EXPECT_EQ(a->getOpacity(), 128);
    EXPECT_EQ(a->getColor(), Rgb8(10, 20, 30));
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getLocalZOrder(), -2);
    EXPECT_EQ(a->getTag(), 7);
    // The file's "cascadeOpacity" is read back through passesOpacity().
    EXPECT_FALSE(a->passesOpacity());
    EXPECT_EQ(b->getScaleX(), 1.5f);
    // The single number 1.5 has to reach both axes.
    EXPECT_EQ(b->getScaleY(), 1.5f);
    // The hex digits are read in pairs: ff is 255, 80 is 128 and 00 is 0. Lower case is accepted.
    EXPECT_EQ(b->getColor(), Rgb8(255, 128, 0));
    EXPECT_EQ(b->getLocalZOrder(), 3);
}

// The root resolves against the box given to the read, and its children against the size the root
// ends up with. In the second row 50% of 300 makes the root 150 wide, so the child's 50% is 75 and
// not 150.
TEST_F(LayoutReaderTest, RootIsLaidOutForTheGivenBox) {
    struct Case {
        const char* name;
        const char* root;
        Size box, expected;
        float childX;
    };
    const Case cases[] = {
        {"root without size fills the box",
         R"({"class": "Node", "children": [{"class": "Node", "position": ["50%", 0]}]})",
         {320, 530},
         {320, 530},
         160},
        {"root with a percent size",
         R"({"class": "Node", "size": ["50%", "100%"], "children": [{"class": "Node", "position": ["50%", 0]}]})",
         {300, 200},
         {150, 200},
         75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutReader reader;
        RefPtr<Node> root = layout_test::read(reader, document(c.root), nullptr, c.box);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->getContentSize(), c.expected);
        EXPECT_NEAR(root->getChildren()[0]->getPositionX(), c.childX, 1e-4);
    }
}

// One node of each kind sits in a parent of 100 × 60, so a percentage or a default size that comes
// from the wrong box gives a different number.
TEST_F(LayoutReaderTest, BuiltInKindsGetTheirProperties) {
    LayoutReader reader;
    RefPtr<Node> root =
        layout_test::read(reader, document(R"({"class": "Node", "size": [100, 60], "children": [
        {"class": "Label", "name": "Title", "text": "Play", "fontSize": 20, "alignment": "center", "lineWidth": "80%"},
        {"class": "ColorLayer", "name": "Back", "color": [0, 0, 255], "opacity": 100},
        {"class": "ColorLayer", "name": "Shade", "corners": ["FF000080", "00FF00", [0, 0, 255, 10], "FFFFFF"],
         "color": "808080", "opacity": 200},
        {"class": "Sprite", "name": "Icon", "flipX": true},
        {"class": "ScrollView", "name": "Scroll", "size": [50, 40], "direction": "vertical", "bounce": false,
         "containerSize": ["100%", 400]}]})"));
    ASSERT_TRUE(root);
    // The cast checks two things at once: it gives null if the child is of another kind, and also
    // if no child has that name.
    auto* label = dynamic_cast<Label*>(root->getChildByName("Title"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(label->getFontSize(), 20);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::Center);
    // 80% of the parent's width of 100.
    EXPECT_NEAR(label->getMaxLineWidth(), 80, 1e-4);
    auto* layer = dynamic_cast<ColorLayer*>(root->getChildByName("Back"));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->getContentSize(), Size(100, 60)) << "a layer without a size fills its parent";
    EXPECT_EQ(layer->getColor(), Rgb8(0, 0, 255));
    EXPECT_EQ(layer->getOpacity(), 100);
    auto* shade = dynamic_cast<ColorLayer*>(root->getChildByName("Shade"));
    ASSERT_TRUE(shade);
    // Colour and opacity set all four corners; the corners, wherever written, come after them.
    EXPECT_EQ(shade->getCornerColor(ColorLayer::Corner(0)), Rgba8(255, 0, 0, 128));
    // Six digits carry no alpha, so this corner is fully opaque instead of taking the layer's
    // opacity of 200. With eight digits the last pair is the alpha: 80 in the corner above is 128.
    EXPECT_EQ(shade->getCornerColor(ColorLayer::Corner(1)), Rgba8(0, 255, 0, 255));
    // In the array form the fourth number is the alpha.
    EXPECT_EQ(shade->getCornerColor(ColorLayer::Corner(2)), Rgba8(0, 0, 255, 10));
    // The corners have alphas of their own, but the layer still reports the opacity written in the
    // file.
    EXPECT_EQ(shade->getOpacity(), 200);
    auto* sprite = dynamic_cast<Sprite*>(root->getChildByName("Icon"));
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->isFlippedX());
    auto* scroll = dynamic_cast<ScrollView*>(root->getChildByName("Scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->getViewSize(), Size(50, 40));
    // The container's 100% is taken from the scroll view's own width of 50, not from the root's
    // 100; the 400 is in points.
    EXPECT_EQ(scroll->getContainer()->getContentSize(), Size(50, 400));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::Vertical);
    EXPECT_FALSE(scroll->isBounceable());
}

// The same class name is registered in the shared registry, in the reader's own, or in both, and
// the tag of the created node shows which loader made it.
TEST_F(LayoutReaderTest, CustomClassesComeFromTheReaderThenTheSharedLibrary) {
    struct Case {
        const char* name;
        bool shared, local;
        const char* expectedName;
    };
    const Case cases[] = {
        {"shared only", true, false, "shared"},
        {"reader only", false, true, "local"},
        {"reader wins over shared", true, true, "local"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one global registry. Without this, "reader only" would still find the
        // loader added by the row before it, and the row would no longer prove that the reader's
        // own entry is enough.
        LoaderRegistry::getShared().purge();
        // Makes a loader whose nodes carry the first letter of the given name as their tag, 's'
        // for "shared" and 'l' for "local". The lambda copies only the pointer, which works
        // because the names are string literals.
        auto named = [](const char* name) {
            return NodeLoader::create([name] {
                Node* node = Node::create();
                node->setTag(name[0]);
                return node;
            });
        };
        if (c.shared) LoaderRegistry::getShared().add("Thing", named("shared"));
        LayoutReader reader;
        // Goes into the registry of this one reader, which is new for each row, so nothing has to
        // be removed afterwards.
        if (c.local) reader.getLoaderRegistry().add("Thing", named("local"));
        RefPtr<Node> root = layout_test::read(reader, document(R"({"class": "Thing"})"));
        ASSERT_TRUE(root);
        EXPECT_EQ(root->getTag(), c.expectedName[0]);
    }
}

// A member is offered along a chain until someone claims it. "Claimed" stops at the root and
// leaves one entry; "Other" is refused by the root and the owner and reaches the extra assigner,
// which leaves three.
TEST_F(LayoutReaderTest, MembersGoToTheRootThenTheOwnerThenExtraAssigners) {
    // Declared before the nodes and assigners that write to it, so it is destroyed after them.
    std::vector<std::string> events;
    LoaderRegistry::getShared().add("Recorder", NodeLoader::create([&events] {
                                        // The list and the claims are set in the factory, so they
                                        // are in place before the reader offers the first member
                                        // to the new node.
                                        RecordingNode* node = RecordingNode::create();
                                        node->events = &events;
                                        node->claims = {"Claimed", "Mine"};
                                        return node;
                                    }));
    RefPtr<RecordingOwner> owner = adoptRef(new RecordingOwner());
    owner->events = &events;
    // The owner has to refuse, or the extra assigner would not be asked.
    owner->claimAll = false;
    struct Extra : LayoutMemberAssigner {
        std::vector<std::string>* events;
        bool onAssignLayoutMember(Ref*, const std::string& name, Node*) override {
            events->push_back("extra member " + name);
            return true;
        }
    } extra;
    // The pointer has no initial value, so it must be set before the read starts calling back.
    extra.events = &events;
    LayoutReader reader;
    // Passed by address. The assigner is declared before the reader and therefore outlives it.
    reader.addMemberAssigner(&extra);
    RefPtr<Node> root =
        layout_test::read(reader, document(R"({"class": "Recorder", "name": "root", "children": [
        {"class": "Node", "member": "Claimed"},
        {"class": "Node", "member": "Other"}]})"),
                          owner.get());
    ASSERT_TRUE(root);
    // The root's loaded callback comes last, after both members have been offered and both
    // children attached.
    const std::vector<std::string> expected = {
        "root member Claimed", "root member Other",        "owner member Other",
        "extra member Other",  "root loaded (2 children)",
    };
    EXPECT_EQ(events, expected);
}

// Unlike a member, a custom property is offered first to the node that carries it and then to the
// root. Both recorders here claim only "sound", so that one stops at the child, while "Offset" is
// refused twice and, with no owner given, ends as a warning.
TEST_F(LayoutReaderTest, CustomPropertiesGoToTheNodeFirstAndUnclaimedOnesAreReported) {
    std::vector<std::string> events;
    LoaderRegistry::getShared().add("Recorder", NodeLoader::create([&events] {
                                        RecordingNode* node = RecordingNode::create();
                                        node->events = &events;
                                        node->claims = {"sound"};
                                        return node;
                                    }));
    LogCapture log;
    LayoutReader reader;
    RefPtr<Node> root =
        layout_test::read(reader, document(R"({"class": "Recorder", "name": "root", "children": [
        {"class": "Recorder", "name": "child", "custom": {"sound": "Audio/button.mp3", "Offset": 3}}]})"));
    // An unclaimed property is only a warning, so the tree still comes back.
    ASSERT_TRUE(root);
    // The child's properties are offered before its loaded callback, and the child is reported as
    // loaded before its parent.
    const std::vector<std::string> expected = {
        "child custom sound=Audio/button.mp3", "child custom Offset=3",    "root custom Offset=3",
        "child loaded (0 children)",           "root loaded (1 children)",
    };
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(log.contains(R"(Layout warning in "Test.ccbi": custom property "Offset" was not claimed)"));
}

// The embedded file brings its own root, member and timeline, while the embedding node adds a
// name, position, size and member of its own. The test checks which side wins and in what order
// the callbacks come.
TEST_F(LayoutReaderTest, EmbeddedFilesGetTheirOwnManagerAndTheOuterProperties) {
    testing_support::ScratchDir dir;
    const std::string buttonPath = dir.file("Button.ccbi");
    // The inner file says 120 × 40 and the embedding node says 200 × 60. The label's percentages
    // then show which box the inner file was laid out for.
    std::ofstream(buttonPath) << document(
        R"({"class": "Recorder", "name": "button", "size": [120, 40], "children": [
        {"class": "Label", "name": "TitleNode", "member": "Title", "position": ["50%", "50%"]}]})",
        R"([{"name": "Normal", "length": 0, "tracks": []}])");
    std::vector<std::string> events;
    LoaderRegistry::getShared().add("Recorder", NodeLoader::create([&events] {
                                        RecordingNode* node = RecordingNode::create();
                                        node->events = &events;
                                        // The embedded root claims "Title" itself, so this member
                                        // does not reach the owner.
                                        node->claims = {"Title"};
                                        return node;
                                    }));
    RefPtr<RecordingOwner> owner = adoptRef(new RecordingOwner());
    owner->events = &events;
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(
        reader,
        document(
            R"({"class": "Node", "children": [
        {"file": ")" +
                buttonPath +
                R"(", "member": "PlayButton", "name": "play", "position": [160, 100], "size": [200, 60]}]})",
            R"([{"name": "Intro", "length": 1, "tracks": [
        {"node": "play", "property": "opacity", "keyframes": [{"time": 0, "value": 0}, {"time": 1, "value": 255}]}]}])"),
        owner.get());
    ASSERT_TRUE(root);
    // Looking up a name that was never offered inserts a null entry, which the next line catches.
    Node* button = owner->members["PlayButton"];
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getParent(), root.get());
    EXPECT_EQ(button->getPosition(), Vec2(160, 100));
    EXPECT_EQ(button->getContentSize(), Size(200, 60)) << "the instance's size is the embedded box";
    // Half of 200 × 60. Had the file's own 120 × 40 been the box, the label would be at (60, 20).
    EXPECT_EQ(button->getChildren()[0]->getPosition(), Vec2(100, 30));
    auto* inner = LayoutAnimationManager::fromNode(button);
    auto* outer = LayoutAnimationManager::fromNode(root.get());
    ASSERT_TRUE(inner && outer);
    // Each file's timelines live in a manager on that file's root, so "Normal" and "Intro" do not
    // share one.
    EXPECT_NE(inner, outer);
    EXPECT_TRUE(inner->hasTimeline("Normal"));
    EXPECT_TRUE(outer->hasTimeline("Intro"));
    // The reader hands out the manager of the file it was asked to read, not that of a file
    // embedded in it.
    EXPECT_EQ(reader.getAnimationManager(), outer);
    // The embedded root binds its own member before the outer file hands the button out.
    const std::vector<std::string> expected = {"button member Title", "button loaded (1 children)",
                                               "owner member PlayButton"};
    // The first two entries say "button" although the node ends up as "play": the embedding node's
    // name is applied after the embedded root has made its callbacks.
    EXPECT_EQ(events, expected);
}

// The track has no "node", so it animates the root itself.
TEST_F(LayoutReaderTest, AutoplayTimelineStartsWhenLoaded) {
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(reader, document(R"({"class": "Node", "name": "root"})",
                                                           R"([{"name": "Idle", "length": 1, "tracks": [
        {"property": "rotation", "keyframes": [{"time": 0, "value": 10}, {"time": 1, "value": 20}]}]}])",
                                                           R"(, "autoplay": "Idle")"));
    ASSERT_TRUE(root);
    auto* manager = LayoutAnimationManager::fromNode(root.get());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->getRunningTimelineName(), "Idle");
    // No time has passed since the read, yet the keyframe at 0 has already set its value of 10.
    EXPECT_EQ(root->getRotation(), 10);
}

TEST_F(LayoutReaderTest, ReadsFilesThroughTheSearchPaths) {
    testing_support::ScratchDir dir;
    std::ofstream(dir.file("Plain.ccbi")) << document(R"({"class": "Node", "name": "plain"})");
    LayoutReader reader;
    RefPtr<Node> root = reader.readFile(dir.file("Plain.ccbi"), nullptr, Size(10, 10));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getName(), "plain");
    // The root gives no size, so it takes the box passed to readFile().
    EXPECT_EQ(root->getContentSize(), Size(10, 10));
}

// The assigner is told only the node and the member name, yet the log line has to name the layout
// file, so the test reads under a path of its own choosing.
TEST_F(LayoutReaderTest, MemberCastLogsTheFileAndTheExpectedKind) {
    // Expects a label where the layout puts a sprite. It still claims the member, so the failed
    // cast is the only thing wrong.
    struct Checker : Node, LayoutMemberAssigner {
        static Checker* create() { return createAndInit<Checker>(); }
        bool onAssignLayoutMember(Ref*, const std::string& name, Node* node) override {
            label = layoutMemberCast<Label>(node, name, "Label");
            return true;
        }
        Label* label = nullptr;
    };
    LoaderRegistry::getShared().registerClass<Checker>("Checker");
    LogCapture log;
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(reader, document(R"({"class": "Checker", "children": [
        {"class": "Sprite", "member": "Title"}]})"),
                                          nullptr, Size(320, 480), "UI/Dialogs/Broken.ccbi");
    // A member of the wrong kind is logged as an error but does not make the read fail.
    ASSERT_TRUE(root);
    // The cast needs no check because the root's class in the file is "Checker", registered above.
    EXPECT_EQ(static_cast<Checker*>(root.get())->label, nullptr);
    // The pointer starts as null, so the check above would also pass if the callback never ran;
    // this line proves that the cast was tried.
    EXPECT_TRUE(log.contains(R"(Layout error in "UI/Dialogs/Broken.ccbi": member "Title" is not a Label)"));
}

// Two nodes are called "Face", one beside the button and one inside it. The button's own timelines
// may name only what lies within the button, so the name is unique for them although the file
// holds it twice.
TEST_F(LayoutReaderTest, ANodeBelowTheRootWithTimelinesGetsItsOwnManager) {
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(reader, document(R"({"class": "Node", "children": [
        {"class": "Node", "name": "Face"},
        {"class": "Node", "name": "Button", "size": [100, 40], "children": [
            {"class": "Node", "name": "Face", "opacity": 200}],
         "timelines": [
            {"name": "Normal", "length": 0.1, "tracks": [
                {"node": "Face", "property": "opacity", "keyframes": [{"time": 0, "value": 255}]}]},
            {"name": "Pressed", "length": 0.1, "tracks": [
                {"node": "Face", "property": "opacity", "keyframes": [{"time": 0, "value": 100}]},
                {"property": "scale", "keyframes": [{"time": 0, "value": 0.9}]}]}],
         "autoplay": "Normal"}]})",
                                                           R"([{"name": "Intro", "length": 1, "tracks": [
        {"node": "Button", "property": "rotation", "keyframes": [{"time": 0, "value": 5}]}]}])"));
    ASSERT_TRUE(root);
    // Fetched by index, because a lookup by name would not say which "Face" it returns.
    Node* outsideFace = root->getChildren()[0];
    Node* button = root->getChildren()[1];
    Node* face = button->getChildren()[0];
    auto* own = LayoutAnimationManager::fromNode(button);
    auto* file = LayoutAnimationManager::fromNode(root.get());
    ASSERT_TRUE(own && file);
    // The file's timelines sit on the root and the button's on the button. "Intro" may still
    // animate the button from outside.
    EXPECT_NE(own, file);
    EXPECT_TRUE(own->hasTimeline("Pressed"));
    EXPECT_FALSE(file->hasTimeline("Pressed"));
    EXPECT_TRUE(file->hasTimeline("Intro"));
    EXPECT_EQ(own->getRunningTimelineName(), "Normal") << "the node's autoplay starts";
    // The file gives this node an opacity of 200; the autoplay timeline has already replaced it
    // with its first keyframe.
    EXPECT_EQ(face->getOpacity(), 255);
    // "Face" names the node inside the button: the other "Face" of the file is out of its reach.
    EXPECT_TRUE(own->runTimeline("Pressed"));
    // The keyframe at 0 is applied by the call itself, without waiting for a frame.
    EXPECT_EQ(face->getOpacity(), 100);
    EXPECT_FLOAT_EQ(button->getScaleX(), 0.9f) << "a track without a node animates the node itself";
    EXPECT_EQ(outsideFace->getOpacity(), 255);
    // Back to "Normal": the scale that only "Pressed" animates returns to the file's value.
    EXPECT_TRUE(own->runTimeline("Normal"));
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);
}

// The same file is embedded twice, once with "set" and once without, so the second instance shows
// that the changes stay with the first.
TEST_F(LayoutReaderTest, AnEmbeddingNodeSetsPropertiesOfTheEmbeddedFilesNodes) {
    testing_support::ScratchDir dir;
    const std::string buttonPath = dir.file("Button.ccbi");
    std::ofstream(buttonPath) << document(
        R"({"class": "Recorder", "name": "button", "size": [120, 40], "children": [
        {"class": "Label", "name": "Title", "member": "Title", "text": "Button", "color": "FFFFFF",
         "position": ["50%", "50%"]},
        {"class": "Node", "name": "Icon", "visible": false, "position": [20, "50%"], "corner": "topRight"}]})",
        R"([{"name": "Tint", "length": 0, "tracks": [
              {"node": "Title", "property": "color", "keyframes": [{"time": 0, "value": "00FF00"}]}]},
            {"name": "Fade", "length": 0, "tracks": [
              {"node": "Title", "property": "opacity", "keyframes": [{"time": 0, "value": 50}]}]}])");
    LoaderRegistry::getShared().add("Recorder", NodeLoader::create([] {
                                        RecordingNode* node = RecordingNode::create();
                                        // Claimed by the embedded root, so the owner's map is left
                                        // for the two instances.
                                        node->claims = {"Title"};
                                        return node;
                                    }));
    RefPtr<RecordingOwner> owner = adoptRef(new RecordingOwner());
    std::vector<std::string> events;
    // The owner writes to this list without checking the pointer, so it is needed even though the
    // test does not look at the entries.
    owner->events = &events;
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(reader,
                                          document(R"({"class": "Node", "children": [
        {"file": ")" + buttonPath +
                                                   R"(", "member": "Levels", "size": [200, 50],
         "set": {"Title": {"text": "Levels", "color": "FF0000", "fontSize": 20},
                 "Icon": {"visible": true, "position": [30, "50%"]}}},
        {"file": ")" + buttonPath + R"(", "member": "Plain"}]})"),
                                          owner.get());
    ASSERT_TRUE(root);
    Node* levels = owner->members["Levels"];
    Node* plain = owner->members["Plain"];
    ASSERT_TRUE(levels && plain);
    auto* title = dynamic_cast<Label*>(levels->getChildren()[0]);
    Node* icon = levels->getChildren()[1];
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString(), "Levels");
    EXPECT_EQ(title->getColor(), Rgb8(255, 0, 0));
    EXPECT_FLOAT_EQ(title->getFontSize(), 20);
    EXPECT_TRUE(icon->isVisible());
    // "set" gives only a position; the corner "topRight" still comes from the embedded file. That
    // makes x 200 - 30 = 170, and y is half of the instance's height of 50.
    EXPECT_EQ(icon->getPosition(), Vec2(200 - 30, 25)) << "the node's own corner and the instance's box";
    // The other instance keeps the file's values.
    EXPECT_EQ(dynamic_cast<Label*>(plain->getChildren()[0])->getString(), "Button");
    EXPECT_FALSE(plain->getChildren()[1]->isVisible());
    // What the embedding node set is this instance's own value: a timeline that does not animate
    // the colour puts back red, not the file's white.
    auto* manager = LayoutAnimationManager::fromNode(levels);
    ASSERT_TRUE(manager);
    // The timeline has length 0 and one keyframe at 0, so the label is green as soon as the call
    // returns.
    manager->runTimeline("Tint");
    EXPECT_EQ(title->getColor(), Rgb8(0, 255, 0));
    // "Fade" animates only the opacity, so the colour left by "Tint" has to be put back.
    manager->runTimeline("Fade");
    EXPECT_EQ(title->getColor(), Rgb8(255, 0, 0));
}

// Counts layouts to show that a label's properties are gathered and applied together instead of
// causing a new layout each. The three labels cover many properties, none at all, and values set
// from an embedding file.
TEST_F(LayoutReaderTest, ALabelIsLaidOutOnceWithAllItsProperties) {
    testing_support::ScratchDir dir;
    const std::string titlePath = dir.file("Title.ccbi");
    std::ofstream(titlePath) << document(R"({"class": "Node", "children": [
        {"class": "Label", "name": "Title", "text": "Button"}]})");
    LayoutReader reader;
    RefPtr<Node> root = layout_test::read(reader, document(R"({"class": "Node", "children": [
        {"class": "Label", "text": "Two words", "font": "Fonts/DejaVuSans-Bold.ttf", "fontSize": 20,
         "lineWidth": 80, "alignment": "center", "verticalAlignment": "bottom", "size": [90, 90]},
        {"class": "Label"},
        {"file": ")" + titlePath + R"(", "set": {"Title": {"text": "Levels", "fontSize": 20}}}]})"));
    ASSERT_TRUE(root);
    auto* label = dynamic_cast<Label*>(root->getChildren()[0]);
    auto* empty = dynamic_cast<Label*>(root->getChildren()[1]);
    auto* title = dynamic_cast<Label*>(root->getChildren()[2]->getChildren()[0]);
    ASSERT_TRUE(label && empty && title);
    EXPECT_EQ(label->getLayoutCount(), 1u) << "six properties, one layout";
    EXPECT_EQ(empty->getLayoutCount(), 1u) << "a label without properties is laid out too";
    EXPECT_EQ(title->getLayoutCount(), 2u) << "once in its file, once more for the embedding file's values";
    EXPECT_EQ(title->getString(), "Levels");

    // The same text as a label given its properties one by one; "size" still has the last word.
    RefPtr<Label> reference =
        Label::create("Two words", "Fonts/DejaVuSans-Bold.ttf", 20, 80, TextHAlignment::Center);
    // Labels made in code get this property through a setter of its own. Only the resulting text
    // is compared below, not the number of layouts.
    reference->setVerticalAlignment(TextVAlignment::Bottom);
    EXPECT_EQ(label->getLines(), reference->getLines());
    // The text is too wide for a line width of 80 at this font size and breaks at the space.
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"Two", "words"}));
    EXPECT_FLOAT_EQ(label->getTextWidth(), reference->getTextWidth());
    // The "size" from the file stays, and the size of the laid-out text does not replace it.
    EXPECT_EQ(label->getContentSize(), Size(90, 90));
    // A label without text has no lines at all, not one empty line.
    EXPECT_EQ(empty->getLines(), std::vector<std::string>{});
    EXPECT_GT(empty->getLineHeight(), 0) << "laid out in the default font";
}
