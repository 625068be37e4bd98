// The main menu.
//
// [SECTION] Creation and layout binding
// [SECTION] Actions
// [SECTION] Sound
// [SECTION] Share
#include "Classes/MainMenuScene.h"

#include <algorithm>
#include <cmath>

#include "Classes/ColourShapes.h"
#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "Classes/LevelSelectionScene.h"
#include "Classes/R.h"
#include "Classes/SkipLevelDialog.h"
#include "Support/analytics/Analytics.h"
#include "Support/data/Localization.h"
#include "Support/gamekit/GameCenter.h"
#include "Support/net/AppSettings.h"
#include "Support/social/ShareManager.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutButton.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Audio.h"
#include "engine/platform/UrlOpener.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

using engine::Node;

namespace {

/// The members the menu configures, in the order of the bits of boundMembers_.
enum Member : unsigned {
    // These values index MEMBER_NAMES and MEMBER_REQUIRED as well as numbering bits, so a new
    // member goes into the same position in all three lists, before MemberCount, and needs a case
    // in onAssignLayoutMember.
    Play,
    Skip,
    Levels,
    Rate,
    Leaderboard,
    Share,
    ToggleSound,
    ToggleShapes,
    MemberCount
};
// The texts must match the member names in the layout exactly. The position where a name is found
// here becomes its Member value.
constexpr const char* MEMBER_NAMES[MemberCount] = {"PlayButton",        "SkipButton",        "LevelsButton",
                                                   "RateButton",        "LeaderboardButton", "ShareButton",
                                                   "ToggleSoundButton", "ToggleShapesButton"};
/// Play, skip, levels, rate and leaderboard must be there: their absence is a layout fault.
constexpr bool MEMBER_REQUIRED[MemberCount] = {true, true, true, true, true, false, false, false};

/// The colour-blind shapes switch shows what is on now.
void updateShapesButton(LayoutButton* button) {
    // Reads the current state each time, so the same call serves the first display and the update
    // after a toggle.
    button->setIcon(ColourShapes::isOn() ? R::Images::Menu::SHAPES_ON_IMG : R::Images::Menu::SHAPES_OFF_IMG);
}

const engine::Rgb8 FADE_COLOUR = engine::Rgb8::WHITE;

// Has to run before a layout that names these classes is read; createScene calls it first for that
// reason.
void registerLoaders() {
    engine::LoaderRegistry& loaders = engine::LoaderRegistry::getShared();
    loaders.registerClass<MainMenuScene>("MainMenuScene");
    loaders.registerClass<GameScene>("GameScene");
}

std::string localized(const char* key, const std::string& fallback = "") {
    return Localization::getInstance()->getString(key, fallback);
}

}  // namespace

// [SECTION] Creation and layout binding

MainMenuScene* MainMenuScene::create() {
    return createAndInit<MainMenuScene>();
}

// The box takes the full width and is aligned to the top of the window, as y grows upwards. With a
// maximum of 530, a 320 by 568 window gives a height of 530 at y 38, while one 480 high is filled
// from y 0.
engine::Rect MainMenuScene::getMenuBox(engine::Size window) {
    const float height = std::min(window.height, MAX_BOX_HEIGHT);
    return engine::Rect(0, window.height - height, window.width, height);
}

engine::Scene* MainMenuScene::createScene() {
    registerLoaders();
    engine::Scene* scene = engine::Scene::create();
    const engine::Size window = engine::App::getInstance().designSize();
    {
        engine::LayoutReader reader;
        // Read at the full window size, not the menu's box, so it also covers the strip below the
        // box. Order -1 draws it behind the menu, and the menu still appears if it cannot be read.
        if (Node* background = reader.readFile(R::UI::MainMenu::BACKGROUND, nullptr, window))
            scene->addChild(background, -1);
    }
    const engine::Rect box = getMenuBox(window);
    engine::LayoutReader reader;
    Node* menu = reader.readFile(R::UI::MainMenu::SCENE, nullptr, box.size);
    if (!menu) return scene;  // the reader has logged why
    ENGINE_ASSERT(dynamic_cast<MainMenuScene*>(menu) != nullptr,
                  "UI/MainMenu/Scene.ccbi must have a root of class \"MainMenuScene\"");
    // The layout was sized to the box, so the node has to be moved to the box's origin to line up
    // with the top of the window.
    menu->setPosition(box.origin);
    // Must follow readFile, which is when onAssignLayoutCustomProperty collects the rows. The
    // argument is the height of the strip below the box: 568 - 530 = 38.
    static_cast<MainMenuScene*>(menu)->spreadRows(window.height - box.size.height);
    scene->addChild(menu);
    return scene;
}

