package com.veltrix.libs.social;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;
import java.util.List;

/**
 * Facebook: log-in, link sharing and friend invitations, each answered exactly once on the next
 * frame. ringshot.facebook.login = success | failure | cancel (a success grants every permission
 * asked for); ringshot.facebook.share and ringshot.facebook.invite = success | failure;
 * ringshot.facebook.canInvite (default true).
 */
public class FacebookManager {
    private static final FacebookManager instance = new FacebookManager();
    private static final String NAME = "FacebookManager";
    private static final String LISTENER = "FacebookManager$Listener";

    private final Listener listener = new Listener();
    private boolean loggedIn;

    public static void init() {
        EventLog.request(NAME, "init");
    }

    public static FacebookManager getInstance() {
        return instance;
    }

    public void loginWithReadPermissions(List<String> permissions) {
        LoginFlow.run(NAME, "loginWithReadPermissions", "facebook", LISTENER, permissions, listener, () -> loggedIn = true);
    }

    public void logout() {
        loggedIn = false;
        EventLog.request(NAME, "logout");
    }

    public boolean isLoggedIn() {
        return loggedIn;
    }

    /** id, name, first name, last name of the logged-in player; empty when logged out. */
    public Object[] getUserInfo() {
        if (!loggedIn) return new Object[0];
        return new Object[] {"100000000000001", "Desktop Player", "Desktop", "Player"};
    }

    public void shareLink(String url, String title, String caption, String description) {
        String outcome = Outcomes.choice("facebook.share", "success", "failure");
        EventLog.requestWithOutcome(NAME, "shareLink", outcome, url, title, caption, description);
        boolean success = outcome.equals("success");
        EngineThread.deliver(LISTENER, "onShareCompletionCallback", new Object[] {success},
                () -> listener.onShareCompletionCallback(success));
    }

    public boolean canInviteFriends() {
        return Outcomes.flag("facebook.canInvite", true);
    }

    public void inviteFriends(String appLink) {
        String outcome = Outcomes.choice("facebook.invite", "success", "failure");
        EventLog.requestWithOutcome(NAME, "inviteFriends", outcome, appLink);
        boolean success = outcome.equals("success");
        EngineThread.deliver(LISTENER, "onInviteCallback", new Object[] {success},
                () -> listener.onInviteCallback(success));
    }

    public static class Listener implements LoginFlow.Listener {
        @Override
        public native void onLoginCallbackSuccess(String[] grantedPermissions);

        @Override
        public native void onLoginCallbackFailure(String error);

        @Override
        public native void onLoginCallbackCancellation();

        public native void onShareCompletionCallback(boolean success);

        public native void onInviteCallback(boolean success);
    }
}
