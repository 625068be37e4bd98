// The autoplayer against the real scene and physics: its forecast of a shot is what the game
// then does, and it wins real levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "tests/TestSupport.h"

using engine::Node;
using engine::RefPtr;

namespace {

constexpr float DT = 1.0f / 60;

class AutoplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::startFreshApp(data.path());
        engine::App::getInstance().setAnimationInterval(DT);
        GameScene::setLevelEndedHandler([this](GameScene*, GameScene::Outcome) { ++endings; });
    }
    void TearDown() override {
        GameScene::setLevelEndedHandler({});
        engine::App::getInstance().reset();
    }
    GameScene* open(int level) {
        GameManager::getInstance()->setCurrentLevel(level);
        engine::Scene* scene = GameScene::createScene(false);
        engine::App::getInstance().start(scene);
        return dynamic_cast<GameScene*>(scene->getChildren().front());
    }
    testing_support::ScratchDir data{"gameplay-autoplay"};
    int endings = 0;
};

/// What a shot really did in the game.
struct Shot {
    Autoplayer::Outcome outcome = Autoplayer::Outcome::NoContact;
    Node* segment = nullptr;
};

/// Fires the next bullet now and steps the game until it hits, loses or two seconds pass.
Shot fire(GameScene* game) {
    std::vector<std::pair<Node*, bool>> before;
    for (const OrbitNodeHelper& orbit : game->getOrbits())
        for (const auto& node : orbit.getNodes()) before.emplace_back(node.get(), node->getUserData() != nullptr);
    testing_support::LogCapture log;
    game->sendBullet();
    Shot shot;
    for (int f = 0; f < 120 && shot.outcome == Autoplayer::Outcome::NoContact; ++f) {
        engine::App::getInstance().stepFrame(DT);
        if (game->getState() == GameScene::ENDED) {
            shot.outcome = log.contains("lost on the centre") ? Autoplayer::Outcome::Centre
                                                              : Autoplayer::Outcome::WrongSegment;
            break;
        }
        for (auto& [node, solid] : before)
            if (solid && !node->getUserData()) {
                shot.outcome = Autoplayer::Outcome::Hit;
                shot.segment = node;
            }
    }
    return shot;
}

TEST_F(AutoplayTest, TheForecastOfAShotIsWhatTheGameDoes) {
    // Level 6: two orbits turning opposite ways; shots at many moments hit the outer ring, the
    // inner ring through the gap, a wrong colour or the centre.
    int agreed = 0, hits = 0, losses = 0;
    for (int tapFrame = 35; tapFrame < 35 + 8 * 40; tapFrame += 8) {
        SCOPED_TRACE(tapFrame);
        GameScene* game = open(6);
        RefPtr<GameScene> keep(game);
        for (int f = 0; f < tapFrame; ++f) engine::App::getInstance().stepFrame(DT);
        Autoplayer player;
        Autoplayer::View view = game->getAutoplayView();
        ASSERT_TRUE(player.isReady(view));
        Autoplayer::Forecast forecast = player.forecast(view);
        Shot shot = fire(game);
        EXPECT_EQ(int(forecast.outcome), int(shot.outcome));
        if (shot.outcome == Autoplayer::Outcome::Hit) {
            EXPECT_EQ(forecast.segment, shot.segment);
            ++hits;
        } else {
            ++losses;
        }
        agreed += forecast.outcome == shot.outcome;
        TearDown();
        SetUp();
    }
    EXPECT_EQ(agreed, 40);
    EXPECT_GT(hits, 3);  // the sample covers both kinds of shot
    EXPECT_GT(losses, 3);
}

