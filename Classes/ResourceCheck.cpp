/*
 * Checks on disk that the listed layouts and images are present. firstMissingFile walks
 * requiredFiles in order and stops at the first path found in neither of two folders, so the
 * list's order decides which name is reported when several are gone.
 */
#include "Classes/ResourceCheck.h"

#include <filesystem>

#include "Classes/R.h"
#include "engine/platform/Files.h"

namespace ResourceCheck {

const std::vector<const char*>& requiredFiles() {
    using namespace R;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The entries are the R constants' own pointers, with no text copied.
    static const std::vector<const char*> files{
        UI::Game::BULLET_OLD,
        UI::Game::CENTRAL_NODE,
        UI::Game::BULLET,
        UI::Game::SCENE,
        UI::Support::LOADING_INDICATOR,
        UI::Support::PROGRESS_HUD,
        UI::Dialogs::RATE_DIALOG,
        UI::Dialogs::SKIP_LEVEL,
        UI::Dialogs::STARS,
        UI::Dialogs::SKIP_OPTION_BUTTON,
        UI::Dialogs::BUTTON,
        UI::Dialogs::CROSS_PROMO_DIALOG,
        UI::Dialogs::CROSS_PROMO_DIALOG_BUTTON,
        UI::MainMenu::SCENE,
        UI::MainMenu::ROUND_BUTTON,
        UI::MainMenu::BACKGROUND,
        UI::MainMenu::PLAY_BUTTON_ANIMATED_BACKGROUND,
        UI::MainMenu::PLAY_BUTTON_BACKGROUND,
        UI::MainMenu::FRAME_BUTTON,
        UI::MainMenu::PLAY_BUTTON,
        UI::LevelSelection::LEVEL_ITEM,
        UI::LevelSelection::BACK_BUTTON,
        UI::LevelSelection::SCENE,
        Images::Menu::BACK_BUTTON_IMG,
        Images::Menu::PLAY_BUTTON_IMG,
        Images::Menu::SHARE_IMG,
        Images::Menu::RATE_IMG,
        Images::Menu::SOUND_OFF_IMG,
        Images::Menu::ROUND_BUTTON_BACKGROUND_IMG,
        Images::Menu::FACEBOOK_IMG,
        Images::Menu::SOUND_ON_IMG,
        Images::Menu::SHAPES_ON_IMG,
        Images::Menu::SHAPES_OFF_IMG,
        Images::Menu::PLAY_BUTTON_BACKGROUND_IMG,
        Images::Menu::LEADERBOARD_IMG,
        Images::Menu::PLAY_BUTTON_SHADOW_IMG,
        Images::Game::BULLET_IMG,
        Images::Game::CENTRAL_NODE_IMG,
        Images::Dialogs::INVITE_FRIENDS_IMG,
        Images::Dialogs::WATCH_VIDEO_IMG,
        Images::Dialogs::VKONTAKTE_IMG,
        Images::Dialogs::FACEBOOK_IMG,
        Images::Support::CROSS_IMG,
        Images::Support::FRAMED_RECT_IMG,
        Images::Support::STAR_IMG,
        Images::Support::CIRCLE_IMG,
        Images::Support::ROUNDED_RECTANGLE_IMG,
        Images::Support::CHECK_IMG,
    };
    return files;
}

// For "UI/Game/Scene.ccbi" it tries root + "/UI/Game/Scene.ccbi", then root +
// "/resources-iphone/UI/Game/Scene.ccbi"; either one is enough.
std::string firstMissingFile() {
    engine::Files* files = engine::Files::getInstance();
    const std::string root = files->getResourceRoot();
    for (const char* name : requiredFiles()) {
        const std::string inRoot = root + "/" + name;
        const std::string inEveryScreensFolder = root + "/resources-iphone/" + name;
        // Taking an error code keeps is_regular_file from throwing. A path that cannot be examined
        // gives false and so counts as missing.
        std::error_code ignored;
        // Asks for a regular file, so a folder of the same name does not pass.
        if (!std::filesystem::is_regular_file(inRoot, ignored) &&
            !std::filesystem::is_regular_file(inEveryScreensFolder, ignored))
            return name;
    }
    return {};
}

}  // namespace ResourceCheck
