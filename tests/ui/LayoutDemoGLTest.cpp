// The kit's layouts drawn on offscreen GL: the demo screen, a pressed and a disabled button, the
// HUD over the screen and the grid clipped to its view. Frames are kept under the build folder
// (ui-test-output/) for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "UI/CollectionView.h"
#include "UI/LayoutButton.h"
#include "UI/ProgressHUD.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Display.h"
#include "engine/platform/Files.h"
#include "engine/render/Image.h"
#include "platform/desktop/LayoutDemoScene.h"
#include "tests/TestSupport.h"

using namespace engine;
using Phase = EventTouch::Phase;

namespace {

class LayoutDemoGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::getInstance().reset();
        App::getInstance().setContentScaleFactor(1);
        Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
        Files::getInstance()->setResourceFolders({"resources-iphone"});
        Display& display = Display::getInstance();
        if (!display.isOpen()) {
            std::string error;
            ASSERT_TRUE(display.open({.mode = DisplayMode::Offscreen, .width = 320, .height = 480}, error))
                << error;
        }
        display.setDesignSize(320, 480, FitPolicy::FixedWidth);
        LayoutButton::setSoundPlayer([](const std::string&) {});
        ProgressHUD::setScreenWidthInDpSource([] { return 320.0f; });
        App::getInstance().start(LayoutDemoScene::createScene());
        frames(40);
    }
    void TearDown() override {
        LayoutButton::setSoundPlayer(nullptr);
        ProgressHUD::setScreenWidthInDpSource(nullptr);
        App::getInstance().reset();
        LoaderRegistry::getShared().purge();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) App::getInstance().stepFrame(1.0f / 60);
    }
    void tap(Vec2 at) {
        App::getInstance().getEventDispatcher().handleTouch(Phase::Began, 1, at);
        App::getInstance().getEventDispatcher().handleTouch(Phase::Ended, 1, at);
    }
    /// The last frame, kept as `name` for a look; pixel (x, y) is the point (x, y), y up.
    Image capture(const std::string& name) {
        Image frame = Display::getInstance().captureFrame();
        const char* build = std::getenv("RINGSHOT_BUILD_DIR");
        std::filesystem::path folder = std::filesystem::path(build ? build : "/tmp") / "ui-test-output";
        std::filesystem::create_directories(folder);
        frame.savePng((folder / name).string());
        return frame;
    }
    static Rgba8 pixel(const Image& image, int x, int y) {
        const uint8_t* p = image.pixelAt(x, image.getHeight() - 1 - y);
        return Rgba8(p[0], p[1], p[2], p[3]);
    }
    LayoutDemoScene* demo() {
        Scene* scene = App::getInstance().getRunningScene();
        return scene && !scene->getChildren().empty()
                   ? dynamic_cast<LayoutDemoScene*>(scene->getChildren()[0])
                   : nullptr;
    }
};

// Button centres (design points, y up): Loading (80, 388), Info (240, 388), Toggle (80, 330),
// Target (240, 330); each 140 × 46.

}  // namespace

TEST_F(LayoutDemoGLTest, DemoScreenShowsButtonsAndGrid) {
    ASSERT_TRUE(demo());
    Image frame = capture("demo.png");
    ASSERT_EQ(frame.getWidth(), 320);
    Rgba8 face = pixel(frame, 300, 330);  // the Target button's face, right of its title
    EXPECT_LT(face.r, 40);
    EXPECT_GT(face.b, 100);
    Rgba8 cell = pixel(frame, 12, 253);  // the first cell, left of its number
    EXPECT_GT(cell.r, 225);
    EXPECT_GT(cell.g, 225);
    Rgba8 background = pixel(frame, 3, 470);
    EXPECT_GT(background.r, 200);
    EXPECT_LT(std::abs(int(background.r) - int(background.b)), 40);
    ASSERT_TRUE(demo()->getGrid());
    EXPECT_EQ(demo()->getGrid()->getItemCount(), 100u);
}

