#pragma once
// Local notifications: schedule a reminder with user data, cancel pending ones, and hand an
// opened notification's user data to the game's handler.
//     NotificationsManager::instance = NotificationsManager::create(std::make_shared<NotificationHandler>(), false);
//     NotificationsManager::instance->cancelLocalNotifications();
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Variant.h"

class NotificationsManager {
public:
    /// Receives the user data of a notification the player opened.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void hanleNotification(const engine::VariantMap& userInfo) = 0;
    };

    /// The one manager, set by start-up; null before. Never destroyed.
    static NotificationsManager* instance;

    /// A new manager for this platform holding the handler (the flag is not used here).
    static NotificationsManager* create(std::shared_ptr<Handler> handler, bool flag);

    virtual void scheduleLocalNotification(const std::string& message, const std::string& action, int32_t delaySeconds,
                                           const engine::VariantMap& userInfo) = 0;
    virtual void cancelLocalNotifications() = 0;
    virtual ~NotificationsManager() = default;
};
