package com.veltrix.libs.ads;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;
import java.util.HashSet;
import java.util.Set;

/**
 * Chartboost (not wired by the game). Caching answers on the next frame (ringshot.chartboost.cache
 * = loaded | failed); a rewarded video reports didCompleteRewardedVideo before its close when
 * watched (ringshot.chartboost.rewarded = watched | skipped).
 */
public class ChartboostX {
    private static final ChartboostX instance = new ChartboostX();
    private static final String NAME = "ChartboostX";
    private static final String LISTENER = "ChartboostX$Listener";
    private static final int ERROR_NO_AD_FOUND = 1;

    private final Listener listener = new Listener();
    private final Set<String> cachedInterstitials = new HashSet<>();
    private final Set<String> cachedRewardedVideos = new HashSet<>();

    public static void start(String appId, String appSignature) {
        EventLog.request(NAME, "start", appId, appSignature);
    }

    public static ChartboostX getInstance() {
        return instance;
    }

    public boolean hasInterstitial(String location) {
        return cachedInterstitials.contains(location);
    }

    public void cacheInterstitial(String location) {
        String outcome = Outcomes.choice("chartboost.cache", "loaded", "failed");
        EventLog.requestWithOutcome(NAME, "cacheInterstitial", outcome, location);
        if (outcome.equals("loaded")) {
            EngineThread.deliver(LISTENER, "didCacheInterstitial", new Object[] {location}, () -> {
                cachedInterstitials.add(location);
                listener.didCacheInterstitial(location);
            });
        } else {
            EngineThread.deliver(LISTENER, "didFailToLoadInterstitial", new Object[] {location, ERROR_NO_AD_FOUND},
                    () -> listener.didFailToLoadInterstitial(location, ERROR_NO_AD_FOUND));
        }
    }

    public void presentInterstitial(String location) {
        EventLog.requestWithOutcome(NAME, "presentInterstitial", hasInterstitial(location) ? "shown" : "nofill", location);
        cachedInterstitials.remove(location);
        EngineThread.deliver(LISTENER, "didCloseInterstitial", new Object[] {location},
                () -> listener.didCloseInterstitial(location));
    }

    public boolean hasRewardedVideo(String location) {
        return cachedRewardedVideos.contains(location);
    }

    public void cacheRewardedVideo(String location) {
        String outcome = Outcomes.choice("chartboost.cache", "loaded", "failed");
        EventLog.requestWithOutcome(NAME, "cacheRewardedVideo", outcome, location);
        if (outcome.equals("loaded")) {
            EngineThread.deliver(LISTENER, "didCacheRewardedVideo", new Object[] {location}, () -> {
                cachedRewardedVideos.add(location);
                listener.didCacheRewardedVideo(location);
            });
        } else {
            EngineThread.deliver(LISTENER, "didFailToLoadRewardedVideo", new Object[] {location, ERROR_NO_AD_FOUND},
                    () -> listener.didFailToLoadRewardedVideo(location, ERROR_NO_AD_FOUND));
        }
    }

    public void presentRewardedVideo(String location) {
        String outcome = Outcomes.choice("chartboost.rewarded", "watched", "skipped");
        EventLog.requestWithOutcome(NAME, "presentRewardedVideo", outcome, location);
        cachedRewardedVideos.remove(location);
        if (outcome.equals("watched")) {
            EngineThread.deliver(LISTENER, "didCompleteRewardedVideo", new Object[] {location},
                    () -> listener.didCompleteRewardedVideo(location));
        }
        EngineThread.deliver(LISTENER, "didCloseRewardedVideo", new Object[] {location},
                () -> listener.didCloseRewardedVideo(location));
    }

    public static class Listener {
        public native void didCacheInterstitial(String location);

        public native void didFailToLoadInterstitial(String location, int error);

        public native void didCacheMoreApps(String location);

        public native void didFailToLoadMoreApps(String location, int error);

        public native void didCacheRewardedVideo(String location);

        public native void didFailToLoadRewardedVideo(String location, int error);

        public native void didCompleteRewardedVideo(String location);

        public native void didCloseInterstitial(String location);

        public native void didCloseRewardedVideo(String location);
    }
}
