/*
 * Supplies the Android manager behind the platform-neutral interface.
 */
#include "Support/notifications/NotificationsManager.h"

#include "Support/jni/AndroidNotificationsManager.h"

NotificationsManager* NotificationsManager::instance = nullptr;

// Does not set `instance`; the caller stores the returned pointer.
NotificationsManager* NotificationsManager::create(std::shared_ptr<Handler> handler, bool) {
    return new AndroidNotificationsManager(std::move(handler));
}
