// Images on the shared atlas page: their pixels as the file's, one draw call with what else the
// page holds, a copy of their own where the page cannot serve; and the game's hint and end
// moments within their draw-call budget.
#include <cstring>

#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/R.h"
#include "UI/ProgressHUD.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureStore.h"
#include "tests/TestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class AtlasImageGLTest : public render_test::GLTest {};

/// The file's pixels as a texture holds them (premultiplied, top row first).
engine::Image filePixels(const std::string& name) {
    engine::Image image;
    std::string error;
    EXPECT_TRUE(image.initWithPngFile(engine::Files::getInstance()->resolve(name), error)) << error;
    image.premultiplyAlpha();
    return image;
}

/// Draws a sprite of the texture at its size, pixel for texel, and reads it back.
engine::Image drawnAtItsSize(engine::Texture* texture, float scale = 1) {
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(engine::Vec2::ZERO);
    sprite->setScale(scale);
    const engine::Size size = sprite->getContentSize();
    return render_test::renderToImage(sprite, int(std::ceil(size.width * scale)),
                                      int(std::ceil(size.height * scale)));
}

size_t differingPixels(const engine::Image& a, const engine::Image& b, int& most) {
    size_t count = 0;
    most = 0;
    for (size_t i = 0; i < a.getPixels().size(); i += 4) {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a.getPixels()[i + c]) - int(b.getPixels()[i + c])));
        count += worst > 0;
        most = std::max(most, worst);
    }
    return count;
}

TEST_F(AtlasImageGLTest, AnImageDrawnFromTheAtlasShowsTheFilesPixels) {
    // The game's small pictures: a badge, the hint's box and icon, a bullet, the disc.
    const char* names[] = {"Images/Game/cleared.png", "ui/icon_info.png",
                           "Images/Support/rounded_rectangle.png", "Images/Game/bullet.png",
                           "Images/Game/central_node.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        engine::Texture* texture = engine::TextureStore::getInstance().addImage(name);
        ASSERT_NE(texture, nullptr);
        const engine::Image drawn = drawnAtItsSize(texture);
        ASSERT_NE(texture->atlasPlace(), nullptr) << "kept on the atlas page";
        const engine::Image file = filePixels(name);
        ASSERT_EQ(drawn.getWidth(), file.getWidth());
        ASSERT_EQ(drawn.getHeight(), file.getHeight());
        int most = 0;
        EXPECT_EQ(differingPixels(drawn, file, most), 0u) << "off by up to " << most;
        // Scaled, filtering reads the repeated edge as clamp-to-edge reads past it: no seam. The
        // page's coordinates carry a little less precision than the image's own, which may move
        // a filter weight by one step.
        engine::RefPtr<engine::Texture> own = engine::Texture::createWithImage(file, 1, true);
        const engine::Image scaledAtlas = drawnAtItsSize(texture, 1.7f),
                            scaledOwn = drawnAtItsSize(own.get(), 1.7f);
        differingPixels(scaledAtlas, scaledOwn, most);
        EXPECT_LE(most, 1);
    }
}

TEST_F(AtlasImageGLTest, ImagesRingsAndPlainFillsOnThePageGoOutInOneDrawCall) {
    engine::Scene* scene = engine::Scene::create();
    engine::RenderTarget* ring = engine::RenderTarget::create(
        40, 40, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    ASSERT_NE(ring, nullptr);
    ring->clear(0, 0.5f, 0, 0.5f);
    scene->addChild(ring);
    for (const char* name : {"Images/Game/bullet.png", "Images/Game/central_node.png"})
        scene->addChild(engine::Sprite::create(name));
    // A black veil with straight alpha premultiplies exactly: it joins the batch.
    engine::ColorLayer* veil = engine::ColorLayer::create(engine::Rgba8(0, 0, 0, 1), 320, 480);
    veil->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    scene->addChild(veil);
    engine::App::getInstance().start(scene);
    std::vector<engine::BatchRecord> batches;
    engine::Renderer::getInstance().setBatchLog(&batches);
    engine::App::getInstance().stepFrame(1.0f / 60);
    const unsigned together = engine::Renderer::getInstance().getLastFrameStats().drawCalls;
    EXPECT_EQ(together, 1u);
    if (together != 1)
        for (const engine::BatchRecord& batch : batches) ADD_FAILURE() << engine::Renderer::describe(batch);
    batches.clear();
    // A tinted veil does not (its colour times its alpha would round): a batch of its own.
    veil->setColor(engine::Rgb8(205, 239, 211));
    engine::App::getInstance().stepFrame(1.0f / 60);
    EXPECT_EQ(engine::Renderer::getInstance().getLastFrameStats().drawCalls, 2u);
    engine::Renderer::getInstance().setBatchLog(nullptr);
}

TEST_F(AtlasImageGLTest, AnImageDrawnIntoItsOwnPageUsesACopyOfItsOwn) {
    // Sampling the page while drawing into it is not allowed: the image is read back once.
    engine::Texture* texture = engine::TextureStore::getInstance().addImage("Images/Game/bullet.png");
    ASSERT_NE(texture, nullptr);
    drawnAtItsSize(texture);
    ASSERT_NE(texture->atlasPlace(), nullptr);
    const engine::Size size = texture->getContentSize();
    engine::RenderTarget* target = engine::RenderTarget::create(int(size.width), int(size.height),
                                                                engine::RenderTarget::PixelFormat::RGBA8888,
                                                                engine::RenderTarget::Storage::SharedAtlas);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->getTexture(), texture->atlasPlace()->page) << "the same page";
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(engine::Vec2::ZERO);
    std::vector<engine::BatchRecord> batches;
    engine::Renderer::getInstance().setBatchLog(&batches);
    target->begin(engine::RgbaF(0, 0, 0, 0));
    engine::Renderer::getInstance().visitTree(sprite);
    target->end();
    engine::Renderer::getInstance().setBatchLog(nullptr);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].texture, texture) << engine::Renderer::describe(batches[0]);
    EXPECT_EQ(batches[0].framebuffer, target->getFramebuffer());
    int most = 0;
    EXPECT_EQ(differingPixels(target->readPixels(false), filePixels("Images/Game/bullet.png"), most), 0u)
        << "off by up to " << most;
}

