package com.veltrix.libs.ads;

import com.veltrix.libs.desktop.EventLog;

/** One AdMob banner view; the native side keeps it through ObjectKeeper. */
public class AdMobBanner {
    private final String adUnitId;

    public AdMobBanner(String adUnitId) {
        this.adUnitId = adUnitId;
        EventLog.request("AdMobBanner", "<init>", adUnitId);
    }

    public void present(float x, float y, float z) {
        EventLog.request("AdMobBanner", "present", adUnitId, x, y, z);
    }

    public void remove() {
        EventLog.request("AdMobBanner", "remove", adUnitId);
    }
}
