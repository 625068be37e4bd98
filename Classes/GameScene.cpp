// The game scene.
//
// [SECTION] Creation and layout binding
// [SECTION] Building the level
// [SECTION] Taps and the bullet queue
// [SECTION] Contacts and the end of a level
// [SECTION] Frames
#include "Classes/GameScene.h"

#include <algorithm>
#include <cmath>

#include "Classes/ChipmunkDebugNode.h"
#include "Classes/GameManager.h"
#include "Classes/GameObjectCreationHelper.h"
#include "Classes/MainMenuScene.h"
#include "Classes/PostLevelOffers.h"
#include "Classes/Pseudo3DNode.h"
#include "Classes/R.h"
#include "Support/ads/AdsManager.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/Localization.h"
#include "Support/gamekit/GameCenter.h"
#include "Support/net/AppSettings.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutAnimationRunner.h"
#include "UI/ProgressHUD.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/Audio.h"
#include "engine/render/Label.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

// Builds a level from its definition, turns taps into shots and decides from contacts whether the
// level is won or lost. The layout is read first, which binds the nodes and fixes the scale;
// prepareLevel then fills the playfield and, outside screenshot mode, starts play. From there the
// frame update turns the rings and steps the physics world, whose contact callbacks lead to
// victory or gameOver. Both move the state to ENDED, which later taps and contacts check, and both
// reach endLevel through a timeline. The waiting queue is stored back to front, so its last
// element is the bullet that fires next.
int GameScene::playedCount = 0;
bool GameScene::showsPhysics = false;
GameScene::LevelEndedHandler GameScene::levelEndedHandler;

namespace {

void playSound(const char* file) {
    engine::Audio::getInstance().playSound(file);
}

}  // namespace

// [SECTION] Creation and layout binding

bool GameScene::showRateDialog(engine::Node* menuScene) {
    return PostLevelOffers::offerRateDialog(menuScene);
}

bool GameScene::showCrossPromoDialog(engine::Node* menuScene) {
    return PostLevelOffers::offerCrossPromoDialog(menuScene);
}

GameScene* GameScene::create() {
    return createAndInit<GameScene>();
}

GameScene* GameScene::getRunning() {
    return GuiUtils::findInRunningScene<GameScene>();
}

bool GameScene::init() {
    return Node::init();
}

GameScene::~GameScene() = default;

void GameScene::setLevelEndedHandler(LevelEndedHandler handler) {
    levelEndedHandler = std::move(handler);
}

// Registers a loader for the class name "GameScene" so that the root of the layout is built as
// this type. A root of another type, or a failed read, makes the cast yield null, which
// createScene answers with an empty scene.
GameScene* GameScene::loadFromLayout() {
    engine::LayoutReader reader;
    reader.getLoaderRegistry().add("GameScene", engine::NodeLoader::forClass<GameScene>());
    Node* root = reader.readFile(R::UI::Game::SCENE, nullptr);
    auto* game = dynamic_cast<GameScene*>(root);
    ENGINE_ASSERT(game != nullptr, "UI/Game/Scene.ccbi must have a root of class \"GameScene\"");
    return game;
}

engine::Scene* GameScene::createScene(bool forScreenshot, int levelNumber) {
    engine::Scene* scene = engine::Scene::create();
    GameScene* game = loadFromLayout();
    if (!game) return scene;
    // Must come before prepareLevel, which reads the flag to choose between a static layout and a
    // playable level.
    game->setForScreenshot(forScreenshot);
    GameManager* manager = GameManager::getInstance();
    game->prepareLevel(manager->getLevel(levelNumber > 0 ? levelNumber : manager->getCurrentLevelNumber()));
    scene->addChild(game);
    return scene;
}

// Claims members only when this node is their target. Returning false leaves a name unclaimed, so
// a new layout member needs its own branch here.
bool GameScene::onAssignLayoutMember(engine::Ref* target, const std::string& memberName, Node* node) {
    if (target != this) return false;
    if (memberName == "CentreMarker") {
        ENGINE_ASSERT(node != nullptr,
                      "GameScene: member \"CentreMarker\" has no node in UI/Game/Scene.ccbi");
        centreMarker_ = node;
        return true;
    }
    if (memberName == "GameplayNode") {
        ENGINE_ASSERT(node != nullptr,
                      "GameScene: member \"GameplayNode\" has no node in UI/Game/Scene.ccbi");
        gameplayNode_ = node;
        return true;
    }
    if (memberName == "NumberLabel") {
        numberLabel_ = engine::layoutMemberCast<engine::Label>(node, memberName, "Label");
        ENGINE_ASSERT(numberLabel_ != nullptr,
                      "GameScene: member \"NumberLabel\" must be a Label in UI/Game/Scene.ccbi");
        return true;
    }
    return false;
}

