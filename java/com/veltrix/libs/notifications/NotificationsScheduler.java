package com.veltrix.libs.notifications;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;

/**
 * Local notifications. A scheduled notification fires after its delay (multiplied by
 * ringshot.notifications.timeScale, default 1, so 0 fires on the next frame) and, unless
 * ringshot.notifications.open=false, is opened at once: onReceiveNotification gets the user info
 * text given when it was scheduled. Pending notifications live as long as this process.
 */
public class NotificationsScheduler {
    private static final NotificationsScheduler instance = new NotificationsScheduler();
    private static final String NAME = "NotificationsScheduler";
    private static final String TAG = "local-notification";

    private final Listener listener = new Listener();

    public static NotificationsScheduler getInstance() {
        return instance;
    }

    public void scheduleLocalNotification(String message, int delaySeconds, String userInfo) {
        EventLog.request(NAME, "scheduleLocalNotification", message, delaySeconds, userInfo);
        double scale = Math.max(0.0, Outcomes.number("notifications.timeScale", 1.0));
        long delayMillis = (long) (Math.max(0, delaySeconds) * 1000.0 * scale);
        EngineThread.postDelayed(delayMillis, TAG, () -> {
            boolean open = Outcomes.flag("notifications.open", true);
            EventLog.requestWithOutcome(NAME, "fire", open ? "opened" : "dismissed", message);
            if (!open) return;
            EventLog.request("NotificationsScheduler$Listener", "onReceiveNotification", userInfo);
            listener.onReceiveNotification(userInfo);
        });
    }

    public void cancelLocalNotifications() {
        int dropped = EngineThread.cancelDelayed(TAG);
        EventLog.requestWithOutcome(NAME, "cancelLocalNotifications", dropped + " cancelled");
    }

    public int getPendingCount() {
        return EngineThread.delayedCount(TAG);
    }

    public static class Listener {
        public native void onReceiveNotification(String userInfo);
    }
}
