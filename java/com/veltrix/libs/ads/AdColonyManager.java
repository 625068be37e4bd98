package com.veltrix.libs.ads;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;
import java.util.ArrayList;
import java.util.List;

/**
 * AdColony (not wired by the game): rewarded videos by zone. ringshot.adcolony.rewarded = watched |
 * skipped; ringshot.adcolony.available (default true) answers the availability queries.
 */
public class AdColonyManager {
    private static final AdColonyManager instance = new AdColonyManager();
    private static final String NAME = "AdColonyManager";

    private final Listener listener = new Listener();
    private final List<String> zones = new ArrayList<>();
    private String defaultInterstitialZoneId = "";

    public static void init(String appId, List<String> zoneIds) {
        EventLog.request(NAME, "init", appId, zoneIds);
        synchronized (instance) {
            instance.zones.clear();
            if (zoneIds != null) instance.zones.addAll(zoneIds);
        }
    }

    public static AdColonyManager getInstance() {
        return instance;
    }

    public synchronized boolean isVirtualCurrencyRewardAvailableForZone(String zone) {
        return zones.contains(zone) && Outcomes.flag("adcolony.available", true);
    }

    public boolean getVirtualCurrencyRewardsAvailableTodayForZone() {
        return Outcomes.flag("adcolony.available", true);
    }

    public void playRewardedVideoForZone(String zone) {
        String outcome = Outcomes.choice("adcolony.rewarded", "watched", "skipped");
        EventLog.requestWithOutcome(NAME, "playRewardedVideoForZone", outcome, zone);
        boolean watched = outcome.equals("watched");
        EngineThread.deliver("AdColonyManager$Listener", "onCompletionCallback", new Object[] {watched},
                () -> listener.onCompletionCallback(watched));
    }

    public void setDefaultInterstitialZoneID(String zone) {
        defaultInterstitialZoneId = zone == null ? "" : zone;
        EventLog.request(NAME, "setDefaultInterstitialZoneID", defaultInterstitialZoneId);
    }

    public static class Listener {
        public native void onCompletionCallback(boolean success);
    }
}
