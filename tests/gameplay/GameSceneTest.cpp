// The game scene without a GL context: layout binding, scale, the playfield a level becomes, the
// bullet queue, taps, contacts and the two ends of a level. Contacts are reported to the scene the
// way the physics world reports them; GameplayAutoplayTest covers the real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "Classes/GameApplication.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/JsonLevelParser.h"
#include "Classes/Pseudo3DNode.h"
#include "Classes/QueryDependedValue.h"
#include "Classes/R.h"
#include "Support/data/Localization.h"
#include "UI/ProgressHUD.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "engine/render/Label.h"
#include "tests/TestSupport.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

/// A node's rectangle in world points (no rotation on the way).
engine::Rect worldBox(const Node* node) {
    // Mapping two opposite corners takes in the scale and position of the node's ancestors, but a
    // rotation would leave the result no longer enclosing the node.
    const Vec2 low = node->localToWorld(Vec2::ZERO);
    const Vec2 high = node->localToWorld(Vec2(node->getContentSize().width, node->getContentSize().height));
    return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

// Clamping the centre to the box gives the box's nearest point, whose distance is compared with
// the radius. For a box from 0 to 10 on both axes and a centre at (13, 14) that point is (10, 10),
// 5 away: a radius of 5 does not touch, 6 does. A centre inside the box is at distance 0.
bool touchesCircle(const engine::Rect& box, Vec2 centre, float radius) {
    const float x = std::clamp(centre.x, box.getMinX(), box.getMaxX());
    const float y = std::clamp(centre.y, box.getMinY(), box.getMaxY());
    return std::hypot(x - centre.x, y - centre.y) < radius;
}

// The number is set after parsing, over whatever the parser left there. The default 7 is what the
// tests expect on the label and in the "level 7" log lines.
LevelDefinition levelFrom(const std::string& json, int number = 7) {
    LevelDefinition level = JsonLevelParser().parse(json);
    level.number = number;
    return level;
}

// Three orbits of widths 20 around the default disc, two colours, three bullets.
const char* THREE_ORBITS = R"({
    "orbits": [
        {"speed": 0.1, "segments": [{"size": 0.3, "color": 0}]},
        {"speed": [0.2, -0.2], "segments": [{"size": 0.3, "color": 2}]},
        {"speed": -0.1, "rotation": 0.5, "segments": [{"size": 0.2, "color": 0}, {"size": 0.2, "color": 2}]}
    ],
    "bullets": [0, 2, 0, 2]
})";

/// The nodes on the playfield whose bodies fly (fired bullets).
std::vector<Node*> flyingBullets(GameScene* scene) {
    // Firing turns a bullet's body from kinematic to dynamic, which sets it apart from the waiting
    // bullets, the kinematic segments and the static disc. The result follows the order of the
    // playfield's children, and callers rely on the earlier shot coming first.
    std::vector<Node*> flying;
    for (Node* child : scene->getGameplayNode()->getChildren())
        if (auto* body = GamePhysicsHelper::bodyOf(child); body && cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC)
            flying.push_back(child);
    return flying;
}

// Runs a scene on a freshly started app with its own data folder and records how levels end. Table
// tests that need a clean app between cases call TearDown and SetUp themselves. Neither of these
// clears the endings list, so a test that loops over cases must allow for entries from earlier
// ones.
class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::startFreshApp(data.path());
        engine::App::getInstance().setAnimationInterval(1.0 / 60);
        GameScene::setLevelEndedHandler(
            [this](GameScene*, GameScene::Outcome outcome) { endings.push_back(outcome); });
    }
    // The handler is static on GameScene and captures this fixture, so it is removed first. The
    // scene reference is dropped before the app that runs the scene is reset.
    void TearDown() override {
        GameScene::setLevelEndedHandler({});
        game = nullptr;
        engine::App::getInstance().reset();
    }

    /// A scene on stage for a window of the given height.
    GameScene* makeScene(float height = 480) {
        // The design size must be set before the layout is loaded, because the scene takes its
        // scale from the height. The scene is on stage but idle afterwards; a test still has to
        // call prepareLevel. EXPECT is used instead of ASSERT since gtest's fatal checks cannot
        // appear in a function that returns a value.
        engine::App::getInstance().setDesignSize(engine::Size(320, height));
        game = GameScene::loadFromLayout();
        EXPECT_NE(game, nullptr);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(game.get());
        engine::App::getInstance().start(scene);
        return game.get();
    }
    // Drives the app by hand, so game time is exactly count * dt. The usual frames(40) is about
    // 0.67 s, longer than the 0.5 s the queue needs to rise.
    void frames(int count, float dt = 1.0f / 60) {
        for (int i = 0; i < count; ++i) engine::App::getInstance().stepFrame(dt);
    }
    // An empty string stands for a scene without an animation manager, which compares unequal to
    // the timeline names the tests look for.
    std::string runningTimeline() const {
        auto* animations = engine::LayoutAnimationManager::fromNode(game.get());
        return animations ? animations->getRunningTimelineName() : std::string();
    }
    /// The segment nodes still on stage, orbit by orbit.
    std::vector<Node*> standingSegments() const {
        std::vector<Node*> nodes;
        for (const OrbitNodeHelper& orbit : game->getOrbits())
            for (const auto& node : orbit.getNodes())
                if (node->getParent()) nodes.push_back(node.get());
        return nodes;
    }
    // Takes the largest distance of a polygon vertex from the body's origin, over all shapes of
    // the segment. Vertices are in body coordinates and the origin is the centre of the rings, so
    // the answer is the ring's outer radius however far the orbit has turned. The polygons'
    // rounding radius is left out.
    static double outerReach(Node* segment) {
        double reach = 0;
        cpBodyEachShape(
            GamePhysicsHelper::bodyOf(segment),
            [](cpBody*, cpShape* shape, void* data) {
                for (int i = 0; i < cpPolyShapeGetCount(shape); ++i)
                    *static_cast<double*>(data) =
                        std::max(*static_cast<double*>(data), cpvlength(cpPolyShapeGetVert(shape, i)));
            },
            &reach);
        return reach;
    }
    // Reads the last vertex of the polygon and relies on the factory ending its vertex list on the
    // inner edge. With two polygons the one visited last decides.
    static double innerCorner(Node* segment) {
        double corner = 0;
        cpBodyEachShape(
            GamePhysicsHelper::bodyOf(segment),
            [](cpBody*, cpShape* shape, void* data) {
                *static_cast<double*>(data) =
                    cpvlength(cpPolyShapeGetVert(shape, cpPolyShapeGetCount(shape) - 1));
            },
            &corner);
        return corner;
    }

    testing_support::ScratchDir data{"gameplay-scene"};
    // Keeps the scene alive, so the plain pointer returned by makeScene stays valid until the next
    // scene is made or TearDown runs.
    RefPtr<GameScene> game;
    std::vector<GameScene::Outcome> endings;
};

