/*
 * Exercises the node helpers against a live scene: a touch handler that reports phases with an
 * inside flag, a bounding box in world space, and recursive walks over a node tree. The touch
 * tests attach a handler to a node, send touches through the fixture and compare what the callback
 * heard. The tree tests build small hierarchies and compare the visiting order or the flags left
 * on the nodes.
 */
#include "UI/GuiUtils.h"
#include "engine/core/EventListener.h"
#include "tests/ui/UiTestSupport.h"

using namespace engine;
using ui_test::Phase;

namespace {

class GuiUtilsTest : public ui_test::SceneTest {};

// The enum value indexes the table, so the names must follow the order of TouchState. There is no
// entry for cancellation, which arrives as an end outside.
std::string describe(GuiUtils::TouchState state, bool inside) {
    const char* names[] = {"began", "moved", "ended"};
    return std::string(names[static_cast<int>(state)]) + (inside ? " in" : " out");
}

}  // namespace

TEST_F(GuiUtilsTest, SimpleTouchHandlerReportsPhasesAndInside) {
    // The node built below covers 10 to 50 on both axes, so `in` hits it and `out` misses it.
    const Vec2 in(30, 30), out(200, 200);
    struct Case {
        const char* name;
        bool visible;
        float tolerance;
        std::vector<std::pair<Phase, Vec2>> touches;
        std::vector<std::string> expected;
    };
    // A tolerance of 0 sets no distance limit: a drag far outside still reports its end. With 10,
    // a release 9 points away counts, but one at exactly 10 is dropped. That point, (40, 30), is
    // still inside the node, so the distance alone suppresses the end, while the move is reported
    // as usual.
    const Case cases[] = {
        {"tap", true, 0, {{Phase::Began, in}, {Phase::Ended, in}}, {"began in", "ended in"}},
        {"drag out",
         true,
         0,
         {{Phase::Began, in}, {Phase::Moved, out}, {Phase::Ended, out}},
         {"began in", "moved out", "ended out"}},
        {"begins outside", true, 0, {{Phase::Began, out}, {Phase::Ended, in}}, {}},
        {"invisible node ignores touches", false, 0, {{Phase::Began, in}, {Phase::Ended, in}}, {}},
        {"cancelled is an end outside",
         true,
         0,
         {{Phase::Began, in}, {Phase::Cancelled, in}},
         {"began in", "ended out"}},
        {"within tolerance",
         true,
         10,
         {{Phase::Began, in}, {Phase::Ended, in + Vec2(9, 0)}},
         {"began in", "ended in"}},
        {"beyond tolerance: no end",
         true,
         10,
         {{Phase::Began, in}, {Phase::Moved, in + Vec2(10, 0)}, {Phase::Ended, in + Vec2(10, 0)}},
         {"began in", "moved in"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        node->setContentSize(Size(40, 40));
        node->setPosition(Vec2(10, 10));  // box 10..50 in both axes
        node->setVisible(c.visible);
        scene->addChild(node);
        std::vector<std::string> heard;
        GuiUtils::setupSimpleTouchHandler(
            node, c.tolerance,
            [&heard](GuiUtils::TouchState state, bool inside) { heard.push_back(describe(state, inside)); });
        for (const auto& [phase, at] : c.touches) touch(phase, at);
        EXPECT_EQ(heard, c.expected);
        // The handler refers to this iteration's `heard`, and a node left in the scene would also
        // answer the next case's touches.
        node->removeFromParent();
    }
}

TEST_F(GuiUtilsTest, SimpleTouchHandlerReplacesTheNodesListenersAndSwallows) {
    Node* below = Node::create();
    below->setContentSize(Size(320, 480));
    // The lower z order puts this full-screen node behind the other, so it hears a touch only if
    // the upper node lets it through.
    scene->addChild(below, -1);
    int belowHeard = 0;
    GuiUtils::setupSimpleTouchHandler(below, [&belowHeard](GuiUtils::TouchState, bool) { ++belowHeard; });
    Node* node = Node::create();
    node->setContentSize(Size(40, 40));
    scene->addChild(node);
    int first = 0, second = 0;
    GuiUtils::setupSimpleTouchHandler(node, [&first](GuiUtils::TouchState, bool) { ++first; });
    // The second setup on the same node must displace the first handler instead of adding to it.
    TouchListener* listener =
        GuiUtils::setupSimpleTouchHandler(node, [&second](GuiUtils::TouchState, bool) { ++second; });
    EXPECT_TRUE(listener->isSwallowTouches());
    touch(Phase::Began, Vec2(5, 5));
    touch(Phase::Ended, Vec2(5, 5));
    EXPECT_EQ(first, 0);
    // One call for the press and one for the release.
    EXPECT_EQ(second, 2);
    EXPECT_EQ(belowHeard, 0);
}

TEST_F(GuiUtilsTest, BoundingBoxInWorldSpace) {
    Node* parent = Node::create();
    parent->setPosition(Vec2(100, 50));
    parent->setScale(2);
    scene->addChild(parent);
    Node* child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setPosition(Vec2(5, 5));
    parent->addChild(child);
    Rect box = GuiUtils::getBoundingBoxInWorldSpace(child);
    // The parent's scale applies to the child's offset and size alike: 100 + 5 * 2 = 110, 50 + 5 *
    // 2 = 60, and 10 by 20 becomes 20 by 40.
    EXPECT_EQ(box, Rect(110, 60, 20, 40));
}

TEST_F(GuiUtilsTest, IterateRecursivelyVisitsParentsFirstAndStopsOnFalse) {
    RefPtr<Node> root = Node::create();
    root->setName("root");
    for (const char* name : {"a", "b"}) {
        Node* child = Node::create();
        child->setName(name);
        root->addChild(child);
        Node* grandchild = Node::create();
        grandchild->setName(std::string(name) + "1");
        child->addChild(grandchild);
    }
    struct Case {
        const char* name;
        std::string stopAt;
        std::vector<std::string> expected;
    };
    // The walk goes depth first, so "a1" comes before "b". Stopping at "a1" also skips its
    // parent's sibling "b", not just the nodes beneath it.
    const Case cases[] = {
        {"whole tree", "", {"root", "a", "a1", "b", "b1"}},
        {"false on the first node", "root", {"root"}},
        {"false deep down ends everything", "a1", {"root", "a", "a1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> visited;
        GuiUtils::iterateRecursively(root.get(), [&](Node* node) {
            // Recorded before the result is decided, so the node that stops the walk is in the
            // list as well.
            visited.push_back(node->getName());
            return node->getName() != c.stopAt;
        });
        EXPECT_EQ(visited, c.expected);
    }
    GuiUtils::setPassesOpacityRecursively(root.get(), false);
    GuiUtils::setPassesColorRecursively(root.get(), false);
    // Returning true keeps the walk going, so the root and all four descendants are checked.
    GuiUtils::iterateRecursively(root.get(), [](Node* node) {
        EXPECT_FALSE(node->passesOpacity()) << node->getName();
        EXPECT_FALSE(node->passesColor()) << node->getName();
        return true;
    });
}
