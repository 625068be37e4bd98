#pragma once
#include "Classes/CircleNode.h"

class CircleMaker {
public:
    /// A ring node (autoreleased) anchored at its centre, the anchor counting for its position.
    static CircleNode* makeCircleWithRadius(float inner, float outer);
};
