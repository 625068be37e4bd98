#pragma once
// Opens one dialog by name on the running scene, for the launcher's `--show NAME` and for looking
// at a dialog without playing up to it:
//
//     DialogShowcase::show("rate", menuScene);   // "skip", "rate" or "cross-promo"
// "skip" starts the game when the level was skipped, as the main menu does; "cross-promo" waits
// (up to CATALOGUE_WAIT seconds) for the promotion catalogue, then shows a game not installed.
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace DialogShowcase {

constexpr float CATALOGUE_WAIT = 10.0f;  // seconds

/// The names `show` knows.
const std::vector<std::string>& names();
bool isDialogName(const std::string& name);
/// Opens the dialog on `scene` (null: the running scene), which must be the running scene for
/// "skip"; false (logged) for an unknown name or no scene.
bool show(const std::string& name, engine::Scene* scene = nullptr);

}  // namespace DialogShowcase
