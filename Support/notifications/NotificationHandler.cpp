/*
 * Completes the level after the completed count when a notification is opened, then reports the
 * opening.
 */
#include "NotificationHandler.h"

#include "Analytics.h"
#include "GameManager.h"

void NotificationHandler::hanleNotification(const engine::VariantMap&) {
    GameManager* game = GameManager::getInstance();
    const int done = game->getCompletedLevelsCount();
    const int total = game->getLevelsCount();
    // With 10 levels, 9 done completes level 10; 10 done changes nothing.
    if (total >= done + 1) {
        game->setLevelCompleted(done + 1);
        game->setCurrentLevel(done + 2);  // refused by the progression past the last level
    }
    Analytics::getInstance()->sendEvent("Notifications", "Open", "");
}
