#pragma once
// Builds the game objects of one level in one physics world: waiting bullets, the central disc
// and the segments of each orbit, each a node linked to its body (see GamePhysicsHelper).
//
//     GameObjectCreationHelper factory;                   // copies the palette, makes a world
//     engine::RefPtr<GamePhysicsHelper> world = factory.getPhysics();  // keep it past the factory
//     for (engine::Node* segment : factory.createSegments(orbit, 82)) gameplay->addChild(segment);
// Nodes come back unparented; the caller puts them on stage and places them. Colours are
// indices into GameManager's colour scheme.
#include <vector>

#include "Classes/Bullet.h"
#include "Classes/GamePhysicsHelper.h"
#include "Classes/OrbitDefinition.h"
#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"

class GameObjectCreationHelper {
public:
    /// Grey that tints a segment's shadow (times the segment colour once cascaded).
    static constexpr engine::Rgb8 SHADOW_GREY{166, 166, 166};
    /// How far below its segment a shadow lies, points.
    static constexpr float SHADOW_OFFSET = 2.0f;

    GameObjectCreationHelper();
    GameObjectCreationHelper(const GameObjectCreationHelper&) = delete;
    GameObjectCreationHelper& operator=(const GameObjectCreationHelper&) = delete;

    /// A waiting bullet of the bullet's colour (kinematic, touching only spent bullets); its
    /// circle is scaled by `scale`.
    engine::Node* createBullet(const Bullet& bullet, float scale);
    /// The central disc (static, solid) of `radius` points at `position`.
    engine::Node* createCentralNodeWithRadius(float radius, engine::Vec2 position);
    /// One node per segment of the orbit, in order, for a ring starting at `innerRadius`; each
    /// is turned so its arc covers its span of the orbit.
    std::vector<engine::RefPtr<engine::Node>> createSegments(const OrbitDefinition& orbit, float innerRadius);

    GamePhysicsHelper* getPhysics() const { return physics_.get(); }
    const std::vector<engine::Rgba8>& getColors() const { return colors_; }

    /// The palette colour of an index; white (with an assertion) outside the palette.
    engine::Rgb8 colorAt(int index) const;

private:
    std::vector<engine::Rgba8> colors_;
    engine::RefPtr<GamePhysicsHelper> physics_;
};
