// The web sprite against the API server: fitting into the box, stale URLs, failed downloads and
// a sprite destroyed before its download completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UI/WebSprite.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/Image.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "server/ApiServer.h"
#include "tests/net/NetTestSupport.h"

using testing_support::LogCapture;
using testing_support::NetworkScratch;
using testing_support::pumpFrames;
using testing_support::ScratchDir;

namespace {

// Each test gets its own server over an empty scratch folder, and files put there after the start
// are served too, which is why the tests can write their pictures after SetUp. The network scratch
// is built from the server's base URL, so it is created after the server has started and released
// before it.
class WebSpriteAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing_support::makeApiServer(data_.path());
        ASSERT_TRUE(server_->start()) << server_->getError();
        network_ = std::make_unique<NetworkScratch>(server_->getBaseUrl());
        // With a factor of 1, one pixel of the picture is one unit of content size, so the tests
        // can compare getContentSize() directly with the width and height of the PNG.
        engine::App::getInstance().setContentScaleFactor(1);
    }
    void TearDown() override {
        network_.reset();
        server_.reset();
    }
    /// A PNG of the given size on the server; answers its URL.
    std::string servePng(const std::string& name, int width, int height) {
        // No pixels are drawn, since the tests look only at the picture's dimensions.
        const std::vector<uint8_t> png = engine::Image(width, height).encodePng();
        // The stream is a temporary: it flushes and closes at the end of this statement, so the
        // file is whole before its URL is handed out.
        std::ofstream(data_.path() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return server_->getBaseUrl() + "/" + name;
    }
    /// Runs frames until no download is in flight.
    void settle() { testing_support::drainNetwork(); }

    ScratchDir data_{"ringshot-websprite-data"};
    std::unique_ptr<ringshot_server::ApiServer> server_;
    std::unique_ptr<NetworkScratch> network_;
};

// One picture and the box it must fit. A zero side of `target` sets no limit, and `scale` is the
// factor expected on both axes.
struct FitCase {
    const char* name;
    int width, height;
    engine::Size target;
    float scale;
};

class WebSpriteFitting : public WebSpriteAgainstServer, public ::testing::WithParamInterface<FitCase> {};

TEST_P(WebSpriteFitting, ScalesThePictureIntoTheBox) {
    const FitCase& c = GetParam();
    engine::RefPtr<WebSprite> sprite = WebSprite::create(servePng("banner.png", c.width, c.height), c.target);
    ASSERT_TRUE(sprite);
    // create() returns before the picture has arrived. The texture, size and scale below hold only
    // once the download has been delivered in a frame.
    settle();
    ASSERT_TRUE(sprite->getTexture());
    // The content size stays that of the picture; the box is met through the scale alone.
    EXPECT_EQ(sprite->getContentSize(), engine::Size(c.width, c.height));
    EXPECT_FLOAT_EQ(sprite->getScaleX(), c.scale);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), c.scale);
}

