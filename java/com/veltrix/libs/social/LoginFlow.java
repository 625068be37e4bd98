package com.veltrix.libs.social;

import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.Outcomes;
import java.util.ArrayList;
import java.util.List;

/**
 * The desktop log-in both social networks share: the outcome comes from
 * ringshot.NETWORK.login = success | failure | cancel, is logged with the request, and is answered
 * once on the next frame through the network's listener natives.
 */
final class LoginFlow {
    /** The listener natives both networks' listeners declare. */
    interface Listener {
        void onLoginCallbackSuccess(String[] grantedPermissions);

        void onLoginCallbackFailure(String error);

        void onLoginCallbackCancellation();
    }

    private LoginFlow() {}

    /** Runs one login; {@code granted} runs before the listener hears of a success. */
    static void run(String name, String method, String network, String listenerClass, List<String> permissions,
            Listener listener, Runnable granted) {
        List<String> asked = permissions == null ? new ArrayList<>() : new ArrayList<>(permissions);
        String outcome = Outcomes.choice(network + ".login", "success", "failure", "cancel");
        EventLog.requestWithOutcome(name, method, outcome, asked);
        switch (outcome) {
            case "success": {
                String[] permissionsGranted = asked.toArray(new String[0]);
                EngineThread.deliver(listenerClass, "onLoginCallbackSuccess", new Object[] {permissionsGranted}, () -> {
                    granted.run();
                    listener.onLoginCallbackSuccess(permissionsGranted);
                });
                break;
            }
            case "failure": {
                String error = "The desktop host refused the login (ringshot." + network + ".login=failure)";
                EngineThread.deliver(listenerClass, "onLoginCallbackFailure", new Object[] {error},
                        () -> listener.onLoginCallbackFailure(error));
                break;
            }
            default:
                EngineThread.deliver(listenerClass, "onLoginCallbackCancellation", new Object[0],
                        listener::onLoginCallbackCancellation);
        }
    }
}
