#pragma once
// The still picture of a level: the central disc and every orbit's arcs in the palette colours
// over their grey shadows, built with SegmentMaker as the game's object factory builds them,
// nothing moving. `ringshot --preview-level N --screenshot FILE` saves it.
#include "engine/base/Geometry.h"

namespace engine {
class Scene;
}

namespace ringshot {

struct LevelPreviewLayout {
    /// Centre of the playfield in design points; negative: the default (middle, a little high).
    engine::Vec2 centre{-1, -1};
};

/// A new scene (autoreleased) showing level `number` from "Levels/<number>.json".
engine::Scene* createLevelPreviewScene(int number, const LevelPreviewLayout& layout = {});

}  // namespace ringshot
