/*
 * Holds the table of screens that can be opened by name, and the lookups over it. Each row pairs a
 * function that builds the first scene with an optional one to run once it is showing, and both
 * lookups read the same table, so a new row is found and listed without further changes.
 */
#include "platform/desktop/ShowScreens.h"

#include "Classes/DialogShowcase.h"
#include "Classes/LevelSelectionScene.h"
#include "Classes/MainMenuScene.h"

namespace ringshot {

const std::vector<ShowScreen>& showScreens() {
    // Built on the first call and kept until the program ends, so pointers to its rows stay valid.
    static const std::vector<ShowScreen> screens = {
        {"menu", "the main menu", [] { return MainMenuScene::createScene(); }, {}},
        {"levels", "the level grid", [] { return LevelSelectionScene::createScene(); }, {}},
        // The dialogs open over the menu, as players meet them.
        {"skip", "the skip-level dialog over the menu", [] { return MainMenuScene::createScene(); },
         [](engine::Scene* scene) { DialogShowcase::show("skip", scene); }},
        {"rate", "the rate dialog over the menu", [] { return MainMenuScene::createScene(); },
         [](engine::Scene* scene) { DialogShowcase::show("rate", scene); }},
        {"cross-promo", "the cross-promotion dialog over the menu",
         [] { return MainMenuScene::createScene(); },
         [](engine::Scene* scene) { DialogShowcase::show("cross-promo", scene); }},
    };
    return screens;
}

// The match is exact, including case.
const ShowScreen* findShowScreen(const std::string& name) {
    for (const ShowScreen& screen : showScreens())
        if (screen.name == name) return &screen;
    return nullptr;
}

std::string showScreenNames() {
    std::string names;
    // The separator goes in front of each name but the first, giving "menu, levels, skip, rate,
    // cross-promo".
    for (const ShowScreen& screen : showScreens()) names += (names.empty() ? "" : ", ") + screen.name;
    return names;
}

}  // namespace ringshot
