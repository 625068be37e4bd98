#include "platform/desktop/LevelPreview.h"

#include "Classes/GameScene.h"

namespace ringshot {

engine::Scene* createLevelPreviewScene(int number) {
    // The same scene the share draws, so the preview shows exactly what players share.
    return GameScene::createScene(true, number);
}

}  // namespace ringshot