TEST_F(GameSceneTest, LayoutBindsTheMembersAndScaleFollowsTheHeight) {
    struct Case {
        const char* name;
        float height;
        float scale;
    };
    // Three bands show here: 400 and 449 are divided by 520, 480 gives 480 / 500 = 0.96, and from
    // 500 on the scale stays at 1.
    const Case cases[] = {
        {"short screen", 400, 400.0f / 520},
        {"just short", 449, 449.0f / 520},
        {"design height", 480, 0.96f},
        {"tall boundary", 500, 1.0f},
        {"tall", 600, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene* scene = makeScene(c.height);
        ASSERT_NE(scene, nullptr);
        EXPECT_FLOAT_EQ(scene->getScale(), c.scale);
        EXPECT_NE(scene->getGameplayNode(), nullptr);
        EXPECT_NE(scene->getCentreMarker(), nullptr);
        EXPECT_NE(scene->getNumberLabel(), nullptr);
        EXPECT_EQ(scene->getState(), GameScene::NOT_PLAYING);
        TearDown();
        SetUp();
    }
}

TEST_F(GameSceneTest, PrepareLevelBuildsDiscRingsAndQueue) {
    GameScene* scene = makeScene(500);  // scale 1
    // The marker is moved before prepareLevel because the disc and the rings are laid out around
    // its position; the disc then appears a point lower, at 299.
    scene->getCentreMarker()->setPosition(Vec2(160, 300));
    scene->prepareLevel(levelFrom(THREE_ORBITS, 7));

    EXPECT_EQ(scene->getState(), GameScene::PLAYING);
    EXPECT_EQ(scene->getNumberLabel()->getString(), "7");
    ASSERT_NE(scene->getPhysics(), nullptr);
    ASSERT_EQ(scene->getOrbits().size(), 3u);
    // Radius 80: the disc is floor(79.99) = 79; rings start at 82, 107 and 132.
    Node* disc = scene->getCentralNode();
    EXPECT_FLOAT_EQ(disc->getScale() * disc->getContentSize().width, 2 * 79);
    EXPECT_EQ(disc->getPosition(), Vec2(160, 299));
    // The disc is drawn above the segments at 10, and their shadows lie one below those at 9.
    EXPECT_EQ(disc->getLocalZOrder(), 101);
    // The first ring starts 3 points outside the disc, 79 + 3 = 82. Each further one adds the 20
    // points of width and a gap of 5: 82 + 25 = 107 and 107 + 25 = 132.
    const double starts[] = {82, 107, 132};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Node* segment = scene->getOrbits()[k].getNodes().front();
        EXPECT_NEAR(innerCorner(segment), starts[k], 1e-3);
        EXPECT_NEAR(outerReach(segment), starts[k] + 20, 1e-3);
        EXPECT_EQ(segment->getPosition(), Vec2(160, 300));
        auto* shaded = dynamic_cast<Pseudo3DNode*>(segment);
        ASSERT_NE(shaded, nullptr);
        EXPECT_TRUE(shaded->isExtracted());
        EXPECT_EQ(segment->getLocalZOrder(), 10);
        EXPECT_EQ(shaded->getShadow()->getLocalZOrder(), 9);
    }
    // The outer orbit's second segment starts where the first ends (0.5 + 0.2 turn = 252 degrees)
    // and spans 72 degrees: its upward-centred arc is turned 90 - 252 - 36 degrees clockwise.
    EXPECT_NEAR(scene->getOrbits()[2].getNodes()[1]->getRotation(), 90 - 252 - 36, 1e-3);
    // Colours come from the palette.
    const auto& palette = GameManager::getInstance()->getColorScheme();
    EXPECT_EQ(scene->getOrbits()[1].getNodes()[0]->getColor(), palette[2].rgb());
    // The queue: the level's first bullet fires first, so it is last.
    ASSERT_EQ(scene->getBullets().size(), 4u);
    // The level lists 0, 2, 0, 2 and the queue holds it reversed, so the back is the first entry,
    // colour 0, and the front the last, colour 2.
    EXPECT_EQ(scene->getBullets().back()->getColor(), palette[0].rgb());
    EXPECT_EQ(scene->getBullets().front()->getColor(), palette[2].rgb());
}

