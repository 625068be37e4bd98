#pragma once
// The largest level the game agrees to build. Levels ship with the game and the biggest of them
// has 4 orbits of at most 7 segments and 15 bullets; these bounds leave room for far larger
// designs while keeping a broken or hostile file from costing gigabytes of ring textures and
// physics shapes (the reader refuses a level beyond them, as it refuses text that is not JSON).
//
//     std::string problem = JsonLevelParser::describeLimitProblem(document);  // "" when within
#include <cstddef>

struct LevelLimits {
    static constexpr size_t MAX_ORBITS = 8;
    static constexpr size_t MAX_SEGMENTS_PER_ORBIT = 64;
    /// Every bullet needs a segment of its colour, so no level needs more than its segments.
    static constexpr size_t MAX_BULLETS = MAX_ORBITS * MAX_SEGMENTS_PER_ORBIT;
    /// A segment's size (fraction of a turn, the remainder included for a segment without one)
    /// lies in (0, MAX_SEGMENT_SIZE].
    static constexpr float MAX_SEGMENT_SIZE = 1.0f;
    /// Design points: the centre's radius and a ring's width (the shipped levels reach 112 and 24;
    /// a centre wider than 152 points is off a 320-point screen). A level at every limit costs
    /// about 330 MB, mostly ring textures.
    static constexpr float MAX_RADIUS = 160.0f;
    static constexpr float MAX_WIDTH = 40.0f;
};