void GameScene::onNodeLoaded(Node*, engine::NodeLoader*) {
    // The scale shrinks the game on short windows: a height of 416 gives 416 / 520 = 0.8, 480
    // gives 480 / 500 = 0.96, and 500 or more gives 1. It has to be known before prepareLevel,
    // which sizes the disc, rings and bullets with it.
    float h = getContentSize().height;
    if (h < 450)
        scale_ = h / 520;
    else if (h < 500)
        scale_ = h / 500;
    else
        scale_ = 1.0f;

    auto* listener = engine::TouchListener::create();
    // A shot leaves on press, not on release. The state check keeps screenshot layouts and ended
    // levels from firing.
    listener->onPress = [this](engine::Touch*, engine::Event*) {
        if (state_ == PLAYING) sendBullet();
        return true;
    };
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);

    // The back key leaves the level for the menu; the level counts as neither won nor lost.
    auto* back = engine::EventListenerBack::create([this] {
        if (forScreenshot_) return false;
        // An ended level is already on its way to the menu; a second menu would repeat the end flow.
        if (state_ == ENDED) return true;
        if (engine::App::getInstance().showUnlessChanging(MainMenuScene::createScene,
                                                          MainMenuScene::FADE_DURATION, engine::Rgb8::WHITE))
            engine::log("GameScene: level %d left with the back key", levelNumber_);
        return true;
    });
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(back, this);
}

// [SECTION] Building the level

void GameScene::prepareLevel(const LevelDefinition& level) {
    levelNumber_ = level.number;
    if (!forScreenshot_) {
        Analytics::getInstance()->sendEvent("Game", "Play Level", std::to_string(level.number), level.number);
        ++playedCount;
    }
    // Drops what an earlier call left behind, so the queue and the rings hold nodes of this level
    // alone. The playfield's children go a few lines below.
    orbits_.clear();
    bullets_.clear();
    fired_.clear();
    strikingBullet_ = nullptr;
    if (!gameplayNode_ || !centreMarker_) {
        ENGINE_ASSERT(false,
                      "GameScene::prepareLevel needs the layout's \"GameplayNode\" and \"CentreMarker\"");
        return;
    }
    gameplayNode_->removeAllChildren();
    if (numberLabel_) numberLabel_->setString(std::to_string(level.number));

    GameObjectCreationHelper factory;
    const Vec2 centre = centreMarker_->getPosition();
    // Sizes are rounded to whole points, the disc down and the rings up. With radius 80 and scale
    // 1 the disc gets floor(79.99) = 79 and the first ring starts at 82; at scale 0.8 the disc
    // gets floor(63.992) = 63.
    const float centreRadius = std::floor((level.radius - 0.01f) * scale_);
    float ringStart = centreRadius + 3;
    // What the end timelines draw on the disc (its cracks) is drawn for the default radius of 80.
    centreMarker_->setScale(centreRadius / 80);

    for (const OrbitDefinition& definition : level.orbits) {
        OrbitDefinition orbit = definition;
        // Taking off 0.01 before rounding up keeps a tiny float excess from adding a whole point:
        // width 20 gives ceil(19.99) = 20. The scaled width goes into a copy because the level
        // definition is const.
        const float width = std::ceil((definition.width - 0.01f) * scale_);
        orbit.width = width;
        OrbitNodeHelper driver;
        driver.setSpeed(definition.speed);
        for (const RefPtr<Node>& segment : factory.createSegments(orbit, ringStart)) {
            segment->setPosition(centre);
            gameplayNode_->addChild(segment.get());
            driver.addNode(segment.get());
            if (auto* shaded = dynamic_cast<Pseudo3DNode*>(segment.get())) shaded->extractShadow();
        }
        // Rings are stacked outwards with a gap of 5 points: a ring that starts at 82 and is 20
        // wide puts the next one at 107. orbits_ therefore runs from the innermost ring to the
        // outermost, an order gameOver relies on.
        ringStart += width + 5;
        orbits_.push_back(driver);
    }

    for (size_t i = 0; i < level.bullets.size(); ++i) {
        // In play, bullets start small and below the bottom edge, and
        // placeBulletsAtProperPositions later slides them into their slots and enlarges the first.
        // A screenshot runs no such actions, so there they are put straight into their slots and
        // the first is left out of the shrinking.
        Node* bullet = factory.createBullet(level.bullets[i], scale_);
        if (forScreenshot_)
            bullet->setPosition(getPositionForBullet(int(i)));
        else
            bullet->setPosition(Vec2(getContentSize().width / 2, -20));
        if (!(forScreenshot_ && i == 0)) bullet->setScale(scale_ * 0.65f);
        gameplayNode_->addChild(bullet);
        bullets_.emplace_back(bullet);
    }
    // Puts the first bullet of the definition at the back, where a shot can take it with pop_back:
    // A, B, C becomes C, B, A and A fires first. This must follow the loop above, whose index is
    // still the slot number.
    std::reverse(bullets_.begin(), bullets_.end());
    fired_.reserve(bullets_.size());  // a shot moves its bullet there without taking heap

    Node* central = factory.createCentralNodeWithRadius(centreRadius, centre);
    central->setLocalZOrder(101);
    gameplayNode_->addChild(central);
    centralNode_ = central;

    if (!forScreenshot_) {
        physics_ = factory.getPhysics();
        physics_->setContactListener(this);
        physics_->setBulletsSpeed(level.bulletsSpeed);
        placeBulletsAtProperPositions(0.5f);
        if (showsPhysics) gameplayNode_->addChild(ChipmunkDebugNode::create(physics_->getSpace()), 1000);
        // Set once the world, its listener and the queue are in place, because this state lets
        // taps fire and rings turn. Screenshot layouts never get here and stay in NOT_PLAYING.
        state_ = PLAYING;
        if (!level.hint.empty()) showHint(level.hint);
    }
}

