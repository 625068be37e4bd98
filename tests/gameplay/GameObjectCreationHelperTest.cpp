// The object factory: bodies, shapes, filters and the nodes they are linked to.
#include <chipmunk/chipmunk_structs.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/GameManager.h"
#include "Classes/GameObjectCreationHelper.h"
#include "Classes/Pseudo3DNode.h"
#include "engine/core/App.h"

using engine::Node;
using engine::RefPtr;

namespace {

// Gathers what the tests check about a body's shapes: how many there are, and the settings of the
// shape visited last.
struct ShapeFacts {
    int count = 0;
    cpShapeFilter filter{};
    cpCollisionType type = 0;
    double elasticity = 0, radius = 0;
};

// The count adds up over the shapes while the other fields are overwritten by each one, so for a
// segment with two polygons they describe the last visited. The callback is a plain C function
// pointer and cannot capture, hence the facts travel through the data pointer.
ShapeFacts factsOf(Node* node) {
    ShapeFacts facts;
    cpBodyEachShape(
        GamePhysicsHelper::bodyOf(node),
        [](cpBody*, cpShape* shape, void* data) {
            auto* f = static_cast<ShapeFacts*>(data);
            ++f->count;
            f->filter = cpShapeGetFilter(shape);
            f->type = cpShapeGetCollisionType(shape);
            f->elasticity = cpShapeGetElasticity(shape);
            // Chipmunk's radius getters assert on the shape's type, so the type is looked up
            // first. For a polygon the value is the rounding of its edges, not its distance from
            // the ring's centre.
            f->radius = shape->klass->type == CP_POLY_SHAPE ? cpPolyShapeGetRadius(shape)
                                                            : cpCircleShapeGetRadius(shape);
        },
        &facts);
    return facts;
}

class GameObjectCreationHelperTest : public ::testing::Test {
protected:
    void SetUp() override { engine::App::getInstance().reset(); }
    void TearDown() override { engine::App::getInstance().reset(); }
};

// Chipmunk drops a pair that shares a non-zero group, or where either side's mask misses the
// other's categories. A waiting bullet shares group 1 with the segments, and its category 1 is not
// in the disc's mask 2, so it meets neither.
TEST_F(GameObjectCreationHelperTest, WaitingBulletIsAKinematicCircleTouchingOnlySpentBullets) {
    GameObjectCreationHelper factory;
    RefPtr<Node> bullet = factory.createBullet(Bullet{2}, 0.96f);
    EXPECT_EQ(bullet->getColor(), GameManager::getInstance()->getColorScheme()[2].rgb());
    EXPECT_EQ(bullet->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(bullet->getUserObject(), nullptr);
    cpBody* body = GamePhysicsHelper::bodyOf(bullet.get());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(GamePhysicsHelper::nodeOf(body), bullet.get());
    EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_KINEMATIC);
    ShapeFacts facts = factsOf(bullet.get());
    EXPECT_EQ(facts.count, 1);
    // The radius is half the picture's width less one point, then scaled: a width of 20 would give
    // (10 - 1) * 0.96 = 8.64.
    EXPECT_NEAR(facts.radius, (bullet->getContentSize().width * 0.5 - 1) * 0.96, 1e-5);
    EXPECT_EQ(facts.filter.group, 1u);
    EXPECT_EQ(facts.filter.categories, 1u);
    EXPECT_EQ(facts.filter.mask, 4u);
    EXPECT_EQ(facts.type, 0u);
    EXPECT_EQ(facts.elasticity, 0);
}

// The body sits at the requested y of 288 while its node is drawn at 287, so the two positions
// must not be compared directly. The drawn width is twice the radius, 2 * 79 = 158.
TEST_F(GameObjectCreationHelperTest, CentralDiscIsStaticAtThePositionAndDrawnAPointLower) {
    GameObjectCreationHelper factory;
    RefPtr<Node> disc = factory.createCentralNodeWithRadius(79, engine::Vec2(160, 288));
    EXPECT_FLOAT_EQ(disc->getScale() * disc->getContentSize().width, 158);
    EXPECT_EQ(disc->getPosition(), engine::Vec2(160, 287));
    cpBody* body = GamePhysicsHelper::bodyOf(disc.get());
    EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_STATIC);
    EXPECT_EQ(cpBodyGetPosition(body).y, 288);
    ShapeFacts facts = factsOf(disc.get());
    EXPECT_EQ(facts.radius, 79);
    EXPECT_EQ(facts.type, GamePhysicsHelper::COLLISION_SOLID);
    EXPECT_EQ(facts.filter.mask, 2u);
    EXPECT_EQ(facts.elasticity, 1.0);
}

TEST_F(GameObjectCreationHelperTest, SegmentsAreTurnedIntoPlaceWithOneOrTwoPolygons) {
    struct Case {
        const char* name;
        float rotation, size;
        float expectedRotation;  // clockwise degrees of the node
        int polygons;
    };
    // Orbit rotation counts turns counter-clockwise from the right, and a segment is built centred
    // on straight up, so the node turns 90 - 360 * rotation - 180 * size degrees clockwise. A
    // rotation and size of 0.25 give 90 - 90 - 45 = -45. The two larger arcs need two polygons.
    const Case cases[] = {
        {"quarter turn starting straight up", 0.25f, 0.25f, -45, 1},
        {"small arc from the right", 0, 0.1f, 72, 1},
        {"half turn", 0, 0.5f, 0, 2},
        {"whole ring", 0, 1.0f, -90, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObjectCreationHelper factory;
        OrbitDefinition orbit;
        orbit.rotation = c.rotation;
        orbit.width = 20;
        orbit.segments = {{c.size, 4}};
        auto nodes = factory.createSegments(orbit, 82);
        ASSERT_EQ(nodes.size(), 1u);
        Node* node = nodes[0].get();
        EXPECT_NEAR(node->getRotation(), c.expectedRotation, 1e-3);
        EXPECT_NE(dynamic_cast<Pseudo3DNode*>(node), nullptr);
        EXPECT_EQ(node->getColor(), GameManager::getInstance()->getColorScheme()[4].rgb());
        cpBody* body = GamePhysicsHelper::bodyOf(node);
        EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_KINEMATIC);
        ShapeFacts facts = factsOf(node);
        EXPECT_EQ(facts.count, c.polygons);
        EXPECT_EQ(facts.radius, 1.0);
        EXPECT_EQ(facts.type, GamePhysicsHelper::COLLISION_SOLID);
        EXPECT_EQ(facts.filter.group, 1u);
        EXPECT_EQ(facts.filter.mask, 2u);
    }
}

TEST_F(GameObjectCreationHelperTest, TheWorldOutlivesTheFactoryForWhoeverHoldsIt) {
    // Declared before the segment and therefore destroyed after it, so this reference to the world
    // is still held when the test lets go of the node.
    RefPtr<GamePhysicsHelper> world;
    RefPtr<Node> segment;
    {
        // The factory dies at the end of this block; the body must remain in the same space
        // afterwards, kept by the two references outside.
        GameObjectCreationHelper factory;
        world = factory.getPhysics();
        OrbitDefinition orbit;
        orbit.segments = {{0.3f, 0}};
        segment = factory.createSegments(orbit, 82)[0];
    }
    EXPECT_NE(GamePhysicsHelper::bodyOf(segment.get()), nullptr);
    EXPECT_EQ(cpBodyGetSpace(GamePhysicsHelper::bodyOf(segment.get())), world->getSpace());
}

}  // namespace