TEST_F(AtlasImageGLTest, AnImageMovesToAPageOfTheNewContentScale) {
    // The start-up warm-up draws before the window's scale is set; a page measures its targets in
    // points of its own scale, so the image follows to a page of the scale drawn at.
    engine::Texture* texture = engine::TextureStore::getInstance().addImage("Images/Game/cleared.png");
    ASSERT_NE(texture, nullptr);
    drawnAtItsSize(texture);
    ASSERT_NE(texture->atlasPlace(), nullptr);
    EXPECT_EQ(texture->atlasPlace()->page->getContentScale(), 1.0f);
    engine::App::getInstance().setContentScaleFactor(2);
    const engine::Texture::AtlasPlace* place = texture->atlasPlace();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->page->getContentScale(), 2.0f);
    engine::RenderTarget* ring = engine::RenderTarget::create(
        20, 20, engine::RenderTarget::PixelFormat::RGBA8888, engine::RenderTarget::Storage::SharedAtlas);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getTexture(), place->page) << "with the targets of that scale";
    engine::App::getInstance().setContentScaleFactor(1);
    // Back at one pixel per point it shows the file's pixels again, from a page of that scale.
    int most = 0;
    EXPECT_EQ(differingPixels(drawnAtItsSize(texture), filePixels("Images/Game/cleared.png"), most), 0u)
        << "off by up to " << most;
}

TEST_F(AtlasImageGLTest, TheHintAndTheEndMomentsTakeAtMostFiveDrawCalls) {
    testing_support::ScratchDir data;
    engine::Files::getInstance()->setWritableFolder(data.path());
    ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    struct Case {
        const char* name;
        void (*end)(GameScene*);
    };
    const Case cases[] = {
        {"a win: burst, badge, the cleared line and the flash", [](GameScene* game) { game->victory(); }},
        {"a loss: the crack and the flash", [](GameScene* game) { game->gameOver(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::App& app = engine::App::getInstance();
        app.reset();
        engine::RefPtr<GameScene> game = GameScene::loadFromLayout();
        ASSERT_NE(game, nullptr);
        engine::Scene* stage = engine::Scene::create();
        stage->addChild(game.get());
        app.start(stage);
        game->prepareLevel(GameManager::getInstance()->getLevel(1));  // level 1 shows a hint
        bool hintShown = false;
        unsigned most = 0;
        for (int frame = 0; frame < 40; ++frame) {
            app.stepFrame(1.0f / 60);
            for (engine::Node* child : game->getChildren())
                hintShown |= dynamic_cast<ProgressHUD*>(child) != nullptr;
            most = std::max(most, engine::Renderer::getInstance().getLastFrameStats().drawCalls);
        }
        EXPECT_TRUE(hintShown);
        EXPECT_LE(most, 5u) << "with the hint shown";
        c.end(game.get());
        most = 0;
        for (int frame = 0; frame < 120; ++frame) {
            app.stepFrame(1.0f / 60);
            most = std::max(most, engine::Renderer::getInstance().getLastFrameStats().drawCalls);
        }
        EXPECT_LE(most, 5u) << "at the end";
    }
}

}  // namespace