TEST_F(GameSceneTest, BulletsRiseIntoTheirSlots) {
    struct Case {
        const char* name;
        float markerY;
        float height;
        std::vector<float> slots;
    };
    // Slots lie 40 points apart times the scene's scale, so at 0.96 the step is 38.4: 130, 91.6,
    // 53.2. With the marker at 400 the top slot is 130 at both scales.
    const Case cases[] = {
        {"marker at 400, scale 1", 400, 500, {130, 90, 50}},
        {"marker at 300, scale 1", 300, 500, {100, 60, 20}},
        {"marker at 400, scale 0.96", 400, 480, {130, 91.6f, 53.2f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameScene* scene = makeScene(c.height);
        scene->getCentreMarker()->setPosition(Vec2(160, c.markerY));
        // Slot positions can be asked for before a level is prepared; they depend on the marker
        // and the scale, not on the queue.
        for (size_t i = 0; i < c.slots.size(); ++i) {
            EXPECT_FLOAT_EQ(scene->getPositionForBullet(int(i)).y, c.slots[i]);
            EXPECT_FLOAT_EQ(scene->getPositionForBullet(int(i)).x, 160);
        }
        scene->prepareLevel(levelFrom(R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.5, "color": 1}]}],
                                          "bullets": [1, 1, 1]})"));
        const auto& queue = scene->getBullets();
        EXPECT_FLOAT_EQ(queue.back()->getPositionY(), -20);  // below the screen until they rise
        frames(40);                                          // 0.5 s of rising, eased
        for (size_t i = 0; i < queue.size(); ++i) {
            // Slot 0 belongs to the bullet that fires next, at the back of the queue, so index and
            // slot run in opposite directions: of three bullets, index 2 is in slot 0 and index 0
            // in slot 2. Bullets behind the first are shrunk to 0.65 of the scene's scale, 0.624
            // at 0.96.
            size_t slot = queue.size() - 1 - i;
            EXPECT_NEAR(queue[i]->getPositionY(), c.slots[slot], 1e-3);
            EXPECT_NEAR(queue[i]->getScale(), slot == 0 ? scene->getScale() : scene->getScale() * 0.65f,
                        1e-5);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(GameSceneTest, ATapFiresTheNextBulletAndMovesTapSpeedsOn) {
    GameScene* scene = makeScene();
    scene->prepareLevel(levelFrom(THREE_ORBITS));
    frames(40);
    // The middle orbit's speed is a list in the JSON, which the parser turns into a value that
    // advances with taps. The cast confirms that type before its index is read.
    auto speed = std::dynamic_pointer_cast<QueryDependedValue>(scene->getOrbits()[1].getSpeed());
    ASSERT_NE(speed, nullptr);
    // Taken before the tap, since firing removes the bullet from the queue; the node itself stays
    // on the playfield as a flying bullet.
    Node* next = scene->getBullets().back();
    // A whole touch goes through the dispatcher, so the scene's own touch handling is tested along
    // with the firing.
    engine::App::getInstance().getEventDispatcher().handleTouch(engine::EventTouch::Phase::Began, 1,
                                                                Vec2(10, 10));
    engine::App::getInstance().getEventDispatcher().handleTouch(engine::EventTouch::Phase::Ended, 1,
                                                                Vec2(10, 10));
    EXPECT_EQ(speed->getIndex(), 1u);
    EXPECT_EQ(scene->getBullets().size(), 3u);
    EXPECT_EQ(scene->getPhysics()->getBulletsInFlight(), 1);
    EXPECT_EQ(cpBodyGetType(GamePhysicsHelper::bodyOf(next)), CP_BODY_TYPE_DYNAMIC);
    frames(13);  // 0.2 s: the next bullet has moved up into slot 0
    EXPECT_NEAR(scene->getBullets().back()->getPositionY(), scene->getPositionForBullet(0).y, 1e-3);
}

TEST_F(GameSceneTest, TappingAnEmptyQueueStillTouchesEverySpeed) {
    GameScene* scene = makeScene();
    // This level has no bullets at all. Two taps must still move the speed index from 0 to 2, and
    // running out of bullets alone neither wins nor loses.
    scene->prepareLevel(
        levelFrom(R"({"orbits": [{"speed": [0.1, 0.2, 0.3], "segments": [{"size": 0.5, "color": 1}]}]})"));
    auto speed = std::dynamic_pointer_cast<QueryDependedValue>(scene->getOrbits()[0].getSpeed());
    ASSERT_TRUE(scene->getBullets().empty());
    scene->sendBullet();
    scene->sendBullet();
    EXPECT_EQ(speed->getIndex(), 2u);
    EXPECT_EQ(scene->getPhysics()->getBulletsInFlight(), 0);
    EXPECT_EQ(scene->getState(), GameScene::PLAYING);
}

TEST_F(GameSceneTest, AMatchingHitDestroysTheSegment) {
    GameScene* scene = makeScene();
    scene->prepareLevel(levelFrom(THREE_ORBITS));
    scene->sendBullet();
    Node* segment = scene->getOrbits()[0].getNodes()[0];  // colour 0, like the first bullet
    // The segment removes itself after its fade, so without this reference the parent check at the
    // end would read a freed node.
    RefPtr<Node> keep = segment;
    Node* bullet = nullptr;
    for (Node* child : scene->getGameplayNode()->getChildren())
        if (GamePhysicsHelper::bodyOf(child) &&
            cpBodyGetType(GamePhysicsHelper::bodyOf(child)) == CP_BODY_TYPE_DYNAMIC)
            bullet = child;
    ASSERT_NE(bullet, nullptr);
    // Reporting the contact directly, with no physics step in progress, lets the scene release the
    // segment's body at once. The node outlives the body for the length of the fade.
    scene->onBulletCollideWithSegment(bullet, segment);
    EXPECT_EQ(segment->getUserData(), nullptr);  // its body is gone at once (outside a step)
    EXPECT_EQ(segment->getParent(), scene->getGameplayNode());
    frames(6);  // 0.07 s fade, then it removes itself
    EXPECT_EQ(segment->getParent(), nullptr);
    EXPECT_EQ(scene->getState(), GameScene::PLAYING);  // bullets are left
}

TEST_F(GameSceneTest, GameOverFadesTheBoardOnAScheduleThenRunsTheTimeline) {
    // Three other segments standing, two bullets waiting after the shot.
    GameScene* scene = makeScene();
    scene->prepareLevel(levelFrom(R"({
        "orbits": [
            {"speed": 0.1, "segments": [{"size": 0.2, "color": 0}, {"size": 0.2, "color": 2}]},
            {"speed": -0.1, "segments": [{"size": 0.2, "color": 0}, {"size": 0.2, "color": 2}]}
        ],
        "bullets": [2, 0, 2, 0]})"));
    frames(40);
    // The first two bullets, colours 2 and 0, are now in the air. The queue keeps a 2 at the back
    // and a 0 at the front.
    scene->sendBullet();                                  // colour 2
    scene->sendBullet();                                  // colour 0; two left
    Node* culprit = scene->getOrbits()[0].getNodes()[0];  // colour 0, wrong for a colour-2 bullet
    Node* bullet = nullptr;
    // Both shots are dynamic, so colour tells them apart: the next waiting bullet has colour 2,
    // which picks the first shot, a mismatch for the culprit's colour 0.
    for (Node* child : scene->getGameplayNode()->getChildren())
        if (auto* body = GamePhysicsHelper::bodyOf(child);
            body && cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC &&
            child->getColor() == scene->getBullets().back()->getColor())
            bullet = child;
    ASSERT_NE(bullet, nullptr);
    // Outermost orbit's last segment first.
    std::vector<Node*> expectedOrder = {scene->getOrbits()[1].getNodes()[1],
                                        scene->getOrbits()[1].getNodes()[0],
                                        scene->getOrbits()[0].getNodes()[1]};
    // The next bullet to fire comes first here because it is the first of the queue to fade.
    std::vector<Node*> waiting = {scene->getBullets().back(), scene->getBullets().front()};
    // Faded segments leave the scene, so these references keep the nodes readable for the checks
    // after the loop.
    std::vector<RefPtr<Node>> keep(expectedOrder.begin(), expectedOrder.end());

    testing_support::LogCapture log;
    scene->onBulletCollideWithSegment(bullet, culprit);
    EXPECT_TRUE(log.contains("GameScene: level 7 lost on a segment"));
    EXPECT_EQ(scene->getState(), GameScene::ENDED);
    // A loss freezes the physics at the moment of contact, unlike a win, where bullets in the air
    // carry on.
    EXPECT_TRUE(scene->getPhysics()->isStopped());

    const float dt = 0.01f;
    // A start of -1 means that no fade has been seen yet, so just the first frame with reduced
    // opacity is recorded.
    std::vector<float> segmentStarts(3, -1), bulletStarts(2, -1);
    float timelineStart = -1;
    for (int frame = 1; frame <= 120; ++frame) {
        frames(1, dt);
        float now = frame * dt;
        for (size_t i = 0; i < 3; ++i)
            if (segmentStarts[i] < 0 && expectedOrder[i]->getOpacity() < 255) segmentStarts[i] = now;
        for (size_t i = 0; i < 2; ++i)
            if (bulletStarts[i] < 0 && waiting[i]->getOpacity() < 255) bulletStarts[i] = now;
        if (timelineStart < 0 && runningTimeline() == "GameOver") timelineStart = now;
    }
    // Each fade shows on the first frame after it starts.
    const float segmentExpected[] = {0.1f, 0.22f, 0.34f};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(segmentStarts[i], segmentExpected[i] + dt / 2, dt) << "segment " << i;
    // The next bullet fades without any delay and already shows on frame 1; the one behind it
    // follows 0.1 s later.
    EXPECT_NEAR(bulletStarts[0], dt, dt / 2);
    EXPECT_NEAR(bulletStarts[1], 0.1f + dt / 2, dt);
    EXPECT_NEAR(timelineStart, 0.79f + dt / 2, dt);
    // The culprit stays; faded segments are gone; the bullets stay faded out.
    EXPECT_EQ(culprit->getParent(), scene->getGameplayNode());
    for (Node* node : expectedOrder) EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(waiting[0]->getOpacity(), 0);
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 0);
    // The timeline started near 0.79 s and lasts 0.8 s, so it ends around 1.59 s. The loop covered
    // 1.2 s and these frames bring the total to 1.8 s.
    frames(60, dt);  // the 0.8 s timeline completes
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0], GameScene::Outcome::GameOver);
}