TEST_F(AutoplayTest, SafeFramesSayWhatATapThatManyFramesLaterDoes) {
    // A timed speed (level 9), a timed reversal (12) and a tap-driven speed (22): the measure
    // runs the orbits on copies of their speed values; the game, left alone for the same frames,
    // must then do what it said.
    constexpr int READY = 40, FRAMES = 8 * 60, STEP = 16;
    for (int level : {9, 12, 22}) {
        SCOPED_TRACE(level);
        std::vector<bool> safe;
        {
            GameScene* game = open(level);
            RefPtr<GameScene> keep(game);
            for (int f = 0; f < READY; ++f) engine::App::getInstance().stepFrame(DT);
            Autoplayer player;
            ASSERT_TRUE(player.isReady(game->getAutoplayView()));
            safe = player.safeFrames(game->getAutoplayView(), FRAMES);
            ASSERT_EQ(safe.size(), size_t(FRAMES));
            // Measuring moves nothing in the game.
            EXPECT_EQ(player.forecast(game->getAutoplayView()).outcome == Autoplayer::Outcome::Hit, safe[0]);
            TearDown();
            SetUp();
        }
        int hits = 0, misses = 0;
        for (int wait = 0; wait < FRAMES; wait += STEP) {
            SCOPED_TRACE(wait);
            GameScene* game = open(level);
            RefPtr<GameScene> keep(game);
            for (int f = 0; f < READY + wait; ++f) engine::App::getInstance().stepFrame(DT);
            // The same motion: the forecast from the game itself agrees frame for frame.
            const bool forecastHit =
                Autoplayer().forecast(game->getAutoplayView()).outcome == Autoplayer::Outcome::Hit;
            EXPECT_EQ(forecastHit, bool(safe[size_t(wait)]));
            // And the shot does it, away from the edges of a window (where the forecast keeps a
            // little clearance from wrong segments that the game does not need).
            bool steady = true;
            for (int f = std::max(0, wait - 3); f <= std::min(FRAMES - 1, wait + 3); ++f)
                steady = steady && safe[size_t(f)] == safe[size_t(wait)];
            Shot shot = fire(game);
            if (steady) {
                EXPECT_EQ(shot.outcome == Autoplayer::Outcome::Hit, bool(safe[size_t(wait)]));
            }
            (shot.outcome == Autoplayer::Outcome::Hit ? hits : misses) += 1;
            TearDown();
            SetUp();
        }
        EXPECT_GT(hits, 0);  // the sample covers both kinds of moment
        EXPECT_GT(misses, 0);
    }
}

TEST_F(AutoplayTest, SafeShotsAreOnlyThoseThatHitEvenWithTheOrbitsTurnedALittle) {
    GameScene* game = open(6);
    RefPtr<GameScene> keep(game);
    Autoplayer player;
    int safe = 0;
    for (int f = 0; f < 600; ++f) {
        engine::App::getInstance().stepFrame(DT);
        Autoplayer::View view = game->getAutoplayView();
        if (!player.isReady(view) || !player.isSafeShot(view)) continue;
        ++safe;
        EXPECT_EQ(player.forecast(view, 0).outcome, Autoplayer::Outcome::Hit);
        EXPECT_EQ(player.forecast(view, 2).outcome, Autoplayer::Outcome::Hit);
        EXPECT_EQ(player.forecast(view, -2).outcome, Autoplayer::Outcome::Hit);
    }
    EXPECT_GT(safe, 0);
}

TEST_F(AutoplayTest, TheAutoplayerWinsRealLevels) {
    struct Case {
        const char* name;
        int level;
    };
    const Case cases[] = {{"first level", 1}, {"three orbits", 16}, {"four orbits", 34}, {"last level", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene* game = open(c.level);
        RefPtr<GameScene> keep(game);
        Autoplayer player;
        for (int f = 0; f < 60 * 240 && game->getState() != GameScene::ENDED; ++f) {
            player.tapIfSafe(game->getAutoplayView(), game->getPositionForBullet(0));
            engine::App::getInstance().stepFrame(DT);
        }
        EXPECT_EQ(game->getState(), GameScene::ENDED);
        EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), c.level);
        // The "Victory" timeline runs to its end and hands over once.
        for (int f = 0; f < 90 && endings == 0; ++f) engine::App::getInstance().stepFrame(DT);
        EXPECT_EQ(endings, 1);
        endings = 0;
        EXPECT_EQ(player.getTapCount(), int(GameManager::getInstance()->getLevel(c.level).bullets.size()));
        TearDown();
        SetUp();
    }
}

TEST_F(AutoplayTest, NotReadyWhileABulletFliesOrTheNextOneIsStillMoving) {
    GameScene* game = open(16);
    RefPtr<GameScene> keep(game);
    Autoplayer player;
    EXPECT_FALSE(player.isReady(game->getAutoplayView()));  // the queue is still rising
    for (int f = 0; f < 40; ++f) engine::App::getInstance().stepFrame(DT);
    EXPECT_TRUE(player.isReady(game->getAutoplayView()));
    game->sendBullet();
    EXPECT_FALSE(player.isReady(game->getAutoplayView()));
}

}  // namespace
