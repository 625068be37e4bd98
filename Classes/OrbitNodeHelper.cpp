/*
 * Advances the speed before reading it, so a frame's turn uses the value that already includes dt.
 */
#include "Classes/OrbitNodeHelper.h"

#include "engine/base/Log.h"

void OrbitNodeHelper::update(float dt) {
    ENGINE_ASSERT(speed_ != nullptr,
                  "OrbitNodeHelper without a speed: setSpeed with the orbit's speed first");
    if (!speed_) return;
    speed_->update(dt);
    float v = speed_->getFloatValue();
    float delta = v * dt;
    // From turns to degrees: 0.5 turns per second over 0.02 seconds gives 3.6.
    delta *= 360.0f;
    for (const auto& node : nodes_) {
        if (node->getParent()) node->setRotation(node->getRotation() + delta);
    }
}

void OrbitNodeHelper::onTouch() {
    if (speed_) speed_->touch();
}
