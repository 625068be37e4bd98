#pragma once
// The home screen: the big play button with the current level, skip and levels buttons, and the
// round sound, share, rate and leaderboard buttons.
//
//     engine::App::getInstance().show(MainMenuScene::createScene(), 0.3f, engine::Rgb8::WHITE);
// createScene reads "UI/MainMenu/Background.ccbi" for the whole window and "UI/MainMenu/Scene.ccbi"
// (root class "MainMenuScene") for the box at the top of the window (see getMenuBox); on windows
// taller than that box the rows move down into the spare height below it, each by the fraction
// its "spread" custom property gives (0 stays, 1 keeps its distance to the window's bottom). The root
// binds the members "PlayButton", "SkipButton", "LevelsButton", "RateButton", "LeaderboardButton",
// "ShareButton" and "ToggleSoundButton", each a LayoutButton; a missing one is logged and left
// out. The level number on the play button is the current level when the menu is built.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"

namespace engine {
class Scene;
}  // namespace engine

class LayoutButton;

class MainMenuScene : public engine::Node,
                      public engine::LayoutMemberAssigner,
                      public engine::LayoutNodeLoadedListener {
public:
    /// The greatest height of the menu's box, points.
    static constexpr float MAX_BOX_HEIGHT = 530;
    /// Scene changes fade through white for this long, seconds.
    static constexpr float FADE_DURATION = 0.3f;
    /// Volumes with sound on (music, effects); both are 0 with sound off.
    static constexpr float MUSIC_VOLUME = 0.075f;
    static constexpr float EFFECTS_VOLUME = 0.45f;

    static MainMenuScene* create();
    /// A new scene with the background and the menu; callers change to it themselves.
    static engine::Scene* createScene();
    /// The menu's box in a window of `window` points: as wide as the window, at most
    /// MAX_BOX_HEIGHT high, hugging the top (extra height of tall windows stays below it).
    static engine::Rect getMenuBox(engine::Size window);
    /// The menu of the running scene, or null.
    static MainMenuScene* getRunning();

    /// The stored sound setting ("KTVolumeEnabled") applied to the audio engine's volumes.
    static void applyVolumeSetting();

    void play();
    void chooseLevel();
    void showSkipOptions();
    void showLeaderboards();
    void rate();
    /// Shares a picture of the current level, drawn through GameScene::createScene(true).
    void share(LayoutButton* button);
    void updateVolumeButton(LayoutButton* button);
    void toggleVolume(LayoutButton* button);
    /// Moves each node with a "spread" fraction down by that fraction of `spareHeight` (points
    /// below the menu's box), so the rows fill a tall window without being stretched.
    void spreadRows(float spareHeight);

    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    bool onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                      const engine::Variant& value) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;
    void onEnter() override;

protected:
    MainMenuScene() = default;

private:
    /// Members bound so far, one bit per name of the member table.
    unsigned boundMembers_ = 0;
    /// Nodes of the menu's own tree with their "spread" fraction; the tree owns them.
    struct SpreadRow {
        engine::Node* node;
        float fraction;
    };
    std::vector<SpreadRow> spreadRows_;
};
