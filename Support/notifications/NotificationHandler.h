#pragma once
// The game's answer to the reminder notification: opening it completes the player's next level
// as a gift.
#include "NotificationsManager.h"

class NotificationHandler : public NotificationsManager::Handler {
public:
    /// The user data is not read.
    void hanleNotification(const engine::VariantMap& userInfo) override;
};
