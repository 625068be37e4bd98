#include "Classes/GameObjectCreationHelper.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Classes/ColourShapes.h"
#include "Classes/GameManager.h"
#include "Classes/Pseudo3DNode.h"
#include "Classes/R.h"
#include "Classes/SegmentMaker.h"
#include "UI/GuiUtils.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutReader.h"
#include "engine/render/Sprite.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

constexpr double PI = 3.14159265358979323846;
const cpShapeFilter SOLID_FILTER = {1, 1, 2};
const cpShapeFilter WAITING_FILTER = {1, 1, 4};

/// The layout's root, or (the reader has logged why) an empty node so the level still builds.
Node* loadLayout(const char* fileName) {
    engine::LayoutReader reader;
    Node* node = reader.readFile(fileName, nullptr);
    return node ? node : Node::create();
}

}  // namespace

GameObjectCreationHelper::GameObjectCreationHelper()
    : colors_(GameManager::getInstance()->getColorScheme()), physics_(GamePhysicsHelper::create()) {}

engine::Rgb8 GameObjectCreationHelper::colorAt(int index) const {
    ENGINE_ASSERT(index >= 0 && size_t(index) < colors_.size(),
                  "colour index outside color_scheme.plist: fix the level file (levelcheck names it)");
    if (index < 0 || size_t(index) >= colors_.size()) return engine::Rgb8::WHITE;
    return colors_[size_t(index)].rgb();
}

Node* GameObjectCreationHelper::createBullet(const Bullet& bullet, float scale) {
    Node* node = loadLayout(R::UI::Game::BULLET);
    GuiUtils::setPassesColorRecursively(node, true);
    GuiUtils::setPassesOpacityRecursively(node, true);
    node->setColor(colorAt(bullet.color));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (ColourShapes::isOn())
        for (Node* image : node->getChildren())
            ColourShapes::markBulletSprite(image, bullet.color, colorAt(bullet.color));
    double radius = (node->getContentSize().width * 0.5 - 1) * scale;

    // From the world's spares: the body flies with this bullet and comes back for another.
    const GamePhysicsHelper::BulletBody waiting = physics_->addBulletBody(CP_BODY_TYPE_KINEMATIC, radius);
    cpShape* shape = waiting.circle;
    cpShapeSetElasticity(shape, 0);
    GamePhysicsHelper::link(waiting.body, node);
    node->setUserObject(nullptr);
    cpShapeSetFilter(shape, WAITING_FILTER);
    return node;
}

Node* GameObjectCreationHelper::createCentralNodeWithRadius(float radius, Vec2 position) {
    Node* node = loadLayout(R::UI::Game::CENTRAL_NODE);
    float width = node->getContentSize().width;
    if (width > 0) node->setScale(2 * radius / width);
    node->setPosition(Vec2(position.x, position.y - 1));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The node sits a point below its body; its picture is lifted by that point again, so the
    // disc is drawn where the bullets meet it (the art fills its square: the radius agrees too).
    const float scale = node->getScale();
    if (scale > 0)
        for (Node* picture : node->getChildren()) picture->setPositionY(picture->getPositionY() + 1 / scale);

    cpSpace* space = physics_->getSpace();
    cpBody* body = cpSpaceAddBody(space, cpBodyNewStatic());
    cpBodySetPosition(body, cpv(position.x, position.y));  // before the shape: static shapes are indexed once
    cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, radius, cpvzero));
    cpShapeSetElasticity(shape, 1.0);
    GamePhysicsHelper::link(body, node);
    cpShapeSetFilter(shape, SOLID_FILTER);
    cpShapeSetCollisionType(shape, GamePhysicsHelper::COLLISION_SOLID);
    return node;
}

std::vector<RefPtr<Node>> GameObjectCreationHelper::createSegments(const OrbitDefinition& orbit,
                                                                   float innerRadius) {
    std::vector<RefPtr<Node>> nodes;
    SegmentMaker maker;
    maker.setRadius(innerRadius, double(innerRadius) + orbit.width);
    float start = static_cast<float>(orbit.rotation * (2 * PI));
    cpSpace* space = physics_->getSpace();
    // Per colour, the widest arc of this orbit: its marked ring texture need hold no more.
    std::map<int, double> widestArc;
    for (const SegmentDefinition& segment : orbit.segments)
        widestArc[segment.color] = std::max(widestArc[segment.color], double(float(segment.size * (2 * PI))));

    for (const SegmentDefinition& segment : orbit.segments) {
        float angle = static_cast<float>(segment.size * (2 * PI));
        maker.angle = angle;
        if (ColourShapes::isOn())
            maker.setMarks(segment.color, colorAt(segment.color), widestArc[segment.color]);
        // Clockwise turn that moves the upward-centred arc onto [start, start + angle].
        float turn = static_cast<float>((PI / 2 - start) - angle / 2.0);

        engine::Sprite* sprite = maker.makeSprite();
        engine::Sprite* shadow = maker.makeShadowSprite(SHADOW_OFFSET);
        if (auto* arcShadow = dynamic_cast<ArcShadowSprite*>(shadow)) arcShadow->setArc(sprite);
        shadow->setColor(SHADOW_GREY);
        Node* node = Pseudo3DNode::create(sprite, shadow, SHADOW_OFFSET);
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setRotation(turn * 57.29578f);
        node->setColor(colorAt(segment.color));
        GuiUtils::setPassesColorRecursively(node, true);
        GuiUtils::setPassesOpacityRecursively(node, true);
        start += angle;
        nodes.emplace_back(node);

        // The body joins the space first: Chipmunk refuses shapes of a body it does not hold.
        cpBody* body = cpSpaceAddBody(space, cpBodyNewKinematic());
        for (const SegmentMaker::Polygon& polygon : maker.makePhysicsPolygons()) {
            std::vector<cpVect> points;
            points.reserve(polygon.size());
            for (const Vec2& point : polygon) points.push_back(cpv(point.x, point.y));
            cpShape* shape =
                cpSpaceAddShape(space, cpPolyShapeNewRaw(body, int(points.size()), points.data(), 1.0));
            cpShapeSetElasticity(shape, 1.0);
            cpShapeSetFriction(shape, 0);
            cpShapeSetFilter(shape, SOLID_FILTER);
            cpShapeSetCollisionType(shape, GamePhysicsHelper::COLLISION_SOLID);
        }
        GamePhysicsHelper::link(body, node);
    }
    return nodes;
}