void GameScene::showHint(const std::string& hint) {
    ProgressHUD* hud = ProgressHUD::create();
    if (!hud) return;  // the HUD has logged why
    hud->presentationParent = this;
    hud->setDissmissOnTouch(true);
    hud->setSwallowTouches(false);  // the tap that dismisses also fires
    const HintPlace place = getHintPlace();
    // Two opposite corners are converted rather than the origin alone, so the size of the box
    // follows any scaling between this node and the world.
    const Vec2 low = localToWorld(place.room.origin);
    const Vec2 high = localToWorld(Vec2(place.room.getMaxX(), place.room.getMaxY()));
    hud->setRooms({engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y)});
    hud->setRoomFit({.minTypeSize = HINT_MIN_TYPE_SIZE,
                     .maxLines = HINT_MAX_LINES,
                     .width = ProgressHUD::BoxWidth::Room,
                     .height = place.height});
    hud->showInfoWithStatus(Localization::getInstance()->getString("Hints/" + hint, ""));
}

GameScene::HintPlace GameScene::getHintPlace() const {
    const engine::Size size = getContentSize();
    const Vec2 centre = centreMarker_ ? centreMarker_->getPosition() : Vec2(size.width / 2, size.height / 2);
    const float margin = HINT_MARGIN;
    // The space left of the playfield, less one margin at the window's edge and one at the
    // playfield. With the centre at x = 512 it is 512 - 160 - 8 = 344, wide enough for the column;
    // at x = 284 it is 116, so the band is used.
    const float column = centre.x - PLAYFIELD_WIDTH / 2 - 2 * margin;
    if (column >= HINT_MIN_COLUMN_WIDTH) {
        // The shorter of the distances to the top and bottom edges is used both ways, which keeps
        // the room centred on the disc and inside the window.
        const float half = std::min(centre.y, size.height - centre.y) - margin;
        return {engine::Rect(margin, centre.y - half, column, 2 * half), ProgressHUD::BoxHeight::Message};
    }
    // Every bullet is built from the same layout, so the band does not move with the level.
    const float bulletHeight = bullets_.empty() ? 0 : bullets_.back()->getContentSize().height * scale_;
    // The band ends one margin below the bullet in the firing slot. With that slot at y = 100 and
    // a scaled bullet height of 24, top is 100 - 12 - 4 = 84 and the band is 80 points high; the
    // max below stops a very low slot from giving a negative height.
    const float top = getPositionForBullet(0).y - bulletHeight / 2 - margin;
    const float width = std::min(size.width, PLAYFIELD_WIDTH) - 2 * margin;
    return {engine::Rect(centre.x - width / 2, margin, width, std::max(0.0f, top - margin)),
            ProgressHUD::BoxHeight::Room};
}

Vec2 GameScene::getPositionForBullet(int index) const {
    float x = getContentSize().width / 2;
    float markerY = centreMarker_ ? centreMarker_->getPositionY() : 0;
    // The firing slot lies 200 points under the disc's centre but no higher than 130; only the
    // spacing of 40 is scaled. With the marker at y = 300 and scale 1, slot 0 is at 100 and slot 2
    // at 20; with the marker at 400 the cap puts slot 0 at 130.
    float y = std::min(markerY - 200, 130.0f) - float(index * 40) * scale_;
    return Vec2(x, y);
}

