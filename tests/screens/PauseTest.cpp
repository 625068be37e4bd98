// Minimised or out of focus, the game stands still: no orbit turns, no timer fires, no bullet
// flies, no action moves, the music pauses; back in front everything carries on where it was.
#include <gtest/gtest.h>

#include "Classes/GameApplication.h"
#include "Classes/GameScene.h"
#include "Classes/JsonLevelParser.h"
#include "Classes/R.h"
#include "engine/core/Actions.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

using engine::Node;
using engine::RefPtr;

namespace {

class PauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::startFreshApp(data.path());
        engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
        engine::App::getInstance().setDelegate(GameApplication::getInstance());
        std::string error;
        audioOpen = engine::Audio::getInstance().open(engine::AudioDevice::Silent, error);
        GameScene::setLevelEndedHandler([](GameScene*, GameScene::Outcome) {});
    }
    void TearDown() override {
        GameScene::setLevelEndedHandler({});
        engine::App::getInstance().reset();
        engine::App::getInstance().setDelegate(nullptr);
        engine::Audio::getInstance().close();
    }
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(dt);
    }

    /// Everything that moves, as numbers.
    struct Snapshot {
        float orbit, bullet, marker;
        double clock;
        int timerFired;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const {
        return {game->getOrbits()[0].getNodes()[0]->getRotation(), flying->getPosition().y,
                marker->getPosition().x, engine::App::getInstance().getTotalTime(), timerFired};
    }

    testing_support::ScratchDir data{"screens-pause"};
    bool audioOpen = false;
    RefPtr<GameScene> game;
    RefPtr<Node> flying, marker;
    int timerFired = 0;
};

TEST_F(PauseTest, TheBackgroundFreezesTheLevelAndTheForegroundResumesIt) {
    engine::App& app = engine::App::getInstance();
    game = GameScene::loadFromLayout();
    ASSERT_NE(game, nullptr);
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(game.get());
    app.start(scene);
    LevelDefinition level = JsonLevelParser().parse(R"({
        "orbits": [{"speed": 0.1, "segments": [{"size": 0.2, "color": 3}]}], "bullets": [3, 3]})");
    level.number = 5;
    game->prepareLevel(level);
    frames(40);
    // A bullet in the air, a timer waiting and an action under way.
    flying = game->getBullets().back();
    game->sendBullet();
    game->scheduleOnce([this](float) { ++timerFired; }, 0.5f, "PauseTestTimer");
    marker = Node::create();
    game->addChild(marker.get());
    marker->runAction(engine::MoveBy::create(2.0f, engine::Vec2(200, 0)));
    engine::Audio::getInstance().playMusic(R::Audio::MUSIC, true);
    frames(3);
    if (audioOpen) {
        EXPECT_TRUE(engine::Audio::getInstance().isMusicPlaying());
    }

    app.enterBackground();
    EXPECT_FALSE(app.isAnimating());
    const Snapshot before = snapshot();
    frames(120);  // two seconds away: the timer's time and the action's end pass
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(game->getState(), GameScene::PLAYING);
    EXPECT_FALSE(engine::Audio::getInstance().isMusicPlaying());
    app.enterBackground();  // reported twice (minimised after losing focus): still once

    app.enterForeground();
    EXPECT_TRUE(app.isAnimating());
    if (audioOpen) {
        EXPECT_TRUE(engine::Audio::getInstance().isMusicPlaying());
    }
    frames(1);
    const Snapshot after = snapshot();
    EXPECT_NE(after.orbit, before.orbit);
    EXPECT_NE(after.bullet, before.bullet);
    EXPECT_NE(after.marker, before.marker);
    EXPECT_EQ(after.timerFired, 0);  // it had only a few frames of its half second
    frames(30);
    EXPECT_EQ(snapshot().timerFired, 1);
}

}  // namespace
