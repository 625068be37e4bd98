#include "Classes/NotificationHandler.h"

#include "Classes/GameManager.h"
#include "Classes/MainMenuScene.h"
#include "Support/analytics/Analytics.h"
#include "engine/core/App.h"

void NotificationHandler::hanleNotification(const engine::VariantMap&) {
    GameManager* game = GameManager::getInstance();
    const int done = game->getCompletedLevelsCount();
    const int total = game->getLevelsCount();
    if (total >= done + 1) {
        game->setLevelCompleted(done + 1);
        game->setCurrentLevel(done + 2);  // refused by the progression past the last level
    }
    Analytics::getInstance()->sendEvent("Notifications", "Open", "");
    // A menu on screen shows the old level on its play button: build it again.
    if (MainMenuScene::getRunning()) engine::App::getInstance().show(MainMenuScene::createScene());
}
