package com.veltrix.libs.ads;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;

/**
 * One AdMob interstitial. A load finishes on the next engine frame (ringshot.admob.load = loaded |
 * failed); `present` answers with the native handle given at construction, once per present,
 * and never after `prepareForRelease`.
 */
public class AdMobInterstitial {
    private static final String LISTENER = "AdMobInterstitial$Listener";
    private static final Listener listener = new Listener();

    private final String adUnitId;
    private final long nativeHandle;
    private boolean loading;
    private boolean ready;
    private boolean released;

    public AdMobInterstitial(String adUnitId, long nativeHandle) {
        this.adUnitId = adUnitId;
        this.nativeHandle = nativeHandle;
        EventLog.request("AdMobInterstitial", "<init>", adUnitId);
    }

    public void load() {
        if (released || loading || ready) return;
        String outcome = Outcomes.choice("admob.load", "loaded", "failed");
        EventLog.requestWithOutcome("AdMobInterstitial", "load", outcome, adUnitId);
        loading = true;
        EngineThread.post(() -> {
            loading = false;
            ready = outcome.equals("loaded");
        });
    }

    public boolean isReady() {
        return ready && !released;
    }

    public boolean isLoading() {
        return loading && !released;
    }

    public void present() {
        if (released) return;
        EventLog.requestWithOutcome("AdMobInterstitial", "present", ready ? "shown" : "not-ready", adUnitId);
        ready = false;
        EngineThread.post(() -> {
            if (released) return;  // the native adapter may be gone
            EventLog.request(LISTENER, "onInterstitialCompletion", nativeHandle);
            listener.onInterstitialCompletion(nativeHandle);
        });
    }

    public void prepareForRelease() {
        released = true;
        EventLog.request("AdMobInterstitial", "prepareForRelease", adUnitId);
    }

    public static class Listener {
        public native void onInterstitialCompletion(long nativeHandle);
    }
}
