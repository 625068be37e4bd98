package com.veltrix.libs.ads;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;

/**
 * Appodeal: the banner, interstitials and rewarded videos the game shows. Every interstitial
 * request is answered with exactly one onInterstitialCompletion, also when nothing was shown,
 * and every rewarded request with one onVideoSuccessCompletion, true only when it was watched.
 *
 * ringshot.appodeal.interstitial = shown | nofill; ringshot.appodeal.rewarded = watched | skipped.
 * Before initialize nothing is shown (the answers still come).
 */
public class AppodealManager {
    private static final AppodealManager instance = new AppodealManager();
    private static final String NAME = "AppodealManager";
    private static final String LISTENER = "AppodealManager$Listener";

    private final Listener listener = new Listener();
    private boolean initialized;

    public static AppodealManager getInstance() {
        return instance;
    }

    public void initialize(String appKey) {
        initialized = true;
        EventLog.request(NAME, "initialize", appKey);
    }

    public void presentBannerAtPosition(float x, float y, float z) {
        EventLog.requestWithOutcome(NAME, "presentBannerAtPosition", initialized ? "shown" : "not-initialized", x, y, z);
    }

    public void removeBanner() {
        EventLog.request(NAME, "removeBanner");
    }

    public void presentInterstitial() {
        presentFullScreen("presentInterstitial");
    }

    public void presentVideoInterstitial() {
        presentFullScreen("presentVideoInterstitial");
    }

    public void presentInterstitialStaticOrVideo() {
        presentFullScreen("presentInterstitialStaticOrVideo");
    }

    public void presentRewardedVideo() {
        String outcome = initialized ? Outcomes.choice("appodeal.rewarded", "watched", "skipped") : "not-initialized";
        EventLog.requestWithOutcome(NAME, "presentRewardedVideo", outcome);
        boolean watched = outcome.equals("watched");
        EngineThread.deliver(LISTENER, "onVideoSuccessCompletion", new Object[] {watched},
                () -> listener.onVideoSuccessCompletion(watched));
    }

    private void presentFullScreen(String method) {
        String outcome = initialized ? Outcomes.choice("appodeal.interstitial", "shown", "nofill") : "not-initialized";
        EventLog.requestWithOutcome(NAME, method, outcome);
        EngineThread.deliver(LISTENER, "onInterstitialCompletion", new Object[0], listener::onInterstitialCompletion);
    }

    public static class Listener {
        public native void onInterstitialCompletion();

        public native void onVideoSuccessCompletion(boolean success);
    }
}