TEST_F(GameSceneTest, AtGameOverABulletStillMovingFadesAndTheStrikingOneStays) {
    GameScene* scene = makeScene();
    scene->prepareLevel(levelFrom(R"({
        "orbits": [{"speed": 0.1, "segments": [{"size": 0.2, "color": 0}, {"size": 0.2, "color": 2}]}],
        "bullets": [0, 0, 2]})"));
    frames(40);
    scene->sendBullet();
    scene->sendBullet();
    std::vector<Node*> flying = flyingBullets(scene);
    ASSERT_EQ(flying.size(), 2u);
    // The first shot is the one that has already hit and is bouncing off, the second the one about
    // to lose the level. Both are held so that their opacity can be read after the fades.
    RefPtr<Node> bouncing = flying[0], striking = flying[1];
    scene->onBulletCollideWithSegment(bouncing.get(), scene->getOrbits()[0].getNodes()[0]);  // a match
    // The match leaves the level running because one bullet is still waiting.
    ASSERT_EQ(scene->getState(), GameScene::PLAYING);
    scene->onBulletCollideWithCentre(striking.get(), scene->getCentralNode());
    ASSERT_EQ(scene->getState(), GameScene::ENDED);
    frames(24);  // 0.4 s: longer than the bullets' fade
    EXPECT_EQ(bouncing->getOpacity(), 0) << "the bullet bouncing away does not hang in mid-air";
    EXPECT_EQ(striking->getOpacity(), 255) << "the striking bullet stays with the culprit";
    EXPECT_EQ(scene->getBullets().back()->getOpacity(), 0) << "the queue fades as before";
}

TEST_F(GameSceneTest, TheLevelNumberKeepsClearOfTheOuterRingOnEveryLevel) {
    GameManager* manager = GameManager::getInstance();
    // At 480 points the scene is scaled by 0.96 and at 500 by 1, so both layouts are measured.
    for (float height : {480.0f, 500.0f}) {
        float closest = 1000;
        int closestLevel = 0;
        for (int number = 1; number <= manager->getLevelsCount(); ++number) {
            GameScene* scene = makeScene(height);
            LevelDefinition level = manager->getLevel(number);
            // The hint is cleared so that the level is laid out without its message box.
            level.hint.clear();
            scene->prepareLevel(level);
            double rings = 0;
            for (const OrbitNodeHelper& orbit : scene->getOrbits())
                for (const auto& segment : orbit.getNodes())
                    rings = std::max(rings, outerReach(segment.get()));
            // The gap runs from the top of the widest ring to the bottom of the number's box. With
            // the marker at 300, a widest radius of 150 and the box starting at 456 it would be
            // 456 - 450 = 6; a negative gap means that they overlap.
            const float gap = scene->getNumberLabel()->getBoundingBox().getMinY() -
                              (scene->getCentreMarker()->getPositionY() + float(rings));
            if (gap < closest) {
                closest = gap;
                closestLevel = number;
            }
        }
        // The label's box runs a descender's depth below the digits, so the digits stand further off.
        EXPECT_GE(closest, 2.0f) << "height " << height << ": level " << closestLevel
                                 << "'s outer ring reaches the number";
        std::printf("height %.0f: the number's box is %.1f points above the outer ring of level %d\n", height,
                    closest, closestLevel);
    }
}

