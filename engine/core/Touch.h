#pragma once
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

/// One finger (or the mouse) in design points, world space.
class Touch : public Ref {
public:
    Touch(int id, Vec2 location) : id_(id), start_(location), previous_(location), location_(location) {}

    /// A new finger in this object, as if constructed (the dispatcher reuses ended touches).
    void restart(int id, Vec2 location) {
        id_ = id;
        start_ = previous_ = location_ = location;
    }

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }
    void moveTo(Vec2 location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_;
    Vec2 start_, previous_, location_;
};

}  // namespace engine
