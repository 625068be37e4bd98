package com.veltrix.libs.analytics;

import com.veltrix.libs.desktop.EventLog;

/** Google Analytics: every report is recorded; no answers flow back. */
public class GoogleAnalyticsManager {
    private static final GoogleAnalyticsManager instance = new GoogleAnalyticsManager();
    private static final String NAME = "GoogleAnalyticsManager";

    public static void startWithTrackerId(String trackerId) {
        EventLog.request(NAME, "startWithTrackerId", trackerId);
    }

    public static GoogleAnalyticsManager getInstance() {
        return instance;
    }

    public void setEnableDebugLogging(boolean enabled) {
        EventLog.request(NAME, "setEnableDebugLogging", enabled);
    }

    public void enableAdvertisingIdCollection(boolean enabled) {
        EventLog.request(NAME, "enableAdvertisingIdCollection", enabled);
    }

    public void setDispatchInterval(float seconds) {
        EventLog.request(NAME, "setDispatchInterval", seconds);
    }

    public void set(String key, String value) {
        EventLog.request(NAME, "set", key, value);
    }

    public void sendEvent(String category, String action, String label) {
        EventLog.request(NAME, "sendEvent", category, action, label);
    }

    public void sendEvent(String category, String action, String label, int value) {
        EventLog.request(NAME, "sendEvent", category, action, label, value);
    }

    public void setScreen(String screenName) {
        EventLog.request(NAME, "setScreen", screenName);
    }

    public void sendTiming(String category, long milliseconds, String name, String label) {
        EventLog.request(NAME, "sendTiming", category, milliseconds, name, label);
    }
}