TEST_F(GameSceneTest, VictoryWithAnEarlierBulletInTheAirAndTheLevelEndsOnce) {
    // The win moves progress on from this stored level, and it matches the number that levelFrom
    // gives the scene, so 7 becomes completed and 8 current.
    GameManager::getInstance()->setCurrentLevel(7);
    GameScene* scene = makeScene();
    scene->prepareLevel(levelFrom(R"({
        "orbits": [{"speed": 0.1, "segments": [{"size": 0.2, "color": 3}, {"size": 0.2, "color": 3},
                                               {"size": 0.2, "color": 1}]}],
        "bullets": [3, 3]})"));
    frames(40);
    scene->sendBullet();
    scene->sendBullet();
    ASSERT_TRUE(scene->getBullets().empty());
    std::vector<Node*> flying = flyingBullets(scene);
    ASSERT_EQ(flying.size(), 2u);
    Node* first = scene->getOrbits()[0].getNodes()[0];
    Node* second = scene->getOrbits()[0].getNodes()[1];
    Node* wrong = scene->getOrbits()[0].getNodes()[2];

    testing_support::LogCapture log;
    // The queue is empty, so this one matching hit wins although two segments still stand and the
    // earlier bullet has not landed.
    scene->onBulletCollideWithSegment(flying[1], first);  // the last bullet fired hits first
    EXPECT_TRUE(log.contains("GameScene: level 7 won"));
    EXPECT_EQ(scene->getState(), GameScene::ENDED);
    EXPECT_FALSE(scene->getPhysics()->isStopped());  // the earlier bullet keeps flying
    EXPECT_EQ(runningTimeline(), "Victory");
    EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 7);
    EXPECT_EQ(GameManager::getInstance()->getCurrentLevelNumber(), 8);

    // Late contacts, matching or not, change neither progress nor the scene.
    struct Late {
        const char* name;
        Node* segment;
        bool centre;
    };
    // Each entry reports a different contact for the bullet still flying: one that would score,
    // one that would lose on a colour, and one that would lose on the disc. The last has no
    // segment, hence the null check in the loop.
    const Late late[] = {
        {"matching segment", second, false}, {"wrong segment", wrong, false}, {"the centre", nullptr, true}};
    for (const auto& c : late) {
        SCOPED_TRACE(c.name);
        if (c.centre) {
            scene->onBulletCollideWithCentre(flying[0], scene->getCentralNode());
        } else {
            scene->onBulletCollideWithSegment(flying[0], c.segment);
        }
        EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), 7);
        EXPECT_EQ(GameManager::getInstance()->getCurrentLevelNumber(), 8);
        EXPECT_EQ(runningTimeline(), "Victory");
        EXPECT_FALSE(scene->getPhysics()->isStopped());
        if (c.segment) {
            EXPECT_NE(c.segment->getUserData(), nullptr);  // still solid
        }
    }
    // The win is logged once and the late contacts add no second ending of either kind.
    EXPECT_EQ(log.count("GameScene: level"), 1u);
    frames(70);  // the 1 s timeline completes once
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_EQ(endings[0], GameScene::Outcome::Victory);
    // Progress is on disk.
    engine::UserDefaults::getInstance()->reload();
    EXPECT_EQ(engine::UserDefaults::getInstance()->getIntegerForKey("HuricainPsi", 0), 7);
    EXPECT_EQ(engine::UserDefaults::getInstance()->getIntegerForKey("PramataYou", 0), 8);
}