void GameScene::placeBulletsAtProperPositions(float duration) {
    // Slots are counted down because the queue is stored back to front: of three bullets, the
    // first element goes to slot 2 and the last to slot 0, where it also grows to full size.
    int n = int(bullets_.size()) - 1;
    for (const RefPtr<Node>& bullet : bullets_) {
        // Ends a slide that is still running, so quick taps do not leave two moves pulling the
        // same bullet to different slots.
        bullet->stopAllActions();
        if (n == 0) bullet->runAction(engine::ScaleTo::create(duration, scale_));
        bullet->runAction(
            engine::EaseInOut::create(engine::MoveTo::create(duration, getPositionForBullet(n)), 2.0f));
        --n;
    }
}

// [SECTION] Taps and the bullet queue

void GameScene::sendBullet() {
    // Runs for each tap while playing, even when the queue is empty and nothing can be fired.
    for (OrbitNodeHelper& orbit : orbits_) orbit.onTouch();
    if (physics_ && !bullets_.empty()) {
        // Holds its own reference while the bullet changes lists. The bullet leaves the queue
        // before the others are placed, so the next one takes slot 0 and the flying one is not
        // pulled back.
        RefPtr<Node> bullet = bullets_.back();
        physics_->sendBullet(bullet.get());
        fired_.push_back(bullet);
        bullets_.pop_back();
        placeBulletsAtProperPositions(0.2f);
    }
    playSound(R::Audio::TAP);
}

// [SECTION] Contacts and the end of a level

void GameScene::onBulletCollideWithCentre(Node* bullet, Node* centre) {
    // A level ends once: a bullet still in the air after the end changes nothing.
    if (state_ != PLAYING) return;
    // Recorded before gameOver, which reads it to leave this bullet out of the fading.
    strikingBullet_ = bullet;
    gameOver(centre);
}

void GameScene::onBulletCollideWithSegment(Node* bullet, Node* segment) {
    if (state_ != PLAYING || !bullet || !segment) return;
    const auto& a = bullet->getColor();
    const auto& b = segment->getColor();
    if (a.r == b.r && a.g == b.g && a.b == b.b) {
        // The body goes but the node stays on stage, so the segment can fade out and then remove
        // itself. This runs inside a physics step, where the world queues the removal until the
        // end of its update.
        physics_->removeNode(segment, true);
        segment->runAction(engine::Sequence::create(
            {engine::FadeTo::create(SEGMENT_HIT_FADE, 0), engine::RemoveSelf::create()}));
        if (bullets_.empty()) victory();
    } else {
        strikingBullet_ = bullet;
        gameOver(segment);
    }
}

void GameScene::gameOver(Node* culprit) {
    if (state_ == ENDED) return;
    // Called from a contact, this also skips the sub-steps left in the frame, so the bodies stay
    // where the losing hit found them.
    if (physics_) physics_->setStopped(true);
    state_ = ENDED;
    engine::log("GameScene: level %d lost on %s", levelNumber_,
                culprit == centralNode_.get() ? "the centre" : "a segment");

    // Collects the segments still on stage except the one that was hit; destroyed ones have no
    // parent any more. After the reversal the outermost ring fades first and the innermost last.
    std::vector<Node*> standing;
    for (const OrbitNodeHelper& orbit : orbits_)
        for (const RefPtr<Node>& node : orbit.getNodes())
            if (node->getParent() && node.get() != culprit) standing.push_back(node.get());
    std::reverse(standing.begin(), standing.end());
    // With three segments the waits are 0.1, 0.22 and 0.34 s, and delay ends at 0.46. The timeline
    // then starts at 0.46 + 0.33 = 0.79 s, 0.2 s after the last fade has finished.
    float delay = SEGMENT_FADE_START;
    for (Node* node : standing) {
        node->runAction(engine::Sequence::create({engine::Wait::create(delay),
                                                  engine::FadeOut::create(SEGMENT_FADE_DURATION),
                                                  engine::RemoveSelf::create()}));
        delay += SEGMENT_FADE_STEP;
    }

    // Reversed into firing order, so the bullet next in line fades first. These waits do not feed
    // into delay, so the length of the queue does not postpone the timeline.
    std::vector<RefPtr<Node>> queue(bullets_.rbegin(), bullets_.rend());
    float bulletDelay = 0;
    for (const RefPtr<Node>& bullet : queue) {
        bullet->runAction(engine::Sequence::create(
            {engine::Wait::create(bulletDelay), engine::FadeOut::create(BULLET_FADE_DURATION)}));
        bulletDelay += BULLET_FADE_STEP;
    }

    // The world has frozen: a bullet that was flying, or bouncing away from an earlier hit, would
    // hang in mid-air. It fades with the first of the queue; the striking bullet stays with the
    // culprit.
    for (const RefPtr<Node>& bullet : fired_)
        if (bullet->getParent() && bullet != strikingBullet_)
            bullet->runAction(engine::FadeOut::create(BULLET_FADE_DURATION));

    scheduleOnce(
        [this](float) {
            // The runner lives in this scene's animation manager, so the scene outlives it.
            LayoutAnimationRunner::run(this, "GameOver", [this] { endLevel(Outcome::GameOver); });
        },
        delay + GAME_OVER_TIMELINE_DELAY, "Replacement");
    playSound(R::Audio::LOSE);
}

