package com.veltrix.libs.gamecenter;

import com.veltrix.libs.desktop.EventLog;

/** Test double: a games-services host without sign-in. */
public class GameCenterManager {
    private static final GameCenterManager instance = new GameCenterManager();

    public static void init() {}

    public static GameCenterManager getInstance() {
        return instance;
    }

    public void showLeaderBoard(String leaderboardId) {
        EventLog.request("GameCenterManager", "showLeaderBoard", leaderboardId);
    }
}
