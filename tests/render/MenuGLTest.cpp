// The main menu drawn on offscreen GL: its rows fill 480- and 800-point windows, and the share
// button saves a picture of the current level before the share goes out.
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/MainMenuScene.h"
#include "Support/data/Localization.h"
#include "UI/LayoutButton.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class MenuGLTest : public render_test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        engine::Files::getInstance()->setWritableFolder(data.path());
        engine::UserDefaults::getInstance()->reload();
        Localization::sAvailableLanguages = {"en", "ru"};
        Localization::getInstance()->setLanguage("en");
        LayoutButton::setSoundPlayer([](const std::string&) {});
        GameApplication::registerCustomNodeLoaders();
    }
    void TearDown() override {
        engine::App::getInstance().setDesignSize(engine::Size(320, 480));
        GLTest::TearDown();
    }
    static void frames(int count) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(1.0f / 60);
    }
    static bool isBlue(engine::Rgba8 p) { return p.b - p.r > 60; }
    static bool isWhite(engine::Rgba8 p) { return p.r > 235 && p.g > 235 && p.b > 235; }

    testing_support::ScratchDir data{"menu-gl"};
};

TEST_F(MenuGLTest, TheRowsFillShortAndTallWindows) {
    struct Case {
        const char* name;
        int height;
        int playCentre;      // points above the window's bottom
        int gapBelowFrames;  // a point between the skip and levels row and the round buttons
    };
    // On the taller window the play button comes down from the top box's 559 to the middle.
    const Case cases[] = {{"480 points", 480, 264, 88}, {"800 points", 800, 397, 115}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::App::getInstance().setDesignSize(engine::Size(320, float(c.height)));
        engine::Scene* scene = MainMenuScene::createScene();
        engine::App::getInstance().start(scene);
        frames(40);  // past the intro
        engine::Image image = render_test::renderToImage(scene, 320, c.height);
        render_test::keepForInspection(image, std::string("menu-") + std::to_string(c.height) + ".png");
        // The play disc (left of its play sign), and the face of the share button (in the middle,
        // left of its icon) 50 points above the window's bottom on every window.
        EXPECT_TRUE(isBlue(render_test::pixelAt(image, 115, c.playCentre)));
        EXPECT_TRUE(isWhite(render_test::pixelAt(image, 140, 42)));
        // Between the rows: the background only.
        const engine::Rgba8 between = render_test::pixelAt(image, 123, c.gapBelowFrames);
        EXPECT_FALSE(isBlue(between));
        EXPECT_FALSE(isWhite(between));
        engine::App::getInstance().reset();
    }
}

TEST_F(MenuGLTest, TheSharePictureIsSavedAfterTheFrame) {
    GameManager::getInstance()->setCurrentLevel(3);
    engine::App::getInstance().start(MainMenuScene::createScene());
    frames(2);
    MainMenuScene* menu = MainMenuScene::getRunning();
    ASSERT_NE(menu, nullptr);
    testing_support::LogCapture log;
    menu->share(dynamic_cast<LayoutButton*>(menu->getChildByName("ShareButton")));
    // The menu goes before the save completes; the completion uses nothing of it.
    engine::App::getInstance().show(engine::Scene::create());
    frames(3);
    ASSERT_TRUE(std::filesystem::is_regular_file(data.file("screenshot.png")));
    // A picture that leaves the game carries no alpha channel: colour type 2 (RGB) in its header.
    std::ifstream png(data.file("screenshot.png"), std::ios::binary);
    char header[26] = {};
    png.read(header, sizeof header);
    EXPECT_EQ(header[25], 2);
    EXPECT_FALSE(log.contains("WARNING")) << (log.lines.empty() ? "" : log.lines.front());
}

}  // namespace
