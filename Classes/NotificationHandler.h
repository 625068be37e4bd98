#pragma once
// The game's answer to the reminder notification: opening it completes the player's next level
// as a gift. When the main menu is showing it is built again, so its play button shows the new
// current level.
#include "Support/notifications/NotificationsManager.h"

class NotificationHandler : public NotificationsManager::Handler {
public:
    /// The user data is not read.
    void hanleNotification(const engine::VariantMap& userInfo) override;
};