MainMenuScene* MainMenuScene::getRunning() {
    return GuiUtils::findInRunningScene<MainMenuScene>();
}

bool MainMenuScene::onAssignLayoutMember(engine::Ref* target, const std::string& memberName, Node* node) {
    // Names meant for another target, or not in the table, are left unclaimed by returning false.
    if (target != this) return false;
    const auto* found = std::find(std::begin(MEMBER_NAMES), std::end(MEMBER_NAMES), memberName);
    if (found == std::end(MEMBER_NAMES)) return false;
    // The distance from the start of the table is the enum value: "LevelsButton" is the third
    // entry, so it gives 2, which is Levels.
    const auto member = Member(found - std::begin(MEMBER_NAMES));
    auto* button = engine::layoutMemberCast<LayoutButton>(node, memberName, "LayoutButton");
    if (!button) {
        if (MEMBER_REQUIRED[member])
            ENGINE_ASSERT(button != nullptr, "MainMenuScene: this member must be a LayoutButton");
        // The name is this menu's even though the node is not a LayoutButton, so it is claimed.
        // Its bit stays clear, and onNodeLoaded reports it as missing.
        return true;
    }
    // Set only after the cast has succeeded. Levels has the value 2 and therefore sets the bit
    // worth 4.
    boundMembers_ |= 1u << member;
    switch (member) {
        case Play: {
            GameManager* game = GameManager::getInstance();
            // Used for the title and the log line only. The click goes through play, which takes
            // no level, so this number is not what selects the level.
            const int level = game->getCurrentLevelNumber();
            // After the last level there is no next one: the button says so and replays it.
            const bool allDone = game->getCompletedLevelsCount() >= game->getLevelsCount();
            button->setTitle(Localization::getInstance()->getFormattedString(
                allDone ? R::Strings::Menu::ALL_DONE : R::Strings::Menu::LEVEL_NUMBER, level));
            engine::logVerbose("MainMenuScene: the play button opens level %d", level);
            button->onClick = [this] { play(); };
            break;
        }
        case Skip:
            button->setTitle(localized(R::Strings::Menu::SKIP));
            button->onClick = [this] { showSkipOptions(); };
            // With every level completed there is nothing left to skip.
            button->setEnabled(SkipLevelDialog::isSkipOffered());
            break;
        case Levels:
            button->setTitle(localized(R::Strings::Menu::LEVELS));
            button->onClick = [this] { chooseLevel(); };
            break;
        case Rate:
            button->setIcon(R::Images::Menu::RATE_IMG);
            button->onClick = [this] { rate(); };
            break;
        case Leaderboard:
            button->setIcon(R::Images::Menu::LEADERBOARD_IMG);
            button->onClick = [this] { showLeaderboards(); };
            break;
        case Share:
            button->setIcon(R::Images::Menu::SHARE_IMG);
            // The callback gets the button as well, because share needs its place on screen for
            // the source rectangle.
            button->onClick = [this, button] { share(button); };
            break;
        case ToggleSound:
            // This also applies the stored setting to the audio, so loading a menu with this
            // button sets both volumes, not just the icon.
            updateVolumeButton(button);
            button->onClick = [this, button] { toggleVolume(button); };
            break;
        case ToggleShapes:
            updateShapesButton(button);
            // Needs only the button, as the setting lives in ColourShapes and the menu holds no
            // copy of it.
            button->onClick = [button] {
                ColourShapes::toggleStored();
                updateShapesButton(button);
            };
            break;
        // Cannot be reached, since a found name gives a smaller value. It is listed so that the
        // switch names every enumerator.
        case MemberCount:
            break;
    }
    return true;
}

