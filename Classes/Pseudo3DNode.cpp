/*
 * Keeps a shadow displaced straight down from its shape in one of two coordinate frames. As a
 * child the shadow inherits the node's turn, so its displacement is turned back to compensate. As
 * a sibling, after extractShadow, it inherits nothing from the node, so rotation, position, scale
 * and opacity are copied across. The shadow comes either from init or from the layout callbacks,
 * which bind it by name and align it on load.
 */
#include "Classes/Pseudo3DNode.h"

#include <cmath>

#include "engine/base/Log.h"

using namespace engine;

Pseudo3DNode* Pseudo3DNode::create() {
    return createAndInit<Pseudo3DNode>();
}

Pseudo3DNode* Pseudo3DNode::create(Node* content, Node* shadowNode, float offset) {
    return createAndInit<Pseudo3DNode>(content, shadowNode, offset);
}

Pseudo3DNode::~Pseudo3DNode() = default;

bool Pseudo3DNode::init(Node* content, Node* shadowNode, float offset) {
    ENGINE_ASSERT(content && shadowNode, "Pseudo3DNode::create needs a content node and a shadow node");
    if (!Node::init() || !content || !shadowNode) return false;
    setContentSize(content->getContentSize());
    // Shadow and content share the same corner as anchor and origin, so the shadow's position is
    // exactly its displacement from the content.
    shadowNode->setAnchorPoint(Vec2::ZERO);
    shadowNode->setPosition(Vec2::ZERO);
    addChild(shadowNode);
    shadow_ = shadowNode;
    content->setAnchorPoint(Vec2::ZERO);
    content->setPosition(Vec2::ZERO);
    addChild(content);  // after the shadow, so it is drawn on top
    offset_ = offset;
    setContentSize(content->getContentSize());
    updateShadowPosition();
    return true;
}

void Pseudo3DNode::extractShadow() {
    ENGINE_ASSERT(getParent() != nullptr, "extractShadow needs the node to have a parent");
    ENGINE_ASSERT(shadow_, "extractShadow needs a shadow");
    if (!getParent() || !shadow_) return;
    // Must be set before updateShadowPosition runs below, which picks the coordinate frame by this
    // flag.
    extracted_ = true;
    RefPtr<Node> shadow = shadow_;
    if (shadow->getParent()) shadow->removeFromParent(engine::Cleanup::Yes);
    getParent()->addChild(shadow.get());
    shadow->setPosition(getPosition());
    shadow->setAnchorPoint(getAnchorPoint());
    shadow->setRotation(getRotation());
    shadow->setLocalZOrder(9);
    setLocalZOrder(10);
    updateShadowPosition();
}

void Pseudo3DNode::updateShadowPosition() {
    if (!shadow_) return;
    const float r = getRotation();
    if (extracted_) {
        shadow_->setRotation(r);
        // In the parent's frame the angle plays no part: a node at (100, 50) with offset 2 puts
        // the shadow at (100, 48).
        shadow_->setPosition(Vec2(getPositionX(), getPositionY() - offset_));
        shadow_->setScale(getScaleX(), getScaleY());
        shadow_->setOpacity(getOpacity());
    } else {
        // In the node's own frame; once the node's clockwise turn is applied this points straight down.
        const float a = r * 0.0174533f;
        // At 90 degrees with offset 2 this is about (2, 0), along the node's own right axis, which
        // by then points down on screen.
        shadow_->setPosition(Vec2(std::sin(a) * offset_, -std::cos(a) * offset_));
    }
}

void Pseudo3DNode::setRotation(float degreesClockwise) {
    // The base class stores the angle first, because updateShadowPosition reads it back through
    // getRotation.
    Node::setRotation(degreesClockwise);
    updateShadowPosition();
}

void Pseudo3DNode::removeFromParent(engine::Cleanup cleanup) {
    // An extracted shadow is a sibling, so removing this node alone would leave it behind in the
    // parent.
    if (extracted_ && shadow_ && shadow_->getParent()) shadow_->removeFromParent(engine::Cleanup::Yes);
    Node::removeFromParent(cleanup);
}

void Pseudo3DNode::onExit() {
    Node::onExit();
    // Covers exits that do not pass through removeFromParent, where the sibling shadow could
    // otherwise stay visible without its shape.
    if (extracted_ && shadow_) shadow_->setVisible(false);
}

bool Pseudo3DNode::onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) {
    if (memberName != "Shadow") return false;
    ENGINE_ASSERT(node != nullptr, "the \"Shadow\" member has no node");
    shadow_ = node;
    return true;
}

bool Pseudo3DNode::onAssignLayoutCustomProperty(Ref* target, const std::string& name, const Variant& value) {
    if (name != "Offset") return false;
    offset_ = value.asFloat();
    return true;
}

void Pseudo3DNode::onNodeLoaded(Node* node, NodeLoader* loader) {
    // A layout that binds no "Shadow" member leaves this null.
    if (!shadow_) return;
    shadow_->setAnchorPoint(Vec2::ZERO);
    shadow_->setPosition(Vec2::ZERO);
}
