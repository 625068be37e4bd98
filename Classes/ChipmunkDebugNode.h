#pragma once
// Draws the circles and line segments of a Chipmunk space every frame, to compare the physics
// world with the sprites (`ringshot --physics-debug` puts one over the playfield). Polygons are
// not drawn. Red: a moving body; grey: kinematic or asleep; dark grey: idle past the space's sleep
// threshold. Place it in the node whose space the bodies live in (the game's GameplayNode).
#include <chipmunk/chipmunk.h>

#include "engine/render/ShapeNode.h"

class ChipmunkDebugNode : public engine::ShapeNode {
public:
    /// Not owned: the space must outlive the node, or be unset first.
    static ChipmunkDebugNode* create(cpSpace* space);
    ~ChipmunkDebugNode() override;

    cpSpace* getSpace() const { return space_; }
    void setSpace(cpSpace* space) { space_ = space; }

    /// Rebuilds the primitive list from the space, then draws it.
    void draw(engine::Renderer& renderer, const engine::AffineTransform& transform) override;
    /// The primitive list from the space now (what draw() shows); usable without GL.
    void rebuild();
    /// The colour a body's shapes are drawn in (alpha 0.5).
    static engine::RgbaF colorForBody(const cpBody* body, const cpSpace* space);

protected:
    ChipmunkDebugNode() = default;
    bool init(cpSpace* space);

private:
    cpSpace* space_ = nullptr;
};
