#pragma once
// The still picture of a level: the game scene built for a screenshot (GameScene::createScene
// with forScreenshot), the picture the menu's share sends, nothing moving.
// `ringshot --preview-level N --screenshot FILE` saves it.

namespace engine {
class Scene;
}

namespace ringshot {

/// A new scene (autoreleased) showing level `number` from "Levels/<number>.json".
engine::Scene* createLevelPreviewScene(int number);

}  // namespace ringshot
