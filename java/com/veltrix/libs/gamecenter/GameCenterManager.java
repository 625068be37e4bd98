package com.veltrix.libs.gamecenter;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;

/**
 * Google Play games services: sign-in, the leaderboard and achievements. A user-initiated sign-in
 * answers onSignInSucceeded on the next frame (ringshot.gamecenter.signin = success | failure);
 * ringshot.gamecenter.signedIn=true starts the run already signed in.
 */
public class GameCenterManager {
    private static final GameCenterManager instance = new GameCenterManager();
    private static final String NAME = "GameCenterManager";

    private final Listener listener = new Listener();
    private boolean signedIn;

    public static void init() {
        instance.signedIn = Outcomes.flag("gamecenter.signedIn", false);
        EventLog.request(NAME, "init");
    }

    public static GameCenterManager getInstance() {
        return instance;
    }

    public void beginUserInitiatedSignIn() {
        String outcome = Outcomes.choice("gamecenter.signin", "success", "failure");
        EventLog.requestWithOutcome(NAME, "beginUserInitiatedSignIn", outcome);
        boolean success = outcome.equals("success");
        EngineThread.deliver("GameCenterManager$Listener", "onSignInSucceeded", new Object[] {success}, () -> {
            signedIn = success;
            listener.onSignInSucceeded(success);
        });
    }

    public boolean isAlreadySign() {
        return signedIn;
    }

    public void showAchievementsBoard() {
        EventLog.request(NAME, "showAchievementsBoard");
    }

    public void submitScore(int score, String leaderboardId) {
        EventLog.request(NAME, "submitScore", score, leaderboardId);
    }

    public void reportAchievement(String achievementId, int percent) {
        EventLog.request(NAME, "reportAchievement", achievementId, percent);
    }

    public void showLeaderBoard(String leaderboardId) {
        EventLog.requestWithOutcome(NAME, "showLeaderBoard", signedIn ? "shown" : "signed-out", leaderboardId);
    }

    public static class Listener {
        public native void onSignInSucceeded(boolean success);
    }
}
