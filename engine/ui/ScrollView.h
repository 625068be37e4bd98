#pragma once
// A clipped window onto a larger container node that the player drags.
//
//     auto* scroll = ScrollView::create(Size(320, 400));
//     scroll->getContainer()->setContentSize(Size(320, 1200));
//     scroll->setContentOffset(Vec2(0, 400 - 1200));    // show the container's top
// The content offset is the container's position; it runs from (view − container) (the end of
// the content in view) up to 0 (its start in view) on each scrolled axis. Children added to the
// scroll view go into the container. Dragging moves the container, with resistance past the ends
// when bouncing is on; a released drag keeps gliding (inertia) and springs back inside the ends.
// Subclasses that handle touches override onPress… and call the scroll view's first.
#include "engine/base/RefPtr.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/core/Touch.h"

namespace engine {

class Event;
class TouchListener;
class Touch;

class ScrollView : public Node {
public:
    enum class Direction { None, Horizontal, Vertical, Both };

    /// A touch must travel this far (points) before it counts as a drag.
    static constexpr float DRAG_THRESHOLD = 5.0f;
    /// Below this speed (points per second) a glide stops.
    static constexpr float MIN_GLIDE_SPEED = 10.0f;

    static ScrollView* create();
    /// `container` null makes a plain node of the view's size.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);

    // [SECTION] View and container
    /// The visible area in points; also the node's content size.
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return getContentSize(); }
    /// Same as setViewSize: the node's size is the visible area.
    void setContentSize(const Size& size) override;
    Node* getContainer() const { return container_.get(); }
    void setContainer(Node* container);
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    // [SECTION] Offset
    /// Moves the container; `animated` glides there over 0.25 s.
    void setContentOffset(Vec2 offset, bool animated = false);
    void setContentOffsetInDuration(Vec2 offset, float seconds);
    Vec2 getContentOffset() const;
    /// The lowest and highest offsets that keep the container inside the view.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    // [SECTION] Behaviour
    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool bounceable) { bounceable_ = bounceable; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool clipping) { clipping_ = clipping; }
    bool isClippingToBounds() const { return clipping_; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    /// A touch is on the view (claimed), and whether it has moved past the drag threshold.
    bool isDragging() const { return dragging_; }
    bool isTouchMoved() const { return touchMoved_; }
    /// Points per second of the drag or glide.
    Vec2 getScrollVelocity() const { return velocity_; }
    bool isGliding() const { return gliding_; }

    // [SECTION] Touches and frames
    /// Points the content moves per notch of the mouse wheel.
    static constexpr float WHEEL_STEP = 40.0f;
    /// The wheel turned over the view: scrolls along the scroll direction (vertical first) and
    /// answers true; false when the point is outside, the view hidden or touches are off.
    bool scrollByWheel(Vec2 worldPoint, float notches);
    /// Claims a touch that starts inside the view while no other touch is on it.
    virtual bool onPress(Touch* touch, Event* event);
    virtual void onDrag(Touch* touch, Event* event);
    virtual void onRelease(Touch* touch, Event* event);
    virtual void onCancel(Touch* touch, Event* event);
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

protected:
    ScrollView() = default;
    bool init() override;
    virtual bool initWithViewSize(const Size& size, Node* container);

private:
    Vec2 clampOffset(Vec2 offset) const;
    Vec2 restrictToDirection(Vec2 delta) const;
    void endTouch();
    bool containsWorldPoint(Vec2 world) const;

    RefPtr<Node> container_;
    RefPtr<TouchListener> listener_;
    RefPtr<EventListener> wheelListener_;
    Direction direction_ = Direction::Both;
    bool bounceable_ = true, clipping_ = true, touchEnabled_ = true;

    RefPtr<Touch> touch_;  // the claimed touch
    bool dragging_ = false, touchMoved_ = false, gliding_ = false;
    Vec2 velocity_;
    Vec2 movedSinceUpdate_;
    bool movedThisFrame_ = false;

    bool animating_ = false;
    Vec2 animationFrom_, animationTo_;
    float animationElapsed_ = 0, animationDuration_ = 0;
};

}  // namespace engine
