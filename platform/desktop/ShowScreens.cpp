#include "platform/desktop/ShowScreens.h"

#include "LevelSelectionScene.h"
#include "MainMenuScene.h"

namespace ringshot {

const std::vector<ShowScreen>& showScreens() {
    static const std::vector<ShowScreen> screens = {
        {"menu", "the main menu", [] { return MainMenuScene::createScene(); }, {}},
        {"levels", "the level grid", [] { return LevelSelectionScene::createScene(); }, {}},
    };
    return screens;
}

const ShowScreen* findShowScreen(const std::string& name) {
    for (const ShowScreen& screen : showScreens())
        if (screen.name == name) return &screen;
    return nullptr;
}

std::string showScreenNames() {
    std::string names;
    for (const ShowScreen& screen : showScreens()) names += (names.empty() ? "" : ", ") + screen.name;
    return names;
}

}  // namespace ringshot
