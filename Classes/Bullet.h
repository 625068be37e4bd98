#pragma once
#include <cstdint>

/// One bullet of a level's queue.
struct Bullet {
    /// Index into GameManager's colour scheme.
    int32_t color = 0;
};
