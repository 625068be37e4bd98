// The central disc as drawn against its physics circle, read back from real offscreen GL.
#include <chipmunk/chipmunk.h>

#include <cmath>

#include "Classes/GameObjectCreationHelper.h"
#include "Classes/GamePhysicsHelper.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class DiscGLTest : public render_test::GLTest {};

/// Whether a pixel shows the disc on a transparent target: enough coverage to count as inside.
bool isDisc(const engine::Image& image, int x, int y) {
    return render_test::pixelAt(image, x, y).a >= 128;
}

TEST_F(DiscGLTest, DrawnDiscMatchesItsPhysicsCircle) {
    // Four pixels per point: the disc's art and its body must agree to within a pixel, a
    // quarter of a point, in every direction from the body's centre.
    constexpr float kPixelsPerPoint = 4;
    engine::App::getInstance().setContentScaleFactor(kPixelsPerPoint);
    engine::Files::getInstance()->setResourceFolders({"resources-ipadhd"});  // the art at 4x
    struct Case {
        const char* name;
        float radius;
    };
    const Case cases[] = {{"the default radius", 79}, {"a small disc at 0.96", 57}, {"a large disc", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObjectCreationHelper factory;
        const int side = int(2 * c.radius + 20);
        const engine::Vec2 centre(side / 2.0f, side / 2.0f);
        engine::RefPtr<engine::Node> disc = factory.createCentralNodeWithRadius(c.radius, centre);
        cpBody* body = GamePhysicsHelper::bodyOf(disc.get());
        ASSERT_NE(body, nullptr);
        double physicsRadius = 0;
        cpBodyEachShape(
            body,
            [](cpBody*, cpShape* shape, void* out) {
                *static_cast<double*>(out) = cpCircleShapeGetRadius(shape);
            },
            &physicsRadius);
        ASSERT_EQ(physicsRadius, c.radius);
        const cpVect at = cpBodyGetPosition(body);

        engine::Image image = render_test::renderToImage(disc.get(), side, side);
        render_test::keepForInspection(image, "disc-" + std::to_string(int(c.radius)) + ".png");
        ASSERT_FALSE(image.isEmpty());
        ASSERT_EQ(image.getWidth(), int(side * kPixelsPerPoint));
        const int cx = int(at.x * kPixelsPerPoint), cy = int(at.y * kPixelsPerPoint);
        ASSERT_TRUE(isDisc(image, cx, cy));
        struct Direction {
            const char* name;
            int dx, dy;
        };
        for (const Direction& d : {Direction{"right", 1, 0}, Direction{"up", 0, 1}, Direction{"left", -1, 0},
                                   Direction{"down", 0, -1}}) {
            int steps = 0;
            while (isDisc(image, cx + d.dx * (steps + 1), cy + d.dy * (steps + 1))) ++steps;
            // Pixel centres from the body's centre pixel to the last one inside.
            const double drawn = steps + 0.5;
            EXPECT_NEAR(drawn, physicsRadius * kPixelsPerPoint, 1.0) << d.name;
        }
    }
}

}  // namespace