TEST_F(LayoutDemoGLTest, DisabledButtonTurnsGreyAndIgnoresTaps) {
    tap(Vec2(80, 330));  // Toggle: disables Target
    frames(20);
    Image frame = capture("demo-disabled.png");
    Rgba8 face = pixel(frame, 300, 330);
    EXPECT_GT(face.r, 120) << "grey, not blue";
    EXPECT_LT(std::abs(int(face.r) - int(face.b)), 40);
    tap(Vec2(240, 330));
    frames(20);
    EXPECT_EQ(App::getInstance().getRunningScene()->getChildrenCount(), 1u)
        << "no HUD from a disabled button";
}

TEST_F(LayoutDemoGLTest, ButtonPressShowsPressedLook) {
    Image before = capture("demo-before-press.png");
    App::getInstance().getEventDispatcher().handleTouch(Phase::Began, 1, Vec2(240, 330));
    frames(20);
    Image pressed = capture("demo-pressed.png");
    // The face moves 2 points down onto its shadow: the row just above the face's top edge shows
    // the background now.
    Rgba8 topBefore = pixel(before, 240, 351);
    Rgba8 topPressed = pixel(pressed, 240, 351);
    EXPECT_LT(topBefore.r, 80);
    EXPECT_GT(topPressed.r, 150);
    App::getInstance().getEventDispatcher().handleTouch(Phase::Ended, 1, Vec2(240, 330));
}

TEST_F(LayoutDemoGLTest, HudAppearsOverTheScreenAndGoesAway) {
    tap(Vec2(240, 388));  // Info
    frames(30);
    Image frame = capture("demo-hud.png");
    Rgba8 centre = pixel(frame, 160, 250);
    EXPECT_LT(centre.r, 70) << "the dark box is in the middle of the screen";
    EXPECT_EQ(App::getInstance().getRunningScene()->getChildrenCount(), 2u);
    frames(60 * 5);
    EXPECT_EQ(App::getInstance().getRunningScene()->getChildrenCount(), 1u);
}

TEST_F(LayoutDemoGLTest, GridClipsCellsScrolledPastItsTop) {
    CollectionView* grid = demo()->getGrid();
    ASSERT_TRUE(grid);
    grid->setContentOffset(grid->getContentOffset() + Vec2(0, 35));
    frames(5);
    Image frame = capture("demo-scrolled.png");
    const int viewTop = int(grid->getViewSize().height);
    Rgba8 above = pixel(frame, 12, viewTop + 3);
    Rgba8 inside = pixel(frame, 12, viewTop - 4);
    EXPECT_LT(above.r, 250);
    EXPECT_GT(inside.r, 225) << "the first row, pushed up into the view's top edge";
    EXPECT_LT(std::abs(int(above.r) - int(pixel(frame, 3, 470).r)), 30) << "background above the grid";
}

TEST_F(LayoutDemoGLTest, ThePromotedBannerLeavesTheGridUncovered) {
    // The banner stands 6 points up from the bottom, 94 high: the grid ends 6 points above it.
    ASSERT_TRUE(demo());
    CollectionView* grid = demo()->getGrid();
    ASSERT_TRUE(grid);
    const float top = grid->getPositionY() + grid->getContentSize().height;
    demo()->makeRoomAtTheBottom(106);
    EXPECT_FLOAT_EQ(grid->getPositionY(), 106);
    EXPECT_FLOAT_EQ(grid->getPositionY() + grid->getContentSize().height, top) << "the top stays";
    frames(2);
    Image frame = capture("demo-banner-room.png");
    Rgba8 below = pixel(frame, 12, 60);  // where the first column's cells reached before
    EXPECT_LT(below.r, 250);
    EXPECT_GT(below.r, 150) << "background, no cell";
    Rgba8 first = pixel(frame, 12, 253);  // the first cell, still at the top, left of its number
    EXPECT_GT(first.r, 225);
    EXPECT_EQ(grid->getItemCount(), 100u);
}
