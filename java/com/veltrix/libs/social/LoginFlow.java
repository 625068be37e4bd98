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
    interface Answers {
        void success(String[] granted);

        void failure(String error);

        void cancellation();
    }

    private LoginFlow() {}

    static void run(String name, String method, String network, String listenerClass, List<String> permissions,
            Answers answers) {
        List<String> asked = permissions == null ? new ArrayList<>() : new ArrayList<>(permissions);
        String outcome = Outcomes.choice(network + ".login", "success", "failure", "cancel");
        EventLog.requestWithOutcome(name, method, outcome, asked);
        switch (outcome) {
            case "success": {
                String[] granted = asked.toArray(new String[0]);
                EngineThread.deliver(listenerClass, "onLoginCallbackSuccess", new Object[] {granted},
                        () -> answers.success(granted));
                break;
            }
            case "failure": {
                String error = "The desktop host refused the login (ringshot." + network + ".login=failure)";
                EngineThread.deliver(listenerClass, "onLoginCallbackFailure", new Object[] {error},
                        () -> answers.failure(error));
                break;
            }
            default:
                EngineThread.deliver(listenerClass, "onLoginCallbackCancellation", new Object[0],
                        answers::cancellation);
        }
    }
}
