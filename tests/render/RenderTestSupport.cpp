/*
 * Sets up the offscreen display and the App for the pixel tests, then draws node trees into
 * targets of their own and reads them back. SetUp must run before anything is drawn, since it
 * opens the display and fixes the scale; pixels are then looked up with y counted upward.
 */
#include "tests/render/RenderTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/App.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "tests/TestSupport.h"

namespace render_test {

void GLTest::SetUp() {
    engine::App::getInstance().reset();
    engine::App::getInstance().setContentScaleFactor(1);
    engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
    engine::Files::getInstance()->setResourceFolders({"resources-iphone"});  // one pixel per point
    engine::Display& display = engine::Display::getInstance();
    // An open display carries over from an earlier test; later runs just set the design size
    // again.
    if (!display.isOpen()) {
        std::string error;
        ASSERT_TRUE(
            display.open({.mode = engine::DisplayMode::Offscreen, .width = 320, .height = 480}, error))
            << error;
    }
    display.setDesignSize(320, 480, engine::FitPolicy::FixedWidth);
}

void GLTest::TearDown() {
    engine::App::getInstance().reset();
}

engine::Image renderToImage(engine::Node* root, int width, int height) {
    engine::RenderTarget* target = engine::RenderTarget::create(width, height);
    // An empty image reports the missing target, so a test can catch it with isEmpty() before
    // reading pixels.
    if (!target) return engine::Image();
    target->begin(engine::RgbaF(0, 0, 0, 0));
    engine::Renderer::getInstance().visitTree(root);
    target->end();
    return target->readPixels(false);
}

engine::Rgba8 pixelAt(const engine::Image& image, int x, int y) {
    // Row 0 is the top one, so y is flipped: in an image 254 rows high, y = 0 reads row 253.
    const uint8_t* p = image.pixelAt(x, image.getHeight() - 1 - y);
    return engine::Rgba8(p[0], p[1], p[2], p[3]);
}

void keepForInspection(const engine::Image& image, const std::string& name) {
    const char* build = std::getenv("RINGSHOT_BUILD_DIR");
    // Falls back to /tmp when the variable is unset.
    std::filesystem::path folder = std::filesystem::path(build ? build : "/tmp") / "render-test-output";
    std::filesystem::create_directories(folder);
    image.savePng((folder / name).string());
}

}  // namespace render_test
