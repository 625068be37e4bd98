#pragma once
// Local notifications through the Java host's com/veltrix/libs/notifications/NotificationsScheduler.
// The user data travels as plist text and comes back, when the notification is opened, through
// the export of NotificationsScheduler$Listener.
#include <memory>

#include "Support/notifications/NotificationsManager.h"

class AndroidNotificationsManager : public NotificationsManager {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/notifications/NotificationsScheduler";

    explicit AndroidNotificationsManager(std::shared_ptr<Handler> handler);

    /// The action text is not shown on this platform and is not passed on.
    void scheduleLocalNotification(const std::string& message, const std::string& action, int32_t delaySeconds,
                                   const engine::VariantMap& userInfo) override;
    void cancelLocalNotifications() override;

    /// The export side: parses the plist text and hands the map to the handler.
    void receiveNotification(const std::string& userInfoText);
    const std::shared_ptr<Handler>& getHandler() const { return handler; }

private:
    std::shared_ptr<Handler> handler;
};
