#pragma once
// Receives the bullet contacts of the physics world (GamePhysicsHelper). Both calls come from
// inside the physics step with the space locked: remove bodies only through
// GamePhysicsHelper::removeNode / markForRemove, never directly.
namespace engine {
class Node;
}

class GameContactListener {
public:
    virtual ~GameContactListener() = default;
    /// A bullet in flight struck an orbit segment; it has already been spent.
    virtual void onBulletCollideWithSegment(engine::Node* bulletNode, engine::Node* segmentNode) = 0;
    /// A bullet in flight reached the central disc; it has already been spent.
    virtual void onBulletCollideWithCentre(engine::Node* bulletNode, engine::Node* centreNode) = 0;
};
