#pragma once
// A parsed level (JsonLevelParser): the central disc, the orbits innermost first and the bullet
// queue in firing order. Lengths are design points, angles fractions of a turn, colours indices
// into GameManager's colour scheme.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Bullet.h"
#include "Classes/ConstantValue.h"
#include "Classes/OrbitDefinition.h"

struct LevelDefinition {
    /// Radius of the central disc, design points.
    float radius = 80;
    std::vector<OrbitDefinition> orbits;
    /// The first entry is fired first.
    std::vector<Bullet> bullets;
    /// Factor on every bullet's launch impulse; touched once per fired bullet.
    std::shared_ptr<DynamicValue> bulletsSpeed = std::make_shared<ConstantValue>(1.0f);
    /// Suffix of the "Hints/..." text shown when the level starts; empty means no hint.
    std::string hint;
    /// The level number; set by the loader, not read from the file.
    int32_t number = 0;
};
