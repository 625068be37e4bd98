package com.veltrix.libs.ads;

import com.veltrix.libs.desktop.EventLog;

/** Unity Ads. The native adapter is an empty shell on this platform and calls nothing here. */
public class UnityAdsManager {
    private static final UnityAdsManager instance = new UnityAdsManager();

    public static UnityAdsManager getInstance() {
        return instance;
    }

    public static void start(String gameId) {
        EventLog.request("UnityAdsManager", "start", gameId);
    }

    public boolean canShowRewardedVideo() {
        return true;
    }
}
