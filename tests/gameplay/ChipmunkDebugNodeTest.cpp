// The physics debug overlay: what it draws for each kind of shape.
#include <gtest/gtest.h>

#include "Classes/ChipmunkDebugNode.h"
#include "engine/base/RefPtr.h"
#include "engine/core/App.h"

namespace {

// Gives each test an empty Chipmunk space of its own; bodies and shapes a test adds are freed by
// TearDown, not by the test.
class ChipmunkDebugNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::App::getInstance().reset();
        space = cpSpaceNew();
    }
    // cpSpaceFree does not free what the space contains, so shapes go first, then the bodies they
    // hang on, then the space. Both passes collect pointers before removing anything, because
    // Chipmunk locks the space while it iterates and refuses removals until the iteration ends.
    void TearDown() override {
        std::vector<cpShape*> shapes;
        cpSpaceEachShape(
            space, [](cpShape* shape, void* v) { static_cast<std::vector<cpShape*>*>(v)->push_back(shape); },
            &shapes);
        for (cpShape* shape : shapes) {
            cpSpaceRemoveShape(space, shape);
            cpShapeFree(shape);
        }
        std::vector<cpBody*> bodies;
        cpSpaceEachBody(
            space, [](cpBody* body, void* v) { static_cast<std::vector<cpBody*>*>(v)->push_back(body); },
            &bodies);
        for (cpBody* body : bodies) {
            cpSpaceRemoveBody(space, body);
            cpBodyFree(body);
        }
        cpSpaceFree(space);
        engine::App::getInstance().reset();
    }
    cpBody* addBody(cpBody* body) { return cpSpaceAddBody(space, body); }
    cpSpace* space = nullptr;
};

TEST_F(ChipmunkDebugNodeTest, DrawsCirclesAndSegmentsButNotPolygons) {
    engine::RefPtr<ChipmunkDebugNode> node = ChipmunkDebugNode::create(space);
    struct Case {
        const char* name;
        int kind;  // 0 polygon, 1 circle, 2 segment
        bool drawn;
    };
    // The polygon has to come first. Shapes stay in the space from case to case, so its check for
    // zero vertices holds only while nothing drawable has been added; the circle and then the
    // segment each raise the total.
    const Case cases[] = {{"polygon", 0, false}, {"circle", 1, true}, {"segment", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cpBody* body = addBody(cpBodyNewKinematic());
        if (c.kind == 0) cpSpaceAddShape(space, cpBoxShapeNew(body, 10, 10, 0));
        if (c.kind == 1) cpSpaceAddShape(space, cpCircleShapeNew(body, 5, cpvzero));
        if (c.kind == 2) cpSpaceAddShape(space, cpSegmentShapeNew(body, cpv(0, 0), cpv(10, 0), 1));
        // This is the count left by the previous case's rebuild, 0 before the first.
        size_t before = node->getVertexCount();
        node->rebuild();
        // Each call starts from an empty list, so only this shape's primitives are new.
        if (c.drawn) {
            EXPECT_GT(node->getVertexCount(), before);
        } else {
            EXPECT_EQ(node->getVertexCount(), 0u);
        }
    }
}

TEST_F(ChipmunkDebugNodeTest, ColoursFollowTheKindOfBody) {
    struct Case {
        const char* name;
        cpBody* body;
        engine::RgbaF expected;
    };
    // Static and dynamic bodies share the same red and the kinematic one is grey, each at half
    // opacity.
    const Case cases[] = {
        {"static disc, default sleep settings", addBody(cpBodyNewStatic()), {1, 0, 0, 0.5f}},
        {"kinematic waiting bullet", addBody(cpBodyNewKinematic()), {0.5f, 0.5f, 0.5f, 0.5f}},
        {"flying bullet", addBody(cpBodyNew(1, 1)), {1, 0, 0, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::RgbaF color = ChipmunkDebugNode::colorForBody(c.body, space);
        EXPECT_FLOAT_EQ(color.r, c.expected.r);
        EXPECT_FLOAT_EQ(color.g, c.expected.g);
        EXPECT_FLOAT_EQ(color.b, c.expected.b);
        EXPECT_FLOAT_EQ(color.a, c.expected.a);
    }
}

TEST_F(ChipmunkDebugNodeTest, NothingWithoutASpace) {
    cpBody* body = addBody(cpBodyNewStatic());
    cpSpaceAddShape(space, cpCircleShapeNew(body, 40, cpvzero));
    // The first rebuild proves that the circle is drawn, so the zero after setSpace(nullptr) comes
    // from the missing space and also shows that the old vertices were dropped.
    engine::RefPtr<ChipmunkDebugNode> node = ChipmunkDebugNode::create(space);
    node->rebuild();
    EXPECT_GT(node->getVertexCount(), 0u);
    node->setSpace(nullptr);
    node->rebuild();
    EXPECT_EQ(node->getVertexCount(), 0u);
}

}  // namespace