// Collects rows while the layout is being read and moves nothing yet, because the spare height is
// known only to createScene. Other property names are left unclaimed.
bool MainMenuScene::onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                                 const engine::Variant& value) {
    if (name != "spread") return false;
    auto* node = dynamic_cast<Node*>(target);
    const float fraction = value.asFloat();
    // The negated range also refuses NaN, which would otherwise end up in a node's position.
    if (!node || !(fraction >= 0 && fraction <= 1)) {
        engine::log("WARNING: %s: \"spread\" must be a fraction from 0 to 1; the node stays where it is",
                    R::UI::MainMenu::SCENE);
        // Claimed despite the bad value: the property is this menu's, and the warning has already
        // been given.
        return true;
    }
    // The pointer is a plain one and is used by spreadRows right after the layout is read, while
    // the menu tree is still whole.
    spreadRows_.push_back({node, fraction});
    return true;
}

// Moves are relative to the present position, so a second call would shift the rows again.
// Fraction 0 keeps a row at its distance from the window's top; fraction 1 cancels the box's own
// offset and keeps its distance from the bottom.
void MainMenuScene::spreadRows(float spareHeight) {
    // A window no taller than the maximum box has nothing to spread.
    if (!(spareHeight > 0)) return;
    for (const SpreadRow& row : spreadRows_) {
        const engine::Vec2 at = row.node->getPosition();
        // With 38 points spare, a fraction of 0.5 lowers the row by 19 and a fraction of 1 by the
        // full 38.
        row.node->setPosition(engine::Vec2(at.x, at.y - row.fraction * spareHeight));
    }
}

// Runs on the bits left by onAssignLayoutMember, so all members must have been offered by then.
// Optional buttons are logged as well; MEMBER_REQUIRED matters only for a node of the wrong type.
void MainMenuScene::onNodeLoaded(Node*, engine::NodeLoader*) {
    for (unsigned member = 0; member < MemberCount; ++member)
        if (!(boundMembers_ & (1u << member)))
            GuiUtils::logMissingMember(R::UI::MainMenu::SCENE, MEMBER_NAMES[member]);
    // The back key on the menu leaves the game, as on a phone.
    auto* back = engine::EventListenerBack::create([] {
        engine::log("MainMenuScene: the back key quits");
        engine::App::getInstance().end();
        return true;
    });
    engine::App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(back, this);
}

void MainMenuScene::onEnter() {
    Node::onEnter();
    Analytics::getInstance()->trackScreenView("Main Menu");
}

// [SECTION] Actions

void MainMenuScene::play() {
    // A second click during the fade would start the level twice.
    engine::App::getInstance().showUnlessChanging([] { return GameScene::createScene(false); }, FADE_DURATION,
                                                  FADE_COLOUR);
}

// Hands over the function instead of a finished scene, so the level grid is not built here before
// the change is accepted.
void MainMenuScene::chooseLevel() {
    engine::App::getInstance().showUnlessChanging(LevelSelectionScene::createScene, FADE_DURATION,
                                                  FADE_COLOUR);
}

void MainMenuScene::showSkipOptions() {
    // The completion only runs while this menu is still on screen.
    SkipLevelDialog::showWithCompletion([this](bool skipped) {
        // Without a skip the menu stays as it is. After one, the player goes straight into the
        // game by the same path as the play button.
        if (skipped) play();
    });
}

void MainMenuScene::showLeaderboards() {
    GameKit::GameCenter::getInstance()->showLeaderBoard(AppSettings::getInstance()->getLeaderboardName());
}

// The event is sent before the page opens, since opening it can take the player out of the game.
void MainMenuScene::rate() {
    Analytics::getInstance()->sendEvent("Rate", "From Menu", "");
    engine::UrlOpener::open(AppSettings::getInstance()->getRateUrl());
}

// [SECTION] Sound

void MainMenuScene::applyVolumeSetting() {
    // Sound off means both volumes at 0. Nothing is stopped here, so switching it on again only
    // has to restore the two levels.
    const bool on = AppSettings::getInstance()->isVolumeEnabled();
    engine::Audio& audio = engine::Audio::getInstance();
    audio.setMusicVolume(on ? MUSIC_VOLUME : 0);
    audio.setSoundVolume(on ? EFFECTS_VOLUME : 0);
}

