#pragma once
// Turns one orbit: every frame the orbit's speed (turns per second, positive clockwise) is
// advanced and every segment node still on stage is rotated by it; every tap is passed on to the
// speed. Copies share the speed object and the nodes. Destroyed segments stay in the list and
// are skipped because they have no parent.
#include <memory>
#include <vector>

#include "Classes/DynamicValue.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"

class OrbitNodeHelper {
public:
    OrbitNodeHelper() = default;
    OrbitNodeHelper(const OrbitNodeHelper&) = default;
    OrbitNodeHelper& operator=(const OrbitNodeHelper&) = default;
    OrbitNodeHelper(OrbitNodeHelper&&) = default;
    OrbitNodeHelper& operator=(OrbitNodeHelper&&) = default;
    virtual ~OrbitNodeHelper() = default;

    virtual std::shared_ptr<DynamicValue> getSpeed() const { return speed_; }
    virtual void setSpeed(std::shared_ptr<DynamicValue> speed) { speed_ = std::move(speed); }

    /// Appends a segment node (the driver keeps a counted reference).
    void addNode(engine::Node* node) { nodes_.emplace_back(node); }
    const std::vector<engine::RefPtr<engine::Node>>& getNodes() const { return nodes_; }

    /// Advances the speed by dt seconds, then turns every node on stage by speed × dt turns.
    void update(float dt);
    /// A tap: the speed moves on (tap-driven speeds change, others ignore it).
    void onTouch();

private:
    std::shared_ptr<DynamicValue> speed_;
    std::vector<engine::RefPtr<engine::Node>> nodes_;
};
