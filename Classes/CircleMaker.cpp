/*
 * Builds a ring node, centres its anchor for placement, and passes a failed creation on as null.
 */
#include "Classes/CircleMaker.h"

CircleNode* CircleMaker::makeCircleWithRadius(float inner, float outer) {
    CircleNode* node = CircleNode::createAndInit<CircleNode>(inner, outer);
    if (!node) return nullptr;
    node->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    node->setPositionsCorner(false);
    return node;
}
