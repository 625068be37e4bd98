package com.veltrix.libs.social;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;
import java.util.List;
import java.util.Locale;
import java.util.Set;

/**
 * VKontakte: log-in, sharing and the player's profile, each answered exactly once on the next
 * frame. ringshot.vk.login = success | failure | cancel; ringshot.vk.share = success | failure;
 * ringshot.vk.country overrides the country test (default: the locale's country is one where
 * VKontakte is offered).
 */
public class VkManager {
    private static final VkManager instance = new VkManager();
    private static final String NAME = "VkManager";
    private static final String LISTENER = "VkManager$Listener";
    private static final Set<String> VK_COUNTRIES = Set.of("RU", "BY", "KZ", "KG", "AM", "AZ", "MD", "TJ", "UZ");

    private final Listener listener = new Listener();
    private boolean loggedIn;

    public static void init() {
        EventLog.request(NAME, "init");
    }

    public static VkManager getInstance() {
        return instance;
    }

    public void loginWithPermissions(List<String> permissions) {
        LoginFlow.run(NAME, "loginWithPermissions", "vk", LISTENER, permissions, listener, () -> loggedIn = true);
    }

    public void logout() {
        loggedIn = false;
        EventLog.request(NAME, "logout");
    }

    public boolean isLoggedIn() {
        return loggedIn;
    }

    /** Answers with first name, last name, photo address and user id. */
    public void requestUserInfo() {
        EventLog.request(NAME, "requestUserInfo");
        String[] info = loggedIn ? new String[] {"Desktop", "Player", "https://vk.com/images/camera_100.png", "1"}
                                 : new String[] {"", "", "", ""};
        EngineThread.deliver(LISTENER, "onUserInfoCallback", info,
                () -> listener.onUserInfoCallback(info[0], info[1], info[2], info[3]));
    }

    public void share(String text, String title, String url) {
        String outcome = Outcomes.choice("vk.share", "success", "failure");
        EventLog.requestWithOutcome(NAME, "share", outcome, text, title, url);
        boolean success = outcome.equals("success");
        EngineThread.deliver(LISTENER, "onShareCompletionCallback", new Object[] {success},
                () -> listener.onShareCompletionCallback(success));
    }

    public boolean isVkCountry() {
        String forced = System.getProperty("ringshot.vk.country");
        if (forced != null && !forced.isEmpty()) return Outcomes.flag("vk.country", false);
        return VK_COUNTRIES.contains(Locale.getDefault().getCountry().toUpperCase(Locale.ROOT));
    }

    public static class Listener implements LoginFlow.Listener {
        @Override
        public native void onLoginCallbackSuccess(String[] grantedPermissions);

        @Override
        public native void onLoginCallbackFailure(String error);

        @Override
        public native void onLoginCallbackCancellation();

        public native void onShareCompletionCallback(boolean success);

        public native void onUserInfoCallback(String a, String b, String c, String d);
    }
}