TEST_F(GameSceneTest, TheWinEndsOnTheClearedPictureInEveryLanguage) {
    // The language list is static and shared with other tests, so it is saved here and put back at
    // the end.
    const std::vector<std::string> savedLanguages = Localization::sAvailableLanguages;
    Localization::sAvailableLanguages = {"en", "ru"};
    struct Case {
        const char* language;
        const char* text;
    };
    const Case cases[] = {{"en", "Level 7 cleared"}, {"ru", "Уровень 7 пройден"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Localization::getInstance()->setLanguage(c.language);
        GameScene* scene = makeScene();
        scene->prepareLevel(levelFrom(R"({"orbits": [{"speed": 0.1, "segments": [{"size": 0.3, "color": 1}]}],
                                          "bullets": [1]})"));
        frames(40);
        scene->sendBullet();
        // The badge and label are already in the scene during play, merely hidden, so both are
        // looked up before the win and watched through to the end.
        Node* badge = scene->getChildByName(GameScene::CLEARED_BADGE);
        auto* label = dynamic_cast<engine::Label*>(scene->getChildByName(GameScene::CLEARED_LABEL));
        ASSERT_NE(badge, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(badge->isVisible() || label->isVisible()) << "nothing says cleared while playing";

        // What the last frame of the timeline shows, seen from its completion.
        struct Picture {
            bool seen = false;
            bool badgeShown = false, labelShown = false;
            std::string text;
            int playfieldOpacity = -1;
            Vec2 badgeAt;
        } picture;
        // This handler refers to locals of the loop body, so the fixture's own handler is put back
        // before the case ends. It still appends to endings, as the usual one does.
        GameScene::setLevelEndedHandler([&](GameScene* ended, GameScene::Outcome outcome) {
            endings.push_back(outcome);
            picture.seen = true;
            picture.badgeShown = badge->isVisible() && badge->getOpacity() == 255 && badge->getScale() == 1;
            picture.labelShown = label->isVisible() && label->getOpacity() == 255;
            picture.text = label->getString();
            picture.playfieldOpacity = ended->getGameplayNode()->getOpacity();
            picture.badgeAt = badge->getPosition();
        });
        const float dt = 1.0f / 60;
        Node* bullet = nullptr;
        for (Node* child : scene->getGameplayNode()->getChildren())
            if (auto* body = GamePhysicsHelper::bodyOf(child);
                body && cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC)
                bullet = child;
        ASSERT_NE(bullet, nullptr);
        scene->onBulletCollideWithSegment(bullet, scene->getOrbits()[0].getNodes()[0]);
        ASSERT_EQ(runningTimeline(), "Victory");
        int framesToEnd = 0;
        // The cap of 120 frames, two seconds, turns a timeline that fails to finish into a failed
        // check instead of an endless loop.
        while (!picture.seen && framesToEnd < 120) {
            frames(1, dt);
            ++framesToEnd;
        }
        ASSERT_TRUE(picture.seen);
        // The tolerance of one and a half frames is 0.025 s, so 59, 60 or 61 frames pass and 62
        // does not.
        EXPECT_NEAR(framesToEnd * dt, 1.0f, 1.5f * dt) << "the timeline keeps its length";
        EXPECT_TRUE(picture.badgeShown) << "the check stands where the disc was";
        EXPECT_EQ(picture.badgeAt, scene->getCentreMarker()->getPosition());
        EXPECT_TRUE(picture.labelShown);
        EXPECT_EQ(picture.text, c.text);
        EXPECT_EQ(picture.playfieldOpacity, 0) << "the playfield has gone";
        GameScene::setLevelEndedHandler(
            [this](GameScene*, GameScene::Outcome outcome) { endings.push_back(outcome); });
    }
    Localization::getInstance()->setLanguage("en");
    Localization::sAvailableLanguages = savedLanguages;
}

TEST_F(GameSceneTest, TouchesAreIgnoredOnceTheLevelHasEnded) {
    GameScene* scene = makeScene();
    scene->prepareLevel(levelFrom(THREE_ORBITS));
    frames(40);
    // A waiting bullet is reported as striking the centre, which ends the level without a shot.
    // That is why four bullets must still be queued after the tap.
    scene->onBulletCollideWithCentre(scene->getBullets().back(), scene->getCentralNode());
    EXPECT_EQ(scene->getState(), GameScene::ENDED);
    engine::App::getInstance().getEventDispatcher().handleTouch(engine::EventTouch::Phase::Began, 1,
                                                                Vec2(10, 10));
    engine::App::getInstance().getEventDispatcher().handleTouch(engine::EventTouch::Phase::Ended, 1,
                                                                Vec2(10, 10));
    EXPECT_EQ(scene->getBullets().size(), 4u);
    // The back key too: the end flow is already on its way to the menu, a second menu would
    // repeat it.
    EXPECT_TRUE(engine::App::getInstance().getEventDispatcher().dispatchBack());
    EXPECT_FALSE(engine::App::getInstance().isChangingScene());
    EXPECT_EQ(engine::App::getInstance().getRunningScene(), scene->getParent());
    // The orbits stand still after the end.
    float rotation = scene->getOrbits()[0].getNodes()[0]->getRotation();
    frames(5);
    EXPECT_EQ(scene->getOrbits()[0].getNodes()[0]->getRotation(), rotation);
}

TEST_F(GameSceneTest, ScreenshotModeLaysTheLevelOutWithoutPlaying) {
    GameScene* scene = makeScene(500);
    // The mode has to be chosen before prepareLevel, which reads it to decide whether to start
    // playing and create a physics world.
    scene->setForScreenshot(true);
    // The count is static and carries over from earlier scenes, so the test compares it with its
    // value before the call.
    const int played = GameScene::getPlayedCount();
    scene->prepareLevel(levelFrom(THREE_ORBITS));
    EXPECT_EQ(GameScene::getPlayedCount(), played);
    EXPECT_EQ(scene->getState(), GameScene::NOT_PLAYING);
    EXPECT_EQ(scene->getPhysics(), nullptr);
    const auto& queue = scene->getBullets();
    ASSERT_EQ(queue.size(), 4u);
    for (size_t i = 0; i < queue.size(); ++i) {
        size_t slot = queue.size() - 1 - i;
        // No frame has been stepped, so the bullets must be placed in their slots directly instead
        // of rising into them.
        EXPECT_EQ(queue[i]->getPosition(), scene->getPositionForBullet(int(slot)));
        EXPECT_FLOAT_EQ(queue[i]->getScale(), slot == 0 ? 1.0f : 0.65f);
    }
    // With the scene not playing, a shot is ignored and the queue keeps its four bullets.
    scene->sendBullet();
    EXPECT_EQ(queue.size(), 4u);
}

TEST_F(GameSceneTest, CreateSceneOpensTheCurrentLevel) {
    GameManager::getInstance()->setCurrentLevel(12);
    const int played = GameScene::getPlayedCount();
    // createScene builds the wrapping scene and prepares the stored current level itself, so
    // neither makeScene nor prepareLevel is used here.
    engine::Scene* scene = GameScene::createScene(false);
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    auto* opened = dynamic_cast<GameScene*>(scene->getChildren().front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getLevelNumber(), 12);
    EXPECT_EQ(opened->getNumberLabel()->getString(), "12");
    EXPECT_EQ(opened->getState(), GameScene::PLAYING);
    EXPECT_EQ(GameScene::getPlayedCount(), played + 1);
}

}  // namespace

TEST_F(GameSceneTest, TheHintTakesItsWindowShapesPlaceAndTheFirstTapDismissesItAndFires) {
    ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    // A fixed width keeps the message box from depending on the device that runs the test. Both
    // ProgressHUD settings are static and are cleared again at the end.
    ProgressHUD::setScreenWidthInDpSource([] { return 320.0f; });
    enum class Place { BottomBand, LeftColumn };
    struct Case {
        const char* name;
        engine::Size window;
        Place place;
    };
    // Around a centred strip of 320 points, a 640-point window leaves 160 on each side and an
    // 853-point one 266.5. The first is too narrow for the hint, which therefore goes to the
    // bottom.
    const Case cases[] = {
        {"2:3 screen", {320, 480}, Place::BottomBand},
        {"tall screen", {320, 711}, Place::BottomBand},
        {"4:3 landscape: the side is too narrow", {640, 480}, Place::BottomBand},
        {"16:9 landscape", {853, 480}, Place::LeftColumn},
    };
    const char* level =
        R"({"hint": "Mirt", "orbits": [{"speed": 0.1, "segments": [{"size": 0.3}]}], "bullets": [0, 0]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window widths vary here, so the stage is built by hand; makeScene fixes the width at
        // 320.
        engine::App::getInstance().setDesignSize(c.window);
        game = GameScene::loadFromLayout();
        ASSERT_NE(game, nullptr);
        engine::Scene* stage = engine::Scene::create();
        stage->addChild(game.get());
        engine::App::getInstance().start(stage);
        GameScene* scene = game.get();
        scene->prepareLevel(levelFrom(level));
        // The box removes itself from the scene once dismissed, so a reference is held to check
        // its parent afterwards.
        RefPtr<ProgressHUD> hud;
        for (Node* child : scene->getChildren())
            if (auto* found = dynamic_cast<ProgressHUD*>(child)) hud = found;
        ASSERT_TRUE(hud);
        frames(40);
        const engine::Rect box = worldBox(hud->getContent()->getBackgroundNode());
        const GameScene::HintPlace place = scene->getHintPlace();
        const float margin = GameScene::HINT_MARGIN;
        const Vec2 centre = scene->getCentreMarker()->getPosition();
        if (c.place == Place::BottomBand) {
            const Node* next = scene->getBullets().back().get();
            EXPECT_NEAR(box.getMinY(), margin, 0.5f) << "on the bottom edge";
            // The band ends one margin below the next bullet and so covers the slots of the
            // bullets queued behind it.
            EXPECT_NEAR(box.getMaxY(), worldBox(next).getMinY() - margin, 0.5f) << "up to the next bullet";
            EXPECT_NEAR(box.size.width, GameScene::PLAYFIELD_WIDTH - 2 * margin, 0.5f)
                << "the playfield's width";
            EXPECT_NEAR(box.getMidX(), centre.x, 0.5f);
        } else {
            EXPECT_NEAR(box.getMinX(), margin, 0.5f) << "at the left edge";
            EXPECT_LE(box.getMaxX(), centre.x - GameScene::PLAYFIELD_WIDTH / 2 - margin + 0.5f)
                << "beside the playfield";
            EXPECT_NEAR(box.getMidY(), centre.y, 0.5f) << "level with the disc";
            // The room is the space on offer, while the box shrinks to fit its text inside it.
            EXPECT_LT(box.size.height, place.room.size.height) << "as tall as its message";
        }

        auto& dispatcher = engine::App::getInstance().getEventDispatcher();
        // One touch must do both jobs: of two bullets one is left, and the hint is gone 12 frames,
        // 0.2 s, later.
        dispatcher.handleTouch(engine::EventTouch::Phase::Began, 1, Vec2(160, 50));
        dispatcher.handleTouch(engine::EventTouch::Phase::Ended, 1, Vec2(160, 50));
        EXPECT_EQ(scene->getBullets().size(), 1u) << "the tap fired";
        frames(12);
        EXPECT_EQ(hud->getParent(), nullptr) << "and dismissed the hint";
    }
    ProgressHUD::setScreenWidthInDpSource(nullptr);
    ProgressHUD::setDefaultLayout("");
}

