#pragma once
// One orbit of a level: a ring of arcs laid end to end counter-clockwise from `rotation`; what
// the sizes leave uncovered is a gap between the last arc and the first. Copying the record
// shares `speed` (whoever advances it advances every copy).
#include <memory>
#include <vector>

#include "Classes/DynamicValue.h"
#include "Classes/SegmentDefinition.h"

struct OrbitDefinition {
    /// Angular speed, turns per second; positive turns clockwise on screen.
    std::shared_ptr<DynamicValue> speed;
    std::vector<SegmentDefinition> segments;
    /// Start of the first arc, fraction of a turn counter-clockwise from pointing right.
    float rotation = 0;
    /// Thickness of the ring, design points.
    float width = 20;
};