// A null button skips the icon, but the volumes are still brought in line with the setting.
void MainMenuScene::updateVolumeButton(LayoutButton* button) {
    const bool on = AppSettings::getInstance()->isVolumeEnabled();
    if (button) button->setIcon(on ? R::Images::Menu::SOUND_ON_IMG : R::Images::Menu::SOUND_OFF_IMG);
    applyVolumeSetting();
}

void MainMenuScene::toggleVolume(LayoutButton* button) {
    auto settings = AppSettings::getInstance();
    // The new state is stored first, because updateVolumeButton reads the setting back for both
    // the icon and the volumes.
    settings->seVolumeEnabled(!settings->isVolumeEnabled());
    updateVolumeButton(button);
}

// [SECTION] Share

namespace {

/// The share request; without a picture when `imagePath` is empty.
void sendShare(int level, const std::string& imagePath, const engine::Rect& source, const std::string& link) {
    // The single exit for all ways a share can end: with the picture, without a render target, and
    // after a save that failed or did not start. It takes plain values, so it does not depend on
    // the menu still existing.
    ShareManager request;
    request.imageFilePath = imagePath;
    request.text =
        Localization::getInstance()->getFormattedString(R::Strings::Share::SIMPLE_SHARE_MESSAGE, level);
    request.linkUrl = link;
    request.sourceRect = source;
    request.doShare();
}

}  // namespace

// Draws a game scene into an offscreen target, saves that to a file and sends the share from the
// completion. Each step that can fail falls back to the text and link alone, so a press still
// leads to a share request.
void MainMenuScene::share(LayoutButton* button) {
    Analytics::getInstance()->sendEvent("Menu", "Pressed Share", "");
    // Everything the completion needs is copied now: the save completes after the frame, when
    // the menu (and the button) may already be gone.
    const int level = GameManager::getInstance()->getCurrentLevelNumber();
    const std::string link = AppSettings::getInstance()->getShareUrl();
    // World coordinates, because the button's own position is relative to its parent. Without a
    // button or a parent there is no place to report, and the rectangle is zero.
    const engine::Rect source =
        button && button->getParent() ? GuiUtils::getBoundingBoxInWorldSpace(button) : engine::Rect::ZERO;

    // Made with true, where play passes false. This scene is never shown; it is only visited once
    // below to draw the picture.
    engine::Scene* picture = GameScene::createScene(true);
    // The whole game scene, which fills the window: the menu's box is at most 530 points high,
    // and on taller screens a picture of that size would cut through the rings.
    const engine::Size window = engine::App::getInstance().designSize();
    // The casts drop any fraction of a point. A size of 0 in either direction creates no target
    // and takes the text-only path below.
    const int width = int(window.width), height = int(window.height);
    engine::RenderTarget* target =
        width > 0 && height > 0 ? engine::RenderTarget::create(width, height) : nullptr;
    if (!target) {
        engine::log(
            "WARNING: MainMenuScene: no picture for the share (cannot draw offscreen); sharing the text");
        sendShare(level, "", source, link);
        return;
    }
    // Opaque: the picture has no transparent parts.
    target->begin(engine::RgbaF(0, 0, 0, 1));
    // The visit must lie between begin and end so that its drawing lands in the target. The
    // identity transform puts the scene's origin at the picture's corner.
    picture->visit(engine::Renderer::getInstance(), engine::AffineTransform::IDENTITY);
    target->end();
    // The result says only whether the save began; whether it worked is learned from the path
    // passed to the completion. The lambda holds copies and no pointer to the menu, as it may run
    // after the menu has gone.
    const bool started = target->saveToFile(
        AppSettings::ScreenshotImage,
        [level, source, link](engine::RenderTarget*, const std::string& path) {
            // An empty path marks a failed save. It is passed on unchanged, and sendShare takes it
            // to mean a share without a picture.
            if (path.empty())
                engine::log(
                    "WARNING: MainMenuScene: the share picture was not "
                    "saved; sharing the text");
            sendShare(level, path, source, link);
        },
        engine::Image::Alpha::Drop);
    // A save that did not start is answered here with the text alone; one that did is left to the
    // completion above.
    if (!started) sendShare(level, "", source, link);
}
