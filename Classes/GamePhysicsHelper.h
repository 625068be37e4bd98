#pragma once
// The physics world of one level: a Chipmunk space whose bodies follow their scene-graph nodes.
//
// Segments and waiting bullets are kinematic (the game moves their nodes; update() copies node
// position and rotation into the bodies), the central disc is static, a fired bullet is dynamic
// (update() copies its body position back into the node). Every body's user data is its node and
// every such node's user data is its body. Contacts between a bullet in flight and a solid are
// handed to the contact listener from inside the step; bodies removed meanwhile are queued and
// freed at the end of update().
//
// Bullets' bodies and circles are kept: one that leaves the space waits on a free list of the
// world and comes back, reset to the state of a new one, for the next bullet, so a shot takes
// nothing from the heap. The world frees the spares when it goes (at the end of the level).
#include <chipmunk/chipmunk.h>

#include <memory>
#include <vector>

#include "Classes/DynamicValue.h"
#include "Classes/GameContactListener.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {
class Node;
}

class GamePhysicsHelper : public engine::Ref {
public:
    /// Collision types of the shapes.
    enum CollisionType : cpCollisionType {
        COLLISION_NONE = 0,    // waiting bullets
        COLLISION_SOLID = 1,   // the central disc and the segments
        COLLISION_BULLET = 2,  // a bullet in flight
        COLLISION_SPENT = 4,   // a bullet after its contact
    };
    /// Gravity on bullets, points per second squared (downwards).
    static constexpr float GRAVITY = -150.0f;
    /// Launch impulse of a bullet at speed factor 1; with mass 1 that is points per second.
    static constexpr float LAUNCH_IMPULSE = 1100.0f;
    /// Sub-steps per frame while a bullet is in flight, so fast bullets cannot skip thin rings.
    static constexpr int SUB_STEPS = 4;

    /// An autoreleased world sized by the current window (for culling).
    static GamePhysicsHelper* create();
    ~GamePhysicsHelper() override;

    virtual GameContactListener* getContactListener() const { return contactListener_; }
    /// Not owned: the listener must outlive the world or unset itself.
    virtual void setContactListener(GameContactListener* listener) { contactListener_ = listener; }
    virtual std::shared_ptr<DynamicValue> getBulletsSpeed() const { return bulletsSpeed_; }
    virtual void setBulletsSpeed(std::shared_ptr<DynamicValue> speed) { bulletsSpeed_ = std::move(speed); }

    /// A bullet's body and its circle.
    struct BulletBody {
        cpBody* body = nullptr;
        cpShape* circle = nullptr;
    };
    /// A bullet's body of `type` with a circle of `radius` centred on it, both in the space and
    /// as cpBodyNew/cpCircleShapeNew make them (position, speeds and forces zero, no user data;
    /// the circle massless, elasticity and friction 0, no filter, collision type 0), taken from
    /// the spares when there are any.
    BulletBody addBulletBody(cpBodyType type, double radius);
    /// Bullet bodies waiting on the free list.
    size_t getSpareBulletBodyCount() const { return spareBullets_.size(); }
    /// Bullet bodies of every world in this process, in a space or spare (for leak checks).
    static size_t getLiveBulletBodyCount();

    /// Launches a waiting bullet straight up: its kinematic body becomes a dynamic one.
    void sendBullet(engine::Node* node);
    /// Removes the body now, or after the step when the space is locked. A body queued twice
    /// is removed once.
    void markForRemove(cpBody* body);
    /// Removes the body's node from its parent (when linked), then its shapes and the body.
    void removeBody(cpBody* body);
    /// Removes the node's body (its user data); with keepNode the node is unlinked first and
    /// stays on stage.
    void removeNode(engine::Node* node, bool keepNode);
    /// Advances the world by dt seconds; called once per frame.
    void update(float dt);

    /// Set at game over: update() does nothing any more and every body freezes. Setting it from
    /// a contact callback also skips the frame's remaining sub-steps.
    void setStopped(bool stopped) { stopped_ = stopped; }
    bool isStopped() const { return stopped_; }
    int getBulletsInFlight() const { return bulletsInFlight_; }
    cpSpace* getSpace() const { return space_; }
    engine::Size windowSize() const { return windowSize_; }
    /// For tests and tools that run without a window.
    void setDesignSize(engine::Size size) { windowSize_ = size; }

    /// The body linked to a node (its user data), or null.
    static cpBody* bodyOf(const engine::Node* node);
    /// The node linked to a body (its user data), or null.
    static engine::Node* nodeOf(const cpBody* body);
    /// Links body and node through their user data.
    static void link(cpBody* body, engine::Node* node);

protected:
    GamePhysicsHelper();
    bool init() { return space_ != nullptr; }

private:
    static void postSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    void onBulletContact(cpArbiter* arbiter);
    void syncKinematicBodies();
    void syncDynamicBodiesAndCull();
    void drainRemovalQueue();
    void warmUpContacts();
    /// Takes the body and its shapes out of the space; a bullet's waits for reuse, any other is freed.
    void retireBody(cpBody* body);

    GameContactListener* contactListener_ = nullptr;
    std::shared_ptr<DynamicValue> bulletsSpeed_;
    std::vector<cpBody*> removalQueue_;
    cpSpace* space_ = nullptr;
    engine::Size windowSize_;
    bool stopped_ = false;
    int bulletsInFlight_ = 0;
    std::vector<cpBody*> scratchBodies_;    // reused every frame so a steady frame does not allocate
    std::vector<BulletBody> bullets_;       // bullet bodies in the space
    std::vector<BulletBody> spareBullets_;  // out of it, ready for the next bullet
};
