/*
 * Moves a container node behind a fixed view rectangle, in answer to touches, wheel turns, timed
 * moves and inertia. The container's position is the only record of the scroll offset, so every
 * source of movement ends in setting that position. Touch handlers move the container at once and
 * add up the travel; update() turns that travel into a speed, which endTouch() either keeps for a
 * glide or drops. With no finger down, update() runs a timed move first, then a glide, then the
 * pull back inside the limits, one of them per frame. The node must be initialised before use,
 * because the offset methods read the container without a null check.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

/// Glide friction and the braking past the ends, per second (exponential decay rates).
constexpr float GLIDE_DECAY = 2.5f;
constexpr float OVERSCROLL_DECAY = 18.0f;
/// How fast an overscrolled container returns (exponential rate per second).
constexpr float SPRING_RATE = 14.0f;
constexpr float DEFAULT_ANIMATION_SECONDS = 0.25f;

}  // namespace

ScrollView* ScrollView::create() {
    return createAndInit<ScrollView>();
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    // The constructor is protected, so a local subclass supplies a public one that `new` can
    // reach.
    struct Creatable final : ScrollView {};
    auto* view = new Creatable();
    if (!view->initWithViewSize(viewSize, container)) {
        delete view;
        return nullptr;
    }
    // The autorelease pool takes over the creator's reference; a caller that wants to keep the
    // view must retain it or add it to a parent.
    view->autorelease();
    return view;
}

bool ScrollView::init() {
    return initWithViewSize(App::getInstance().designSize(), nullptr);
}

bool ScrollView::initWithViewSize(const Size& size, Node* container) {
    if (!Node::init()) return false;
    setContainer(container ? container : Node::create());
    // Only the container made here is given the view's size; one passed in keeps its own, which
    // sets how far the view scrolls.
    if (!container) container_->setContentSize(size);
    setViewSize(size);
    return true;
}

// ---- View and container -----------------------------------------------------------------------

void ScrollView::setViewSize(const Size& size) {
    // The qualified call matters: an unqualified setContentSize would reach the override below,
    // which calls back here without end.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    setViewSize(size);
}

void ScrollView::setContainer(Node* container) {
    // Null is ignored, so a container can be replaced but never taken away once set.
    if (!container || container == container_.get()) return;
    if (container_) Node::removeChild(container_.get(), Cleanup::Yes);
    container_ = container;
    container_->setPositionsCorner(false);
    // With a zero anchor the position is that of the container's lower-left corner, which the
    // limits below take for granted.
    container_->setAnchorPoint(Vec2::ZERO);
    container_->setPosition(Vec2::ZERO);
    Node::addChild(container_.get(), 0);
}

void ScrollView::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}

void ScrollView::addChild(Node* child, int localZOrder) {
    // The container itself, and anything added before there is one, becomes a direct child; other
    // nodes scroll with the container.
    if (container_ && child != container_.get())
        container_->addChild(child, localZOrder);
    else
        Node::addChild(child, localZOrder);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (child) child->setTag(tag);
    addChild(child, localZOrder);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child) child->setName(name);
    addChild(child, localZOrder);
}

// ---- Offset -----------------------------------------------------------------------------------

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

Vec2 ScrollView::minContainerOffset() const {
    const Size& view = getViewSize();
    const Size& content = container_->getContentSize();
    float x = std::min(0.0f, view.width - content.width * container_->getScaleX());
    // Not capped at 0, unlike x. A 400-point view gives -800 for content 1200 high, but +100 for
    // content 300 high; the upper limit is then 100 too, which pins short content to the top.
    float y = view.height - content.height * container_->getScaleY();
    return Vec2(x, y);
}

Vec2 ScrollView::maxContainerOffset() const {
    // Content shorter than the view keeps its top edge at the view's top edge.
    return Vec2(0, std::max(0.0f, minContainerOffset().y));
}

Vec2 ScrollView::clampOffset(Vec2 offset) const {
    Vec2 low = minContainerOffset(), high = maxContainerOffset();
    // std::clamp needs low <= high on both axes; the two limit methods guarantee it, since x runs
    // from at most 0 to 0 and the upper y is never below the lower.
    return Vec2(std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y));
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, DEFAULT_ANIMATION_SECONDS);
        return;
    }
    animating_ = false;
    gliding_ = false;
    velocity_ = Vec2::ZERO;
    // The offset is not clamped here; one outside the limits is drawn back by later updates.
    container_->setPosition(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    // A duration of zero or less jumps at once, which also keeps update() from dividing by zero.
    if (seconds <= 0) {
        setContentOffset(offset, false);
        return;
    }
    gliding_ = false;
    velocity_ = Vec2::ZERO;
    animating_ = true;
    animationFrom_ = getContentOffset();
    animationTo_ = offset;
    animationElapsed_ = 0;
    animationDuration_ = seconds;
}

Vec2 ScrollView::restrictToDirection(Vec2 delta) const {
    switch (direction_) {
        case Direction::None:
            return Vec2::ZERO;
        case Direction::Horizontal:
            return Vec2(delta.x, 0);
        case Direction::Vertical:
            return Vec2(0, delta.y);
        case Direction::Both:
            return delta;
    }
    return delta;
}

// ---- Touches ----------------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    // Ends the touch as a release would, so a fast drag may still glide on; later events of that
    // touch no longer match and are ignored.
    if (!enabled && touch_) endTouch();
}

bool ScrollView::containsWorldPoint(Vec2 world) const {
    Vec2 local = worldToLocal(world);
    const Size& view = getViewSize();
    return local.x >= 0 && local.y >= 0 && local.x <= view.width && local.y <= view.height;
}

bool ScrollView::scrollByWheel(Vec2 worldPoint, float notches) {
    if (!touchEnabled_ || touch_ || direction_ == Direction::None) return false;
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    if (!containsWorldPoint(worldPoint)) return false;
    // Turning away from the player shows what lies above (or to the left): the container moves
    // down (or right).
    const float step = notches * WHEEL_STEP;
    // With limits -800 to 0, one positive notch at -780 gives -820, which is clamped to -800.
    // Direction Both scrolls vertically.
    Vec2 offset = getContentOffset();
    if (direction_ == Direction::Horizontal)
        offset.x += step;
    else
        offset.y -= step;
    gliding_ = false;
    animating_ = false;
    velocity_ = Vec2::ZERO;
    setContentOffset(clampOffset(offset));
    return true;
}

bool ScrollView::onPress(Touch* touch, Event* event) {
    if (!touchEnabled_ || touch_) return false;
    for (const Node* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    if (!containsWorldPoint(touch->getLocation())) return false;
    touch_ = touch;
    dragging_ = true;
    touchMoved_ = false;
    // A press catches content that is still gliding or in a timed move and holds it where it is.
    gliding_ = false;
    animating_ = false;
    velocity_ = Vec2::ZERO;
    movedSinceUpdate_ = Vec2::ZERO;
    return true;
}

void ScrollView::onDrag(Touch* touch, Event* event) {
    if (touch != touch_.get() || !dragging_) return;
    if (!touchMoved_) {
        // Travel before the threshold is not made up: after two moves of 3 points in a line, the
        // second passes the 5-point limit and the content moves by 3, not 6.
        if (touch->getLocation().distance(touch->getStartLocation()) < DRAG_THRESHOLD) return;
        touchMoved_ = true;
    }
    // In the scroll view's own space, so a scaled or rotated parent drags at the finger's pace.
    Vec2 delta = restrictToDirection(worldToLocal(touch->getLocation()) -
                                     worldToLocal(touch->getPreviousLocation()));
    Vec2 offset = getContentOffset();
    // Resistance is judged by the offset before this move, for each axis apart, so the event that
    // crosses an end still counts in full.
    Vec2 clamped = clampOffset(offset);
    if (bounceable_) {
        if (offset.x != clamped.x) delta.x *= 0.5f;  // resistance past the ends
        if (offset.y != clamped.y) delta.y *= 0.5f;
        offset += delta;
    } else {
        offset = clampOffset(offset + delta);
    }
    container_->setPosition(offset);
    // Several drag events can arrive between two updates, so their travel is summed until update()
    // turns it into a speed.
    movedSinceUpdate_ += delta;
    movedThisFrame_ = true;
}

void ScrollView::onRelease(Touch* touch, Event* event) {
    if (touch == touch_.get()) endTouch();
}

void ScrollView::onCancel(Touch* touch, Event* event) {
    if (touch == touch_.get()) endTouch();
}

void ScrollView::endTouch() {
    // The speed is the one from the last update. A tap never glides, as it did not pass the
    // threshold. touchMoved_ stays set until the next press, so it can still be asked after the
    // release.
    gliding_ = touchMoved_ && velocity_.length() >= MIN_GLIDE_SPEED;
    if (!gliding_) velocity_ = Vec2::ZERO;
    dragging_ = false;
    touch_ = nullptr;
}

// ---- Frames -----------------------------------------------------------------------------------

void ScrollView::update(float dt) {
    if (dt <= 0) return;
    if (dragging_) {
        // Smoothed finger speed; a finger that rests for a frame slows it down.
        Vec2 instant = movedSinceUpdate_ / dt;
        // From rest, 10 points in 1/60 s is 600 points per second and gives 420; the same again
        // gives 546, and a resting frame then halves it to 273.
        velocity_ = movedThisFrame_ ? velocity_ * 0.3f + instant * 0.7f : velocity_ * 0.5f;
        movedSinceUpdate_ = Vec2::ZERO;
        movedThisFrame_ = false;
        return;
    }
    if (animating_) {
        animationElapsed_ += dt;
        float t = std::min(1.0f, animationElapsed_ / animationDuration_);
        // Eases out: half the time covers three quarters of the way, and t is capped at 1 so a
        // long frame cannot overshoot.
        float eased = 1 - (1 - t) * (1 - t);
        container_->setPosition(animationFrom_ + (animationTo_ - animationFrom_) * eased);
        if (t >= 1) animating_ = false;
        return;
    }
    Vec2 offset = getContentOffset();
    if (gliding_) {
        offset += velocity_ * dt;
        Vec2 clamped = clampOffset(offset);
        float decay = std::exp(-GLIDE_DECAY * dt), brake = std::exp(-OVERSCROLL_DECAY * dt);
        if (!bounceable_) {
            if (offset.x != clamped.x) velocity_.x = 0;
            if (offset.y != clamped.y) velocity_.y = 0;
            offset = clamped;
        }
        // At 60 frames per second an axis keeps about 96% of its speed per frame inside the limits
        // and about 74% past them. Without bouncing the offset was clamped just above, so the
        // milder rate applies.
        velocity_.x *= offset.x != clamped.x ? brake : decay;
        velocity_.y *= offset.y != clamped.y ? brake : decay;
        container_->setPosition(offset);
        if (velocity_.length() < MIN_GLIDE_SPEED) {
            velocity_ = Vec2::ZERO;
            gliding_ = false;
        }
        return;
    }
    // Limits are worked out afresh, so this also corrects the offset after the view or content
    // changes size, whether bouncing is on or not.
    Vec2 target = clampOffset(offset);
    if (target != offset) {
        Vec2 difference = target - offset;
        // The exponential approach would never quite arrive, so the last half point is closed in
        // one step. At 60 frames per second each frame covers about a fifth of what remains.
        if (difference.length() < 0.5f)
            offset = target;
        else
            offset += difference * (1 - std::exp(-SPRING_RATE * dt));
        container_->setPosition(offset);
    }
}

void ScrollView::onEnter() {
    Node::onEnter();
    // A clean-up (removal) drops the node's listeners; a new one comes with each entrance.
    if (!listener_ || !listener_->isRegistered()) {
        listener_ = TouchListener::create();
        listener_->setSwallowTouches(true);
        // The lambdas call the virtual handlers, so a subclass's overrides receive the touches.
        listener_->onPress = [this](Touch* touch, Event* event) { return onPress(touch, event); };
        listener_->onDrag = [this](Touch* touch, Event* event) { onDrag(touch, event); };
        listener_->onRelease = [this](Touch* touch, Event* event) { onRelease(touch, event); };
        listener_->onCancel = [this](Touch* touch, Event* event) { onCancel(touch, event); };
        App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
    if (!wheelListener_ || !wheelListener_->isRegistered()) {
        wheelListener_ = NamedEventListener::create(MouseWheel::EVENT_NAME, [this](NamedEvent* event) {
            auto* wheel = static_cast<MouseWheel*>(event->getUserData());
            // The handled mark lets one view at most act on a wheel turn, even where scroll views
            // overlap.
            if (!wheel || wheel->handled) return;
            if (scrollByWheel(wheel->location, wheel->notches)) {
                wheel->handled = true;
                event->stopPropagation();
            }
        });
        App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(wheelListener_.get(),
                                                                                       this);
    }
    scheduleUpdate();
}

void ScrollView::onExit() {
    unscheduleUpdate();
    if (touch_) endTouch();
    // Must follow endTouch(), which may have just started a glide. A timed move is left as it is
    // and goes on after the next entrance.
    gliding_ = false;
    velocity_ = Vec2::ZERO;
    Node::onExit();
}

// ---- Drawing ----------------------------------------------------------------------------------

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (!clipping_) {
        Node::visit(renderer, parentTransform);
        return;
    }
    // The renderer's clip maps points to the current target's pixels and nests with outer clips.
    const Size& view = getViewSize();
    // The rectangle is the view's own, not the container's, carried through this node's transform.
    // The pop after the visit must match this push, or the clip would stay on for nodes drawn
    // later.
    renderer.pushScissor(parentTransform.concat(localToParent()).apply(Rect(0, 0, view.width, view.height)));
    Node::visit(renderer, parentTransform);
    renderer.popScissor();
}

}  // namespace engine
