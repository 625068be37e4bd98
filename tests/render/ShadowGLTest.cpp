// A segment's drop shadow: drawn in part while its arc hides the rest, the same picture as the
// whole shadow; read back from real offscreen GL.
#include <algorithm>
#include <cstdlib>

#include "Classes/GameManager.h"
#include "Classes/GameObjectCreationHelper.h"
#include "Classes/Pseudo3DNode.h"
#include "Classes/SegmentMaker.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class ShadowGLTest : public render_test::GLTest {};

struct Drawn {
    engine::Image image;
    bool peeking = false;
};

/// One segment of `size` turns with its shadow extracted beside it, as a level lays them out,
/// turned `rotation` degrees clockwise, on stage; drawn with only the peeking parts of the
/// shadow, or (`whole`) with all of it.
Drawn drawSegment(float size, float rotation, float opacity, bool whole) {
    GameObjectCreationHelper factory;
    OrbitDefinition orbit;
    orbit.width = 24;
    orbit.segments = {{size, 0}};
    std::vector<engine::RefPtr<engine::Node>> nodes = factory.createSegments(orbit, 90);
    engine::Scene* scene = engine::Scene::create();
    engine::Node* layer = engine::Node::create();
    scene->addChild(layer);
    auto* segment = dynamic_cast<Pseudo3DNode*>(nodes.front().get());
    if (!segment) return {};
    segment->setPosition(engine::Vec2(160, 160));
    layer->addChild(segment);
    segment->extractShadow();
    segment->setRotation(rotation);
    segment->setOpacity(uint8_t(opacity));
    auto* shadow = dynamic_cast<ArcShadowSprite*>(segment->getShadow());
    if (!shadow) return {};
    if (whole) shadow->setArc(nullptr);
    engine::App::getInstance().start(scene);
    Drawn drawn;
    drawn.peeking = shadow->isPeeking();
    drawn.image = render_test::renderToImage(scene, 320, 320);
    engine::App::getInstance().reset();
    return drawn;
}

int largestDifference(const engine::Image& a, const engine::Image& b) {
    int largest = 0;
    for (size_t i = 0; i < a.getPixels().size() && i < b.getPixels().size(); ++i)
        largest = std::max(largest, std::abs(int(a.getPixels()[i]) - int(b.getPixels()[i])));
    return largest;
}

TEST_F(ShadowGLTest, PeekingShadowUnderItsArcLooksLikeTheWholeShadow) {
    struct Case {
        const char* name;
        float size, rotation;
    };
    const Case cases[] = {
        {"a quarter at the top", 0.25f, -45}, {"a quarter on the right", 0.25f, 45},
        {"a tenth at the bottom", 0.1f, 162}, {"a sliver turned a little", 0.02f, 33},
        {"most of the ring", 0.8f, 10},       {"half the ring on the left", 0.5f, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn peeking = drawSegment(c.size, c.rotation, 255, false);
        const Drawn whole = drawSegment(c.size, c.rotation, 255, true);
        ASSERT_FALSE(peeking.image.isEmpty());
        ASSERT_FALSE(whole.image.isEmpty());
        EXPECT_TRUE(peeking.peeking);
        EXPECT_FALSE(whole.peeking);
        EXPECT_LE(largestDifference(peeking.image, whole.image), 2);
    }
}

TEST_F(ShadowGLTest, ShadowUnderAFadingArcIsDrawnWhole) {
    const Drawn fading = drawSegment(0.25f, 0, 128, false);
    EXPECT_FALSE(fading.peeking) << "the arc lets the shadow's middle through";
}

}  // namespace