TEST_F(GameSceneTest, EveryLevelHintHasOnePlaceClearOfThePlayfieldAndReadsAtEveryWindowInEveryLanguage) {
    ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);
    const std::vector<std::string> savedLanguages = Localization::sAvailableLanguages;
    Localization::sAvailableLanguages = {"en", "ru"};
    struct Window {
        const char* name;
        float pixelWidth;
        engine::Size points;      // what the launcher's fit of the 320 x 480 design makes of the pixels
        bool besideThePlayfield;  // the hint in the side column, clear of the whole queue
    };
    // The fit divides the pixels by the smaller of width / 320 and height / 480. For 1280x720
    // these are 4 and 1.5, giving 853.3 by 480 points; for 1080x2400 they are 3.375 and 5, giving
    // 320 by 711.1.
    const Window windows[] = {
        {"640x960", 640, {320, 480}, false},
        {"320x480", 320, {320, 480}, false},
        {"640x1136", 640, {320, 568}, false},
        {"1080x2400", 1080, {320, 2400.0f / 3.375f}, false},
        {"1280x720", 1280, {1280.0f / 1.5f, 480}, true},
    };
    const std::vector<std::string> savedFolders = engine::Files::getInstance()->resourceFolders();
    // The first hint measured at a window sets the reference, and later levels and both languages
    // are compared with it.
    std::map<std::string, Vec2> placeOf;  // the box's middle at each window
    GameManager* manager = GameManager::getInstance();
    int hinted = 0;
    float smallestType = 100;
    size_t mostLines = 0;
    for (int number = 1; number <= manager->getLevelsCount(); ++number) {
        const LevelDefinition level = manager->getLevel(number);
        if (level.hint.empty()) continue;
        ++hinted;
        for (const char* language : {"en", "ru"}) {
            Localization::getInstance()->setLanguage(language);
            // The empty fallback makes a missing translation fail the next check, naming the level
            // and the language.
            const std::string text = Localization::getInstance()->getString("Hints/" + level.hint, "");
            ASSERT_FALSE(text.empty()) << "level " << number << " " << language;
            for (const Window& window : windows) {
                SCOPED_TRACE("level " + std::to_string(number) + ", " + language + ", " + window.name);
                // The pixels per point pick the art and the glyph sizes the launcher would.
                ProgressHUD::setScreenWidthInDpSource([&] { return window.pixelWidth / 2; });
                // The order matters: the app is reset, then the window size and the art scale are
                // set, and only then is the layout loaded, so that it is built for this window.
                engine::App::getInstance().reset();
                engine::App::getInstance().setDesignSize(window.points);
                GameApplication::applyScaleFactorForFrameWidth(window.pixelWidth, window.points.width);
                game = GameScene::loadFromLayout();
                ASSERT_NE(game, nullptr);
                engine::Scene* stage = engine::Scene::create();
                stage->addChild(game.get());
                engine::App::getInstance().start(stage);
                game->prepareLevel(level);
                RefPtr<ProgressHUD> hud;
                for (Node* child : game->getChildren())
                    if (auto* found = dynamic_cast<ProgressHUD*>(child)) hud = found;
                ASSERT_TRUE(hud);
                frames(40);  // the queue has moved up and the box has popped in
                engine::Label* label = hud->getContent()->getInfoLabel();
                ASSERT_EQ(label->getString(), text);
                const engine::Rect box = worldBox(hud->getContent()->getBackgroundNode());

                // Clear of the playfield.
                const Vec2 centre = game->getCentreMarker()->localToWorld(Vec2::ZERO);
                double rings = 0;
                for (const OrbitNodeHelper& orbit : game->getOrbits())
                    for (const auto& segment : orbit.getNodes())
                        rings = std::max(rings, outerReach(segment.get()));
                EXPECT_FALSE(touchesCircle(box, centre, float(rings))) << "the rings";
                EXPECT_FALSE(box.intersectsRect(worldBox(game->getCentralNode()))) << "the disc";
                EXPECT_FALSE(box.intersectsRect(worldBox(game->getNumberLabel()))) << "the level number";
                EXPECT_FALSE(box.intersectsRect(worldBox(game->getBullets().back().get())))
                    << "the next bullet";
                // In the side column the box must miss the whole queue. In the bottom band it lies
                // over the slots of later bullets, so only the next one has to stay clear.
                if (window.besideThePlayfield) {
                    for (const auto& bullet : game->getBullets())
                        EXPECT_FALSE(box.intersectsRect(worldBox(bullet.get()))) << "the bullet queue";
                }
                EXPECT_TRUE(box.getMinX() >= 0 && box.getMinY() >= 0 &&
                            box.getMaxX() <= window.points.width && box.getMaxY() <= window.points.height)
                    << "inside the window";

                // One place for every level and language.
                const Vec2 middle(box.getMidX(), box.getMidY());
                // emplace leaves an existing entry alone and returns it, so the very first
                // measurement is compared with itself and later ones with that first.
                const auto [known, first] = placeOf.emplace(window.name, middle);
                EXPECT_LT(known->second.distance(middle), 0.5f)
                    << "the place moved from " << known->second.x << "," << known->second.y << " to "
                    << middle.x << "," << middle.y;

                // Readable: type, lines, no column of lone words.
                const float type = label->getFontSize() * hud->getBoxScale();
                smallestType = std::min(smallestType, type);
                EXPECT_GE(type, GameScene::HINT_MIN_TYPE_SIZE - 0.01f) << "type on screen, points";
                const std::vector<std::string>& lines = label->getLines();
                mostLines = std::max(mostLines, lines.size());
                EXPECT_LE(lines.size(), size_t(GameScene::HINT_MAX_LINES));
                // The last line may be a single word and is skipped. Writing i + 1 < size also
                // keeps an empty list from wrapping the unsigned subtraction.
                for (size_t i = 0; i + 1 < lines.size(); ++i)
                    EXPECT_NE(lines[i].find(' '), std::string::npos)
                        << "a lone word on line " << i << ": " << lines[i];
            }
        }
    }
    // Without this check the test would pass having examined nothing if no level had a hint.
    EXPECT_GT(hinted, 0) << "the shipped levels carry hints";
    std::printf("hint type on screen from %.2f points, at most %zu lines\n", smallestType, mostLines);
    // The windows above changed the scale factor, the resource folders and the language for the
    // whole process, so they are restored for the tests that follow.
    engine::App::getInstance().setContentScaleFactor(1);
    engine::Files::getInstance()->setResourceFolders(savedFolders);
    Localization::getInstance()->setLanguage("en");
    Localization::sAvailableLanguages = savedLanguages;
    ProgressHUD::setScreenWidthInDpSource(nullptr);
    ProgressHUD::setDefaultLayout("");
}