// The smaller of the two side ratios wins: 520x136 in 260x136 gives 0.5 for the width and 1 for
// the height, so 0.5. With only a height of 68 for 272 the result is 0.25, and 130x68 shows that
// the scale may also exceed 1.
INSTANTIATE_TEST_SUITE_P(Table, WebSpriteFitting,
                         ::testing::Values(FitCase{"same_aspect", 520, 272, {260, 136}, 0.5f},
                                           FitCase{"width_bound", 520, 136, {260, 136}, 0.5f},
                                           FitCase{"height_bound", 260, 272, {260, 136}, 0.5f},
                                           FitCase{"width_only", 520, 272, {260, 0}, 0.5f},
                                           FitCase{"height_only", 520, 272, {0, 68}, 0.25f},
                                           FitCase{"no_box_keeps_scale_one", 520, 272, {0, 0}, 1.0f},
                                           FitCase{"small_picture_grows", 130, 68, {260, 136}, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebSpriteAgainstServer, OnlyTheLatestUrlIsShownWhicheverFinishesFirst) {
    for (const bool firstIsSlow : {true, false}) {
        SCOPED_TRACE(firstIsSlow ? "first finishes last" : "second finishes last");
        // Fresh names each round, so both pictures really download.
        const std::string round = firstIsSlow ? "a" : "b";
        const std::string first = servePng("first-" + round + ".png", 100, 50);
        const std::string second = servePng("second-" + round + ".png", 40, 80);
        const std::string slow = "/" + std::string(firstIsSlow ? "first-" : "second-") + round + ".png";
        // The 300 ms delay decides which answer comes last. In round "a" the outdated picture
        // arrives after the wanted one, in round "b" before it.
        server_->injectDelay(slow, 300);
        engine::RefPtr<WebSprite> sprite = WebSprite::create(first, {80, 80});
        sprite->setImageUrl(second, {80, 80});
        settle();
        EXPECT_EQ(sprite->getImageUrl(), second);
        EXPECT_EQ(sprite->getContentSize(), engine::Size(40, 80));
        // The second picture, 40x80 in an 80x80 box, is bound by its height: min(2, 1) = 1. The
        // outdated 100x50 picture would have given 0.8, so a mix-up shows here as well as in the
        // size.
        EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
        // Both files were really asked for, so the outdated answer had to be ignored by the sprite
        // rather than never requested.
        EXPECT_EQ(server_->countRequests("GET", "/first-" + round + ".png"), 1u);
        EXPECT_EQ(server_->countRequests("GET", "/second-" + round + ".png"), 1u);
    }
}

struct KeptCase {
    const char* name;
    int status;          // injected answer for the picture, 0 = serve it
    const char* body;    // file content when served
    const char* logged;  // "" = nothing logged by the sprite
};

class WebSpriteKeepsItsPicture : public WebSpriteAgainstServer,
                                 public ::testing::WithParamInterface<KeptCase> {};

TEST_P(WebSpriteKeepsItsPicture, WhenTheDownloadGivesNothingToShow) {
    const KeptCase& c = GetParam();
    std::ofstream(data_.path() + "/picture.png") << c.body;
    if (c.status) server_->injectStatus("/picture.png", c.status);
    engine::RefPtr<WebSprite> sprite = WebSprite::create();
    // A 30x20 placeholder would be scaled by 2 in the 60x60 box, so a scale still at 1 below
    // proves that the box is not applied until there is a picture to show.
    engine::RefPtr<engine::Texture> placeholder =
        engine::Texture::createWithImage(engine::Image(30, 20), 1);
    sprite->setTexture(placeholder.get());
    LogCapture log;
    sprite->setImageUrl(server_->getBaseUrl() + "/picture.png", {60, 60});
    settle();
    EXPECT_EQ(sprite->getTexture(), placeholder.get());
    EXPECT_EQ(sprite->getContentSize(), engine::Size(30, 20));
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    // Exactly one request: a failed or unreadable download is not tried again by itself.
    EXPECT_EQ(server_->countRequests("GET", "/picture.png"), 1u);
    if (*c.logged) {
        EXPECT_TRUE(log.contains(c.logged));
    } else {
        EXPECT_FALSE(log.contains("WebSprite"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebSpriteKeepsItsPicture,
    ::testing::Values(KeptCase{"server_error", 500, "", ""}, KeptCase{"not_found", 404, "", ""},
                      KeptCase{"not_a_png", 0, "<html>oops</html>", "Warning: WebSprite cannot show "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebSpriteAgainstServer, DestroyedBeforeTheDownloadCompletes) {
    const std::string url = servePng("slow.png", 64, 64);
    server_->injectDelay("/slow.png", 300);
    {
        engine::RefPtr<WebSprite> sprite = WebSprite::create(url, {32, 32});
        // The pool may still hold a reference from create(). Clearing it leaves the local pointer
        // as the sole owner, which the count of 1 confirms; otherwise the sprite would outlive the
        // block.
        engine::AutoreleasePool::getInstance().clear();
        ASSERT_EQ(sprite->getReferenceCount(), 1u);
    }  // the last reference goes: the sprite is destroyed with its download in flight
    // The delayed answer arrives here, when the sprite is gone, so completing the download must
    // not touch it.
    settle();
    EXPECT_EQ(server_->countRequests("GET", "/slow.png"), 1u);
    // The file still landed in the cache for the next sprite that asks.
    EXPECT_TRUE(FileUrlCache::getInstance()->hasCachedDataForUrl(url));
}

}  // namespace