void GameScene::victory() {
    if (state_ == ENDED) return;
    GameManager* manager = GameManager::getInstance();
    // The level this scene plays: the current level may have moved meanwhile (opening the
    // reminder completes the next level), and that one was never played here.
    const int level = levelNumber_;
    // The score submitted is the number of the level just won.
    GameKit::GameCenter::getInstance()->impl_submitScore(level,
                                                         AppSettings::getInstance()->getLeaderboardName());
    manager->setLevelCompleted(level);
    // Never back: a current level already past this one stays where it is.
    manager->setCurrentLevel(std::max(manager->getCurrentLevelNumber(), level + 1));
    // Stops the rings and makes later contacts count for nothing. Unlike gameOver it does not stop
    // the world, so bullets already in the air keep moving while the timeline plays.
    state_ = ENDED;
    engine::log("GameScene: level %d won", level);
    // The timeline ends on this line of text, so the fade to the menu leaves a finished level.
    if (auto* cleared = dynamic_cast<engine::Label*>(getChildByName(CLEARED_LABEL)))
        cleared->setString(Localization::getInstance()->getFormattedStringF(R::Strings::Game::LEVEL_CLEARED,
                                                                            "Level {} cleared", level));
    LayoutAnimationRunner::run(this, "Victory", [this] { endLevel(Outcome::Victory); });
    playSound(R::Audio::WIN);
}

void GameScene::endLevel(Outcome outcome) {
    if (levelEndedHandler)
        levelEndedHandler(this, outcome);
    else
        showMainMenu(outcome);
}

void GameScene::showMainMenu(Outcome outcome) {
    engine::Scene* menu = MainMenuScene::createScene();
    engine::App& app = engine::App::getInstance();
    if (outcome == Outcome::Victory) {
        const bool adsOnVictory = AppSettings::getInstance()->getValueForKeyPath({"ads_on_victory"}).asBool();
        // When the setting is off, the short circuit means no ad is requested after a win and the
        // rate dialog gets its chance. The dialog is offered to the menu before that scene is
        // shown, whereas after a loss the menu is shown first.
        if (!adsOnVictory || !AdsManager::getInstance()->fireEvent()) showRateDialog(menu);
        app.show(menu, 0.3f, engine::Rgb8(0, 255, 0));
    } else {
        app.show(menu, 0.3f, engine::Rgb8(255, 0, 0));
        if (!AdsManager::getInstance()->fireEvent()) showCrossPromoDialog(menu);
    }
}

// [SECTION] Frames

void GameScene::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    Analytics::getInstance()->trackScreenView("Game");
}

void GameScene::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void GameScene::update(float dt) {
    lastFrameTime_ = dt;
    // Rings turn before the world steps, because the world copies node positions into the
    // segments' bodies; the other way round, contacts would be tested against the rings of the
    // previous frame.
    if (state_ == PLAYING)
        for (OrbitNodeHelper& orbit : orbits_) orbit.update(dt);
    if (physics_) physics_->update(dt);
}

Autoplayer::View GameScene::getAutoplayView() const {
    // The view borrows the rings, world and bullet through plain pointers, so it must not be kept
    // beyond this scene or across a change to the queue.
    Autoplayer::View view;
    view.physics = physics_.get();
    view.orbits = &orbits_;
    view.nextBullet = bullets_.empty() ? nullptr : bullets_.back().get();
    view.firingPosition = getPositionForBullet(0);
    view.playing = state_ == PLAYING;
    // Before the first frame no time has been measured, so the app's nominal frame interval stands
    // in.
    view.frameTime =
        lastFrameTime_ > 0 ? lastFrameTime_ : float(engine::App::getInstance().getAnimationInterval());
    return view;
}