namespace {

TEST_F(GameSceneTest, AWinRecordsTheSceneOwnLevelWhateverTheCurrentLevelBecameMeanwhile) {
    struct Case {
        const char* name;
        int played;             // the level on screen
        int currentMidLevel;    // the current level when the win comes
        int completedMidLevel;  // the stored completed count by then
        int completedAfter, currentAfter;
    };
    // A win raises the completed count to the scene's level if that is higher, and the current
    // level to the one after it if that lies further on. Replaying 3 with 8 completed and 9
    // current changes neither, since 3 < 8 and 4 < 9; winning 4 with 3 completed gives 4 and 5.
    const Case cases[] = {
        // Opening the reminder while level 7 is up completes 7 and makes 8 current: the win
        // must not complete 8, which was never played.
        {"reminder opened mid-level", 7, 8, 7, 7, 8},
        // A replayed lower level does not pull the current level back.
        {"replay below the current level", 3, 9, 8, 8, 9},
        {"nothing changed meanwhile", 4, 4, 3, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored count starts from zero for each case, so one case's progress cannot satisfy
        // the next.
        engine::UserDefaults::getInstance()->setIntegerForKey(GameManager::COMPLETED_LEVELS_KEY, 0);
        GameManager::getInstance()->setCurrentLevel(c.played);
        GameScene* scene = makeScene();
        scene->prepareLevel(levelFrom(R"({
            "orbits": [{"speed": 0.1, "segments": [{"size": 0.2, "color": 3}]}], "bullets": [3]})",
                                      c.played));
        frames(40);
        // Progress is changed after the level was prepared and before the hit, so the scene must
        // rely on the number it was given, not on the manager's current level.
        GameManager::getInstance()->setLevelCompleted(c.completedMidLevel);
        GameManager::getInstance()->setCurrentLevel(c.currentMidLevel);
        // The pointer is taken while the bullet is still last in the queue, because sendBullet
        // removes it from there.
        Node* bullet = scene->getBullets().back();
        scene->sendBullet();
        testing_support::LogCapture log;
        scene->onBulletCollideWithSegment(bullet, scene->getOrbits()[0].getNodes()[0]);
        EXPECT_TRUE(log.contains("GameScene: level " + std::to_string(c.played) + " won"));
        EXPECT_EQ(GameManager::getInstance()->getCompletedLevelsCount(), c.completedAfter);
        EXPECT_EQ(GameManager::getInstance()->getCurrentLevelNumber(), c.currentAfter);
        TearDown();
        SetUp();
    }
}

}  // namespace
