#pragma once
// The screen on which a level is played.
//
//     engine::App::getInstance().show(GameScene::createScene(false));
// createScene reads "UI/Game/Scene.ccbi" (root class "GameScene"; members "CentreMarker",
// "GameplayNode", "NumberLabel"; timelines "Victory" and "GameOver") and prepares the current
// level of GameManager. Each tap fires the next bullet; a bullet that strikes a segment of its
// colour destroys it, any other contact loses; the last bullet's matching hit wins. The level
// ends once: contacts after the end change nothing. When the end timeline completes the main menu
// follows (through a green fade after a win, red after a loss), with an interstitial, the rate
// dialog or the cross-promotion dialog; a level-ended handler replaces that (tools, tests).
//
// With forScreenshot the level is only laid out (all bullets in their slots, no physics, no taps).
#include <functional>
#include <string>
#include <vector>

#include "Classes/Autoplayer.h"
#include "Classes/GameContactListener.h"
#include "Classes/GamePhysicsHelper.h"
#include "Classes/LevelDefinition.h"
#include "Classes/OrbitNodeHelper.h"
#include "UI/ProgressHUD.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"

namespace engine {
class Label;
class Scene;
}  // namespace engine

class GameScene : public engine::Node,
                  public engine::LayoutMemberAssigner,
                  public engine::LayoutNodeLoadedListener,
                  public GameContactListener {
public:
    enum State : int32_t {
        NOT_PLAYING = 0,
        PLAYING = 1,
        ENDED = 2,
    };
    enum class Outcome { Victory, GameOver };

    /// Fade durations and spacing of the game-over sequence, seconds.
    static constexpr float SEGMENT_FADE_START = 0.1f;
    static constexpr float SEGMENT_FADE_STEP = 0.12f;
    static constexpr float SEGMENT_FADE_DURATION = 0.25f;
    static constexpr float BULLET_FADE_STEP = 0.1f;
    static constexpr float BULLET_FADE_DURATION = 0.3f;
    static constexpr float GAME_OVER_TIMELINE_DELAY = 0.33f;
    /// Fade of a destroyed segment, seconds.
    static constexpr float SEGMENT_HIT_FADE = 0.07f;
    /// The nodes the "Victory" timeline ends on: a check where the disc was and "Level N cleared".
    static constexpr const char* CLEARED_BADGE = "ClearedBadge";
    static constexpr const char* CLEARED_LABEL = "ClearedLabel";
    /// Points kept free around the hint's place: to the window's edges and to the playfield.
    static constexpr float HINT_MARGIN = 4.0f;
    /// The hint's type on screen is never smaller (points), nor does it take more lines.
    static constexpr float HINT_MIN_TYPE_SIZE = 12.0f;
    static constexpr int HINT_MAX_LINES = 4;
    /// The playfield's width, points: the rings stay within it, centred on the window.
    static constexpr float PLAYFIELD_WIDTH = 320.0f;
    /// Beside the playfield, a column at least this wide (points) takes the hint.
    static constexpr float HINT_MIN_COLUMN_WIDTH = 240.0f;

    static GameScene* create();
    /// The game scene of the running scene, or null.
    static GameScene* getRunning();
    /// The scene of the current level (see above), or of level `levelNumber` when it is above 0;
    /// an empty scene, logged, if the layout is broken.
    static engine::Scene* createScene(bool forScreenshot, int levelNumber = 0);
    /// The scene node read from its layout, members bound, no level yet (autoreleased; null when
    /// the layout is broken).
    static GameScene* loadFromLayout();
    ~GameScene() override;

    /// Runs when the end timeline ("Victory" or "GameOver") of a scene completes. An empty
    /// handler restores the default: the main menu and the offers after a level (showMainMenu).
    using LevelEndedHandler = std::function<void(GameScene* scene, Outcome outcome)>;
    static void setLevelEndedHandler(LevelEndedHandler handler);
    /// Draw the physics shapes over the playfield of every scene prepared from now on.
    static void setShowsPhysics(bool shows) { showsPhysics = shows; }
    static bool getShowsPhysics() { return showsPhysics; }
    /// Levels started in this run (screenshot builds do not count).
    static int getPlayedCount() { return playedCount; }
    /// What follows a level: a new main menu through a fade of 0.3 s (green after a win, red after
    /// a loss); then AdsManager::fireEvent() (after a win only when "ads_on_victory" is true) and,
    /// when no interstitial showed, showRateDialog after a win or showCrossPromoDialog after a loss.
    static void showMainMenu(Outcome outcome);
    /// After a won level: may add the rate dialog to the menu scene (PostLevelOffers has the
    /// rules). Answers whether it did.
    static bool showRateDialog(engine::Node* menuScene);
    /// After a lost level with no interstitial: may add the cross-promotion dialog.
    static bool showCrossPromoDialog(engine::Node* menuScene);

    // [SECTION] Layout
    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;

    // [SECTION] Playing
    void prepareLevel(const LevelDefinition& level);
    /// Slot i of the queue; slot 0 is the firing position.
    engine::Vec2 getPositionForBullet(int index) const;
    void placeBulletsAtProperPositions(float duration);
    /// A tap while playing: tap-driven speeds move on, the next bullet flies, the tap sounds.
    void sendBullet();
    void gameOver(engine::Node* culprit);
    void victory();

    void onBulletCollideWithSegment(engine::Node* bullet, engine::Node* segment) override;
    void onBulletCollideWithCentre(engine::Node* bullet, engine::Node* centre) override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // [SECTION] State (tests, the autoplayer, the debug overlay)
    State getState() const { return state_; }
    bool isForScreenshot() const { return forScreenshot_; }
    void setForScreenshot(bool forScreenshot) { forScreenshot_ = forScreenshot; }
    float getScale() const { return scale_; }
    GamePhysicsHelper* getPhysics() const { return physics_.get(); }
    const std::vector<OrbitNodeHelper>& getOrbits() const { return orbits_; }
    /// The queue; the last element fires next.
    const std::vector<engine::RefPtr<engine::Node>>& getBullets() const { return bullets_; }
    engine::Node* getGameplayNode() const { return gameplayNode_.get(); }
    engine::Node* getCentreMarker() const { return centreMarker_.get(); }
    engine::Label* getNumberLabel() const { return numberLabel_.get(); }
    engine::Node* getCentralNode() const { return centralNode_.get(); }
    int getLevelNumber() const { return levelNumber_; }
    Autoplayer::View getAutoplayView() const;
    /// Where a hint goes, the same for every level of a window shape: in a wide window the
    /// column left of the playfield, the box as tall as its message and level with the disc;
    /// otherwise a band along the bottom, as wide as the playfield and under the bullet about to
    /// fire, that the box fills. Neither reaches the rings, the disc, the number or that bullet;
    /// the band covers the waiting bullets, since no other room of an upright window holds a
    /// readable hint once the rings are large.
    struct HintPlace {
        engine::Rect room;  // this node's points
        ProgressHUD::BoxHeight height = ProgressHUD::BoxHeight::Message;
    };
    HintPlace getHintPlace() const;

protected:
    GameScene() = default;
    bool init() override;

private:
    void endLevel(Outcome outcome);
    /// The hint box in the window's hint place (getHintPlace), type and lines as the HINT_
    /// constants allow; the level's first tap dismisses it and fires all the same.
    void showHint(const std::string& hint);

    static int playedCount;
    static bool showsPhysics;
    static LevelEndedHandler levelEndedHandler;

    engine::RefPtr<engine::Label> numberLabel_;
    engine::RefPtr<engine::Node> gameplayNode_;
    engine::RefPtr<engine::Node> centreMarker_;
    engine::RefPtr<GamePhysicsHelper> physics_;
    std::vector<OrbitNodeHelper> orbits_;
    std::vector<engine::RefPtr<engine::Node>> bullets_;
    State state_ = NOT_PLAYING;
    bool forScreenshot_ = false;
    float scale_ = 1.0f;
    engine::RefPtr<engine::Node> centralNode_;
    /// Bullets fired and still on stage (flying or bouncing away from a hit), and the one whose
    /// contact ended the level.
    std::vector<engine::RefPtr<engine::Node>> fired_;
    engine::RefPtr<engine::Node> strikingBullet_;
    int levelNumber_ = 0;
    float lastFrameTime_ = 0;  // seconds; the autoplayer forecasts with it
};
