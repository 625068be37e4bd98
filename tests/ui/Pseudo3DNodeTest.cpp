/*
 * Checks where a Pseudo3DNode puts its shadow while the shadow is its child, after extractShadow()
 * has moved it out, and when the node is loaded from a layout. The directly built cases get their
 * node from make(), which leaves the matching shadow in the fixture, so a test turns the node and
 * then reads the shadow. The scene and the App come from SceneTest.
 */
#include <cmath>

#include "Classes/Pseudo3DNode.h"
#include "engine/layout/LayoutReader.h"
#include "tests/ui/UiTestSupport.h"

using namespace engine;

namespace {

class Pseudo3DNodeTest : public ui_test::SceneTest {
protected:
    // Returns a node with shadow offset 2, already added to `parent`, and points `shadow` at its
    // new shadow. A second call overwrites `shadow`, so finish with one node before making the
    // next.
    Pseudo3DNode* make(Node* parent) {
        Node* content = Node::create();
        content->setContentSize(Size(30, 10));
        shadow = Node::create();
        auto* node = Pseudo3DNode::create(content, shadow, 2.0f);
        parent->addChild(node);
        return node;
    }
    Node* shadow = nullptr;
};

}  // namespace

TEST_F(Pseudo3DNodeTest, ChildShadowStaysStraightBelowOnScreen) {
    struct Case {
        const char* name;
        float rotation;
        Vec2 local;
    };
    // The local offset is (2 sin r, -2 cos r), which undoes the node's clockwise turn. At 30
    // degrees that is (1, -1.732), and turning it with the node gives (0, -2) on screen.
    const Case cases[] = {
        {"upright", 0, {0, -2}},
        {"quarter turn", 90, {2, 0}},
        {"half turn", 180, {0, 2}},
        {"30 degrees", 30, {1, -1.7320508f}},
    };
    Node* parent = Node::create();
    scene->addChild(parent);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pseudo3DNode* node = make(parent);
        node->setPosition(Vec2(100, 100));
        node->setRotation(c.rotation);
        EXPECT_NEAR(shadow->getPositionX(), c.local.x, 1e-4);
        EXPECT_NEAR(shadow->getPositionY(), c.local.y, 1e-4);
        // Subtracting the node's own world origin cancels its position, leaving just the shadow's
        // offset.
        Vec2 onScreen = shadow->localToWorld(Vec2::ZERO) - node->localToWorld(Vec2::ZERO);
        EXPECT_NEAR(onScreen.x, 0, 1e-4);
        EXPECT_NEAR(onScreen.y, -2, 1e-4);
    }
}

TEST_F(Pseudo3DNodeTest, ExtractedShadowIsASiblingOneLayerBelow) {
    Node* parent = Node::create();
    scene->addChild(parent);
    Pseudo3DNode* node = make(parent);
    node->setPosition(Vec2(100, 100));
    node->setRotation(30);
    node->extractShadow();
    EXPECT_TRUE(node->isExtracted());
    EXPECT_EQ(shadow->getParent(), parent);
    EXPECT_EQ(shadow->getPosition(), Vec2(100, 98));
    EXPECT_EQ(shadow->getRotation(), 30);
    EXPECT_EQ(shadow->getLocalZOrder(), 9);
    EXPECT_EQ(node->getLocalZOrder(), 10);

    node->setOpacity(0);  // a fade without a turn leaves the shadow as it was
    EXPECT_EQ(shadow->getOpacity(), 255);
    // The new scale and the earlier opacity are checked after the turn, because setRotation() is
    // the call expected to have brought the shadow up to date.
    node->setScale(2);
    node->setRotation(45);
    EXPECT_EQ(shadow->getOpacity(), 0);
    EXPECT_EQ(shadow->getScale(), 2);
    EXPECT_EQ(shadow->getRotation(), 45);

    // Holds a reference so that the shadow can still be queried once its parent has let go of it.
    RefPtr<Node> keepShadow = shadow;
    node->removeFromParent();
    EXPECT_EQ(shadow->getParent(), nullptr) << "the shadow leaves with the node";
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(Pseudo3DNodeTest, LeavingTheStageHidesAnExtractedShadow) {
    Node* parent = Node::create();
    scene->addChild(parent);
    Pseudo3DNode* node = make(parent);
    node->extractShadow();
    // Keeps the node alive through the removal, so the shadow is hidden by the node leaving and
    // not by its destruction.
    RefPtr<Node> keep = node;
    parent->removeChild(node, engine::Cleanup::No);
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(Pseudo3DNodeTest, LoadedFromALayoutWithMemberAndOffset) {
    // Registered inside the test because SetUp() purges the shared registry first.
    LoaderRegistry::getShared().registerClass<Pseudo3DNode>(Pseudo3DNode::CLASS_NAME);
    LayoutReader reader;
    RefPtr<Node> root = reader.readText(
        ui_test::document(
            R"({"class": "Pseudo3DNode", "size": [40, 40], "custom": {"Offset": 3.5}, "children": [
            {"class": "Node", "member": "Shadow", "anchor": [0.5, 0.5], "position": [7, 7]},
            {"class": "Node", "name": "Content"}]})"),
        "Segment.ccbi", nullptr, Size(320, 480));
    auto* node = dynamic_cast<Pseudo3DNode*>(root.get());
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->getShadow());
    EXPECT_EQ(node->getOffset(), 3.5f);
    // The layout asks for anchor 0.5 and position 7, so zeros here show that the node overrides
    // both.
    EXPECT_EQ(node->getShadow()->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(node->getShadow()->getPosition(), Vec2::ZERO) << "at its own origin until the first turn";
    // Turning to 0 also counts as a turn: it moves the shadow from the origin to 3.5 below.
    node->setRotation(0);
    EXPECT_EQ(node->getShadow()->getPosition(), Vec2(0, -3.5f));
}
