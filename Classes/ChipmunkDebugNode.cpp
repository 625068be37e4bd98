/*
 * Turns a Chipmunk space into dots and thick lines on a ShapeNode. draw() calls rebuild(), which
 * empties the primitive list and has Chipmunk pass the shapes to drawShape(), which adds them back
 * in the colour colorForBody() picks. Without a space, draw() shows nothing and rebuild() leaves
 * the list empty.
 */
#include "Classes/ChipmunkDebugNode.h"

#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cstdlib>

using engine::RgbaF;
using engine::Vec2;

namespace {

Vec2 toVec2(cpVect v) {
    return Vec2(float(v.x), float(v.y));
}

void drawShape(cpShape* shape, void* data) {
    auto* node = static_cast<ChipmunkDebugNode*>(data);
    cpBody* body = cpShapeGetBody(shape);
    RgbaF color = ChipmunkDebugNode::colorForBody(body, node->getSpace());
    switch (shape->klass->type) {
        case CP_CIRCLE_SHAPE: {
            cpVect centre = cpBodyLocalToWorld(body, cpCircleShapeGetOffset(shape));
            // Shape offsets are in the body's frame and need converting. The minimum radius of 1
            // keeps tiny circles visible.
            node->drawDot(toVec2(centre), std::max(float(cpCircleShapeGetRadius(shape)), 1.0f), color);
            break;
        }
        case CP_SEGMENT_SHAPE: {
            cpVect a = cpBodyLocalToWorld(body, cpSegmentShapeGetA(shape));
            cpVect b = cpBodyLocalToWorld(body, cpSegmentShapeGetB(shape));
            // A segment of radius 0 is still drawn with radius 2.
            node->drawSegment(toVec2(a), toVec2(b), std::max(float(cpSegmentShapeGetRadius(shape)), 2.0f),
                              color);
            break;
        }
        case CP_POLY_SHAPE:
            break;  // outlines are not drawn
        default:
            cpMessage("false", __FILE__, __LINE__, 1, 1, "Bad assertion in DrawShape()");
            std::abort();
    }
}

}  // namespace

RgbaF ChipmunkDebugNode::colorForBody(const cpBody* body, const cpSpace* space) {
    // The cast is there because Chipmunk's getter takes a non-const body; nothing is changed
    // through it.
    if (cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_KINEMATIC || cpBodyIsSleeping(body))
        return RgbaF(0.5f, 0.5f, 0.5f, 0.5f);
    // Chipmunk's default threshold is infinite, and then no body passes this test.
    if (body->sleeping.idleTime > cpSpaceGetSleepTimeThreshold(space))
        return RgbaF(0.33f, 0.33f, 0.33f, 0.5f);
    return RgbaF(1.0f, 0.0f, 0.0f, 0.5f);
}

ChipmunkDebugNode* ChipmunkDebugNode::create(cpSpace* space) {
    return createAndInit<ChipmunkDebugNode>(space);
}

bool ChipmunkDebugNode::init(cpSpace* space) {
    if (!ShapeNode::init()) return false;
    space_ = space;
    return true;
}

ChipmunkDebugNode::~ChipmunkDebugNode() = default;

void ChipmunkDebugNode::rebuild() {
    // Clearing comes before the null check, so unsetting the space also removes old primitives.
    clear();
    if (!space_) return;
    cpSpaceEachShape(space_, &drawShape, this);
    // Constraints are visited but have nothing to show in this game.
    cpSpaceEachConstraint(
        space_, [](cpConstraint*, void*) {}, nullptr);
}

void ChipmunkDebugNode::draw(engine::Renderer& renderer, const engine::AffineTransform& transform) {
    if (!space_) return;
    rebuild();
    ShapeNode::draw(renderer, transform);
}
