#pragma once
// The scene-graph node. Position is in the parent's space (points, y up), the anchor is a
// fraction of the content size, rotation is clockwise degrees, opacity 0-255. Children are held
// by counted reference; a node that leaves the running scene pauses its actions and timers.
//
// Sections: Transform, Appearance, Hierarchy, Lifecycle, Actions and scheduling, Drawing.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Action;
class Renderer;
class Scene;
class Touch;

/// Whether a node leaving its parent also stops its actions and timers for good (cleanup()).
enum class Cleanup { No, Yes };

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    ~Node() override;

    // [SECTION] Transform
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    /// Anchor in points (anchor × content size).
    Vec2 getAnchorPointInPoints() const;
    void setPositionsCorner(bool ignore);
    bool positionsCorner() const { return positionsCorner_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    virtual void setRotation(float degreesClockwise);
    float getRotation() const { return rotation_; }
    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    /// The x scale (asserts in debug logs when x and y differ, like a uniform read of a non-uniform scale).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    AffineTransform localToParent() const;
    AffineTransform parentToLocal() const { return localToParent().inverted(); }
    AffineTransform localToWorld() const;
    AffineTransform worldToLocal() const { return localToWorld().inverted(); }
    Vec2 worldToLocal(const Vec2& worldPoint) const;
    Vec2 localToWorld(const Vec2& nodePoint) const;
    /// Relative to the anchor point instead of the lower-left corner.
    Vec2 worldToAnchored(const Vec2& worldPoint) const;
    Vec2 anchoredToWorld(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    /// The content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // [SECTION] Appearance
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setColor(const Rgb8& color);
    const Rgb8& getColor() const { return color_; }
    const Rgb8& getDisplayedColor() const { return displayedColor_; }
    void setPassesOpacity(bool enabled);
    bool passesOpacity() const { return passesOpacity_; }
    void setPassesColor(bool enabled);
    bool passesColor() const { return passesColor_; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Rgb8& parentColor);

    // [SECTION] Hierarchy
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual void removeChild(Node* child, Cleanup cleanup = Cleanup::Yes);
    virtual void removeFromParent(Cleanup cleanup = Cleanup::Yes);
    virtual void removeAllChildren(Cleanup cleanup = Cleanup::Yes);
    void removeChildByTag(int tag, Cleanup cleanup = Cleanup::Yes);
    const std::vector<Node*>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* childWithTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    Node* getParent() const { return parent_; }
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    /// A counted reference the node keeps for its owner (the layout reader puts the tree's
    /// animation manager here).
    virtual void setUserObject(Ref* object) { userObject_ = object; }
    Ref* getUserObject() const { return userObject_.get(); }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }
    /// Children sorted for drawing: by z-order, then order of arrival.
    void sortAllChildren();

    // [SECTION] Lifecycle
    virtual void onEnter();
    virtual void onEntered();
    virtual void onLeaving();
    virtual void onExit();
    /// Stops actions and timers of this node and its children (called when removed with cleanup).
    virtual void cleanup();
    bool isRunning() const { return running_; }
    Scene* getScene() const;

    // [SECTION] Actions and scheduling
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    /// Calls update(dt) every frame while the node is running.
    void scheduleUpdate(int priority = 0);
    void unscheduleUpdate();
    virtual void update(float dt) {}
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    void pause();
    void resume();

    // [SECTION] Drawing
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);
    /// Draws this node's own content; `transform` maps node space to world space.
    virtual void draw(Renderer& renderer, const AffineTransform& transform) {}
    /// Visiting order in the last traversal of the running scene (touch priority).
    unsigned getVisitOrder() const { return visitOrder_; }
    void setVisitOrder(unsigned order) { visitOrder_ = order; }

protected:
    Node();
    virtual bool init() { return true; }
    void childrenDidChange() { reorderDirty_ = true; }
    /// Hook for subclasses that cache geometry depending on the transform or size.
    virtual void transformDidChange() {}

    /// The factory pattern every node class uses: `static Foo* create(...) { return
    /// createAndInit<Foo>(...); }` with a protected constructor and a protected `init(...)`.
    template <typename T, typename... Args>
    static T* createAndInit(Args&&... args) {
        // A local subclass reaches T's protected constructor and init.
        struct Creatable final : T {
            bool callInit(Args&&... values) { return this->init(std::forward<Args>(values)...); }
        };
        auto* node = new Creatable();
        if (!node->callInit(std::forward<Args>(args)...)) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, size_t index, bool cleanup);

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float rotation_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    bool positionsCorner_ = false;
    bool visible_ = true;
    uint8_t opacity_ = 255, displayedOpacity_ = 255;
    Rgb8 color_ = Rgb8::WHITE, displayedColor_ = Rgb8::WHITE;
    bool passesOpacity_ = true, passesColor_ = true;

    Node* parent_ = nullptr;  // the parent outlives its attached children
    std::vector<Node*> children_;  // each retained once
    int localZOrder_ = 0;
    unsigned arrivalOrder_ = 0;
    bool reorderDirty_ = false;
    int tag_ = INVALID_TAG;
    std::string name_;
    RefPtr<Ref> userObject_;
    void* userData_ = nullptr;
    bool running_ = false;
    unsigned visitOrder_ = 0;
};

}  // namespace engine
