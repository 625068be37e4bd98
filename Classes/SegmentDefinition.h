#pragma once
#include <cstdint>

/// One arc of an orbit's ring.
struct SegmentDefinition {
    /// Angular size, fraction of a turn (1 = 360 degrees).
    float size = 0;
    /// Index into GameManager's colour scheme.
    int32_t color = 0;
};
