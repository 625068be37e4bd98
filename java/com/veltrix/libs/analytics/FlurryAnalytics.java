package com.veltrix.libs.analytics;

import com.veltrix.libs.desktop.EventLog;
import java.util.Map;

/** Flurry: every report is recorded (parameters with their keys sorted); no answers flow back. */
public final class FlurryAnalytics {
    private static final String NAME = "FlurryAnalytics";

    private FlurryAnalytics() {}

    public static void init(String apiKey) {
        EventLog.request(NAME, "init", apiKey);
    }

    public static void logPageView(String pageName) {
        EventLog.request(NAME, "logPageView", pageName);
    }

    public static void logEvent(String eventName) {
        EventLog.request(NAME, "logEvent", eventName);
    }

    public static void logEvent(String eventName, Map<String, String> parameters) {
        EventLog.request(NAME, "logEvent", eventName, parameters);
    }

    public static void logTimedEvent(String eventName) {
        EventLog.request(NAME, "logTimedEvent", eventName);
    }

    public static void logTimedEvent(String eventName, Map<String, String> parameters) {
        EventLog.request(NAME, "logTimedEvent", eventName, parameters);
    }

    public static void endTimedEvent(String eventName) {
        EventLog.request(NAME, "endTimedEvent", eventName);
    }

    public static void endTimedEvent(String eventName, Map<String, String> parameters) {
        EventLog.request(NAME, "endTimedEvent", eventName, parameters);
    }
}
