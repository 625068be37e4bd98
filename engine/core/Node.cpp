// The scene-graph node.
//
// [SECTION] Transform
// [SECTION] Appearance
// [SECTION] Hierarchy
// [SECTION] Lifecycle
// [SECTION] Actions and scheduling
// [SECTION] Drawing
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"

namespace engine {

namespace {
// Shared by all nodes and raised on each insertion, so a child that is removed and added again
// comes after its siblings of the same z order.
unsigned nextArrivalOrder = 0;

/// Calls `visit` on each child in a copy of the list, since a child's handler may add or remove
/// siblings; the copy of a small family stays on the stack.
template <typename Visit>
void forEachChildCopy(const std::vector<Node*>& children, Visit&& visit) {
    constexpr size_t kOnStack = 8;
    if (children.size() <= kOnStack) {
        RefPtr<Node> few[kOnStack];
        const size_t count = children.size();
        // All references are taken before the first visit, because a visit may change `children`
        // and thereby its size and storage. Three children fill few[0] to few[2]; nine take the
        // heap copy below.
        for (size_t i = 0; i < count; ++i) few[i] = children[i];
        for (size_t i = 0; i < count; ++i) visit(few[i].get());
        return;
    }
    const std::vector<RefPtr<Node>> copy(children.begin(), children.end());
    for (const auto& child : copy) visit(child.get());
}
}  // namespace

Node* Node::create() { return createAndInit<Node>(); }

Node::Node() = default;

Node::~Node() {
    for (Node* child : children_) {
        // Cleared before the release: a child that someone else holds outlives this node and would
        // otherwise follow a dangling parent pointer.
        child->parent_ = nullptr;
        child->release();
    }
    // The node may never have entered a scene; make sure no timer or action keeps its pointer.
    App& app = App::getInstance();
    app.getActionManager().removeAllActionsFromTarget(this);
    app.getScheduler().unscheduleAllForTarget(this);
    app.getEventDispatcher().removeEventListenersForTarget(this);
}

// [SECTION] Transform

void Node::setPosition(const Vec2& position) {
    position_ = position;
    transformDidChange();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    anchorPoint_ = anchor;
    transformDidChange();
}

// The anchor is a fraction of the content size: (0.5, 0.5) on a 200 by 100 node is (100, 50).
Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setPositionsCorner(bool ignore) {
    positionsCorner_ = ignore;
    transformDidChange();
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
    transformDidChange();
}

void Node::setRotation(float degreesClockwise) {
    rotation_ = degreesClockwise;
    transformDidChange();
}

void Node::setScale(float scale) { setScale(scale, scale); }
void Node::setScale(float scaleX, float scaleY) {
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    transformDidChange();
}
void Node::setScaleX(float scaleX) { setScale(scaleX, scaleY_); }
void Node::setScaleY(float scaleY) { setScale(scaleX_, scaleY); }

// Scales, rotates, then shifts so that the anchor lands on the position. At 90 degrees and scale
// 1, a is 0 and b is -1, so the local x axis points down: clockwise with y up.
AffineTransform Node::localToParent() const {
    float radians = degreesToRadians(rotation_);
    float cosine = std::cos(radians), sine = std::sin(radians);
    AffineTransform t;
    // Clockwise rotation on screen with y up.
    t.a = cosine * scaleX_;
    t.b = -sine * scaleX_;
    t.c = sine * scaleY_;
    t.d = cosine * scaleY_;
    Vec2 anchor = getAnchorPointInPoints();
    Vec2 origin = position_;
    // Here position_ names the lower left corner of the unrotated, unscaled node. For position
    // (100, 50) and an anchor at (20, 10) points, the origin becomes (120, 60) and the shift (100,
    // 50); without the flag the shift is (80, 40). Scaling and rotation still pivot on the anchor,
    // so at scale 2 the corner moves to (80, 40).
    if (positionsCorner_) origin += anchor;
    t.tx = origin.x - (t.a * anchor.x + t.c * anchor.y);
    t.ty = origin.y - (t.b * anchor.x + t.d * anchor.y);
    return t;
}

AffineTransform Node::localToWorld() const {
    AffineTransform t = localToParent();
    // The parent's transform goes on the left, so the child's is applied first. Nothing is cached
    // here: each call climbs to the root.
    for (const Node* p = parent_; p; p = p->parent_) t = p->localToParent().concat(t);
    return t;
}

Vec2 Node::worldToLocal(const Vec2& worldPoint) const { return worldToLocal().apply(worldPoint); }
Vec2 Node::localToWorld(const Vec2& nodePoint) const { return localToWorld().apply(nodePoint); }
// Measures from the anchor instead of the corner: local (25, 10) with the anchor at (20, 10) gives
// (5, 0).
Vec2 Node::worldToAnchored(const Vec2& worldPoint) const {
    return worldToLocal(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::anchoredToWorld(const Vec2& nodePoint) const {
    return localToWorld(nodePoint + getAnchorPointInPoints());
}
Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const { return worldToLocal(touch->getLocation()); }

// The box is in the parent's space and covers this node's content size only, not children that
// reach beyond it.
Rect Node::getBoundingBox() const {
    return localToParent().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// [SECTION] Appearance

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    // Without a parent, or under one that does not pass its opacity on, 255 acts as the neutral
    // factor.
    uint8_t parentOpacity = parent_ && parent_->passesOpacity_ ? parent_->displayedOpacity_ : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so 255 * 255 does not overflow, and the division rounds
    // down: 128 under 128 gives 16384 / 255 = 64.
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    if (passesOpacity_)
        for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Rgb8& color) {
    color_ = color;
    Rgb8 parentColor = parent_ && parent_->passesColor_ ? parent_->displayedColor_ : Rgb8::WHITE;
    updateDisplayedColor(parentColor);
}

// Multiplies channel by channel, rounding down: 200 under 128 gives 100. White leaves the colour
// as it is.
void Node::updateDisplayedColor(const Rgb8& parentColor) {
    displayedColor_ = Rgb8(static_cast<uint8_t>(color_.r * parentColor.r / 255),
                              static_cast<uint8_t>(color_.g * parentColor.g / 255),
                              static_cast<uint8_t>(color_.b * parentColor.b / 255));
    if (passesColor_)
        for (Node* child : children_) child->updateDisplayedColor(displayedColor_);
}

void Node::setPassesOpacity(bool enabled) {
    passesOpacity_ = enabled;
    // Pushed down at once in both directions. After switching off, updateDisplayedOpacity no
    // longer descends from here, so the children have to be reset to the neutral 255 now.
    for (Node* child : children_) child->updateDisplayedOpacity(enabled ? displayedOpacity_ : 255);
}

void Node::setPassesColor(bool enabled) {
    passesColor_ = enabled;
    for (Node* child : children_) child->updateDisplayedColor(enabled ? displayedColor_ : Rgb8::WHITE);
}

// [SECTION] Hierarchy

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    ENGINE_ASSERT(child != nullptr, "addChild with a null child: check the factory's result");
    if (!child) return;
    ENGINE_ASSERT(child->parent_ == nullptr, "child already has a parent: removeFromParent() it first");
    if (child->parent_) return;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChild(child, localZOrder);
    if (child) child->tag_ = tag;
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChild(child, localZOrder);
    if (child) child->name_ = name;
}

// Links the child and settles its z order, opacity and colour before onEnter, so its handlers see
// the finished state. Under a node that is not running, the child enters later, with this node's
// own onEnter.
void Node::insertChild(Node* child, int localZOrder) {
    child->retain();
    children_.push_back(child);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->arrivalOrder_ = ++nextArrivalOrder;
    // Sorting waits until sortAllChildren is called for drawing or for a listener walk, so adding
    // many children costs one sort.
    reorderDirty_ = true;
    child->updateDisplayedOpacity(passesOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(passesColor_ ? displayedColor_ : Rgb8::WHITE);
    if (running_) {
        child->onEnter();
        child->onEntered();
    }
}

void Node::removeChild(Node* child, Cleanup cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(child, static_cast<size_t>(it - children_.begin()), cleanup == Cleanup::Yes);
}

// Runs the exit hooks while the child can still reach its parent, and releases last, since that
// may destroy the child. With Cleanup::No its timers, actions and listeners stay registered,
// paused by onExit, and resume when it is added to a running node again.
void Node::detachChild(Node* child, size_t index, bool cleanup) {
    if (running_) {
        child->onLeaving();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    child->release();
}

void Node::removeFromParent(Cleanup cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren(Cleanup cleanup) {
    while (!children_.empty()) detachChild(children_.back(), children_.size() - 1, cleanup == Cleanup::Yes);
}

void Node::removeChildByTag(int tag, Cleanup cleanup) {
    if (Node* child = childWithTag(tag)) removeChild(child, cleanup);
}

// Looks at direct children only and answers the first match in the current list order, which a
// later sort may change when tags repeat.
Node* Node::childWithTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (localZOrder_ == z) return;
    localZOrder_ = z;
    // The arrival order stays as it was: a child moved to another z order and back returns to its
    // old place among its equals.
    if (parent_) parent_->reorderDirty_ = true;
}

// Orders by z, then by arrival: (z 0, arrival 5), (z -1, arrival 7), (z 0, arrival 3) become
// arrivals 7, 3, 5. Both drawing and touch order depend on this.
void Node::sortAllChildren() {
    if (!reorderDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_
                                                  : a->arrivalOrder_ < b->arrivalOrder_;
    });
    reorderDirty_ = false;
}

// [SECTION] Lifecycle

void Node::onEnter() {
    // Set before the children are visited, so a child that a handler adds here is entered by
    // insertChild at once. The copy does not contain it, and the running_ check skips children
    // that have already entered.
    running_ = true;
    forEachChildCopy(children_, [this](Node* child) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    });
    resume();
}

void Node::onEntered() {
    forEachChildCopy(children_, [this](Node* child) {
        // An earlier sibling's handler may have removed this child; the copy keeps it alive, but
        // it no longer belongs to this walk.
        if (child->parent_ == this) child->onEntered();
    });
}

void Node::onLeaving() {
    forEachChildCopy(children_, [this](Node* child) {
        if (child->parent_ == this) child->onLeaving();
    });
}

// Pauses this node's timers, actions and listeners before its children leave; they stay
// registered, so a later onEnter picks them up again.
void Node::onExit() {
    pause();
    running_ = false;
    forEachChildCopy(children_, [this](Node* child) {
        if (child->parent_ == this && child->running_) child->onExit();
    });
}

// Unlike onExit this drops timers, actions and listeners for good, here and below: a node added
// again afterwards has to set them up anew.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    App::getInstance().getEventDispatcher().removeEventListenersForTarget(this);
    for (Node* child : children_) child->cleanup();
}

Scene* Node::getScene() const {
    const Node* node = this;
    while (node->parent_) node = node->parent_;
    // Null when the topmost ancestor is not a Scene, as in a subtree that has not been added to
    // one.
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

// [SECTION] Actions and scheduling

Action* Node::runAction(Action* action) {
    ENGINE_ASSERT(action != nullptr, "runAction with a null action");
    if (!action) return nullptr;
    // An action given to a node that is not running is added paused, and starts when onEnter calls
    // resume().
    App::getInstance().getActionManager().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { App::getInstance().getActionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { App::getInstance().getActionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { App::getInstance().getActionManager().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const {
    return App::getInstance().getActionManager().getActionByTag(tag, const_cast<Node*>(this));
}
size_t Node::getNumberOfRunningActions() const {
    return App::getInstance().getActionManager().getNumberOfRunningActionsInTarget(const_cast<Node*>(this));
}

void Node::scheduleUpdate(int priority) {
    // The callback captures a plain pointer to this node, which is why the destructor unschedules
    // everything registered for it.
    App::getInstance().getScheduler().scheduleUpdate(this, [this](float dt) { update(dt); },
                                                     {.priority = priority, .paused = !running_});
}
void Node::unscheduleUpdate() { App::getInstance().getScheduler().unscheduleUpdate(this); }

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    App::getInstance().getScheduler().schedule(std::move(callback), this, key, {.delay = delay, .paused = !running_});
}
void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    App::getInstance().getScheduler().schedule(
        std::move(callback), this, key,
        {.interval = interval, .repeat = Scheduler::REPEAT_FOREVER, .paused = !running_});
}
void Node::unschedule(const std::string& key) { App::getInstance().getScheduler().unschedule(key, this); }
void Node::unscheduleAllCallbacks() { App::getInstance().getScheduler().unscheduleAllForTarget(this); }
bool Node::isScheduled(const std::string& key) const {
    return App::getInstance().getScheduler().isScheduled(key, const_cast<Node*>(this));
}

// Affects this node alone, not its children; onExit reaches those by its own recursion. Listeners
// with a fixed priority have no node and keep running.
void Node::pause() {
    App& app = App::getInstance();
    app.getScheduler().pauseTarget(this);
    app.getActionManager().pauseTarget(this);
    app.getEventDispatcher().pauseEventListenersForTarget(this);
}

void Node::resume() {
    App& app = App::getInstance();
    app.getScheduler().resumeTarget(this);
    app.getActionManager().resumeTarget(this);
    app.getEventDispatcher().resumeEventListenersForTarget(this);
}

// [SECTION] Drawing

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!visible_) return;
    // Nothing fully transparent reaches the renderer: a layer at opacity 0 would still cost its
    // whole area in pixel fill. When the opacity passes down, the children are transparent too.
    const bool transparent = displayedOpacity_ == 0;
    // A transparent node that does not pass its opacity on continues: its children may be visible
    // and are still visited, and only its own draw is skipped.
    if (transparent && passesOpacity_) return;
    AffineTransform transform = parentTransform.concat(localToParent());
    sortAllChildren();
    size_t i = 0;
    // Children below z 0 are drawn first and so lie behind this node. The loop stops at the first
    // child at 0 or above, which is right only because the list has just been sorted.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, transform);
    if (!transparent) draw(renderer, transform);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, transform);
}

}  // namespace engine
