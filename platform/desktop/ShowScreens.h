#pragma once
// The screens `ringshot --show NAME` opens directly (for a look or a screenshot). One row each:
//     {"levels", "the level grid", [] { return LevelSelectionScene::createScene(); }},
// The launch runs as usual (banner, music, sound setting) with that scene as the first one.
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scene;
}  // namespace engine

namespace ringshot {

struct ShowScreen {
    std::string name;
    std::string help;
    /// The first scene (for a dialog, the screen it opens over).
    std::function<engine::Scene*()> create;
    /// Optional: runs once with the first scene when it is the running scene (a dialog's row
    /// opens the dialog here).
    std::function<void(engine::Scene*)> opened;
};

const std::vector<ShowScreen>& showScreens();
/// The row named `name`, or null.
const ShowScreen* findShowScreen(const std::string& name);
/// "menu, levels, ..." for help and error texts.
std::string showScreenNames();

}  // namespace ringshot
