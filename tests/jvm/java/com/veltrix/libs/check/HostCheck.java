package com.veltrix.libs.check;

import com.veltrix.libs.ads.AdMobInterstitial;
import com.veltrix.libs.ads.AppodealManager;
import com.veltrix.libs.ads.ChartboostX;
import com.veltrix.libs.desktop.EngineThread;
import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.NativeLibrary;
import com.veltrix.libs.notifications.NotificationsScheduler;
import com.veltrix.libs.social.FacebookManager;
import com.veltrix.libs.support.AppUtils;
import com.veltrix.libs.support.ObjectKeeper;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The Java host on its own: the outcomes each system property selects and the event-log lines of
 * requests and answers. Run by ctest with libgame on java.library.path, so the answers go through
 * the real listener natives (which find no pending callbacks and do nothing).
 *
 * Usage: HostCheck <scratch folder>. Exit status 0 when every check passes.
 */
public final class HostCheck {
    private static int failures;
    private static int checks;
    private static File root;
    private static int caseNumber;

    private HostCheck() {}

    public static void main(String[] args) throws IOException {
        root = new File(args.length > 0 ? args[0] : "host-check");
        root.mkdirs();
        NativeLibrary.ensureLoaded();

        eventLogLines();
        eventLogCap();
        appodealOutcomes();
        facebookOutcomes();
        chartboostRewardedOrder();
        admobLifecycle();
        notifications();
        engineThreadOrder();
        objectKeeper();
        appUtils();

        System.out.println("HostCheck: " + (checks - failures) + " of " + checks + " checks passed");
        System.exit(failures == 0 ? 0 : 1);
    }

    // [SECTION] Helpers

    private static File freshFolder(String name) {
        File folder = new File(root, (++caseNumber) + "-" + name);
        deleteTree(folder);
        folder.mkdirs();
        System.setProperty(EventLog.PATH_PROPERTY, folder.getPath());
        return folder;
    }

    private static void deleteTree(File file) {
        File[] children = file.listFiles();
        if (children != null) {
            for (File child : children) deleteTree(child);
        }
        file.delete();
    }

    private static List<String> lines() throws IOException {
        File file = EventLog.currentFile();
        return file.exists() ? Files.readAllLines(file.toPath(), StandardCharsets.UTF_8) : List.of();
    }

    private static void expectLines(String what, String... expected) throws IOException {
        check(what, lines().equals(Arrays.asList(expected)), "expected " + Arrays.asList(expected) + "\n  got " + lines());
    }

    private static void check(String what, boolean ok, String detail) {
        ++checks;
        if (!ok) {
            ++failures;
            System.out.println("FAILED: " + what + "\n  " + detail);
        }
    }

    private static void withProperty(String name, String value, Runnable body) {
        String old = System.getProperty(name);
        System.setProperty(name, value);
        try {
            body.run();
        } finally {
            if (old == null) {
                System.clearProperty(name);
            } else {
                System.setProperty(name, old);
            }
        }
    }

    // [SECTION] Checks

    private static void eventLogLines() throws IOException {
        File first = freshFolder("event-log");
        Map<String, String> parameters = new HashMap<>();
        parameters.put("value", "-3");
        parameters.put("label", "say \"hi\"\n");
        parameters.put("category", "Game");
        EventLog.request("FlurryAnalytics", "logEvent", "Play Level", parameters);
        EventLog.requestWithOutcome("X", "y", "done", 1, 2.5f, true, null, new int[] {360, 640});
        expectLines("each request is one JSON line, map keys sorted, text escaped",
                "{\"class\":\"FlurryAnalytics\",\"method\":\"logEvent\",\"args\":[\"Play Level\",{\"category\":\"Game\","
                        + "\"label\":\"say \\\"hi\\\"\\n\",\"value\":\"-3\"}]}",
                "{\"class\":\"X\",\"method\":\"y\",\"args\":[1,2.5,true,null,[360,640]],\"outcome\":\"done\"}");
        freshFolder("event-log-moved");
        EventLog.request("A", "b");
        expectLines("a new writable folder gets its own log", "{\"class\":\"A\",\"method\":\"b\",\"args\":[]}");
        check("the first folder keeps its lines", Files.readAllLines(new File(first, EventLog.FILE_NAME).toPath()).size() == 2,
                "lines were lost or moved");
    }

    private static void eventLogCap() throws IOException {
        // Lines of about 1 KiB: 1.5 MiB of them twice over.
        String padding = "x".repeat(1000);
        for (String name : new String[] {"event-log-cap", "event-log-cap-blocked"}) {
            File folder = freshFolder(name);
            File current = new File(folder, EventLog.FILE_NAME), aside = new File(folder, EventLog.FILE_NAME + ".1");
            boolean blocked = name.endsWith("blocked");
            // A non-empty folder where the old copy goes cannot be replaced by it.
            if (blocked) new File(aside, "keep").mkdirs();
            for (int i = 0; i < 3000; ++i) EventLog.request("Cap", "line", i, padding);
            String last = "{\"class\":\"Cap\",\"method\":\"line\",\"args\":[2999,\"" + padding + "\"]}";
            List<String> kept = Files.readAllLines(current.toPath(), StandardCharsets.UTF_8);
            check(name + ": the newest line is in the log", !kept.isEmpty() && kept.get(kept.size() - 1).equals(last),
                    "last line " + (kept.isEmpty() ? "none" : kept.get(kept.size() - 1).substring(0, 40)));
            check(name + ": the log stays under 1 MiB and a line", current.length() <= (1 << 20) + 1100,
                    current.length() + " bytes");
            if (blocked) {
                check(name + ": what blocked the copy is left alone", new File(aside, "keep").isDirectory(), "gone");
            } else {
                check(name + ": one older copy, no more", aside.isFile() && aside.length() <= (1 << 20) + 1100
                        && !new File(folder, EventLog.FILE_NAME + ".2").exists(), aside.length() + " bytes");
            }
        }
    }

    private static void appodealOutcomes() throws IOException {
        AppodealManager appodeal = AppodealManager.getInstance();
        freshFolder("appodeal-before-initialize");
        appodeal.presentInterstitial();
        EngineThread.drain();
        expectLines("before initialize nothing is shown, but the close is still reported",
                "{\"class\":\"AppodealManager\",\"method\":\"presentInterstitial\",\"args\":[],\"outcome\":\"not-initialized\"}",
                "{\"class\":\"AppodealManager$Listener\",\"method\":\"onInterstitialCompletion\",\"args\":[]}");

        appodeal.initialize("key-1");
        String[][] cases = {
            {"appodeal.rewarded", "watched", "presentRewardedVideo", "onVideoSuccessCompletion", "[true]"},
            {"appodeal.rewarded", "skipped", "presentRewardedVideo", "onVideoSuccessCompletion", "[false]"},
            {"appodeal.interstitial", "shown", "presentInterstitial", "onInterstitialCompletion", "[]"},
            {"appodeal.interstitial", "nofill", "presentInterstitial", "onInterstitialCompletion", "[]"},
        };
        for (String[] c : cases) {
            freshFolder("appodeal-" + c[1]);
            withProperty("ringshot." + c[0], c[1], () -> {
                if (c[2].equals("presentRewardedVideo")) {
                    appodeal.presentRewardedVideo();
                } else {
                    appodeal.presentInterstitial();
                }
            });
            check(c[1] + ": the answer waits for the engine frame", lines().size() == 1, lines().toString());
            check(c[1] + ": one queued answer", EngineThread.drain() == 1, "drain ran something else");
            expectLines("ringshot." + c[0] + "=" + c[1],
                    "{\"class\":\"AppodealManager\",\"method\":\"" + c[2] + "\",\"args\":[],\"outcome\":\"" + c[1] + "\"}",
                    "{\"class\":\"AppodealManager$Listener\",\"method\":\"" + c[3] + "\",\"args\":" + c[4] + "}");
        }
        freshFolder("appodeal-unknown-outcome");
        withProperty("ringshot.appodeal.rewarded", "maybe", appodeal::presentRewardedVideo);
        EngineThread.drain();
        check("an unknown outcome falls back to the first choice",
                lines().get(0).endsWith("\"outcome\":\"watched\"}"), lines().toString());
    }

    private static void facebookOutcomes() throws IOException {
        FacebookManager facebook = FacebookManager.getInstance();
        String[][] cases = {
            {"success", "onLoginCallbackSuccess", "[[\"email\",\"public_profile\"]]"},
            {"failure", "onLoginCallbackFailure", "[\"The desktop host refused the login (ringshot.facebook.login=failure)\"]"},
            {"cancel", "onLoginCallbackCancellation", "[]"},
        };
        for (String[] c : cases) {
            freshFolder("facebook-" + c[0]);
            withProperty("ringshot.facebook.login", c[0],
                    () -> facebook.loginWithReadPermissions(List.of("email", "public_profile")));
            EngineThread.drain();
            expectLines("ringshot.facebook.login=" + c[0],
                    "{\"class\":\"FacebookManager\",\"method\":\"loginWithReadPermissions\",\"args\":[[\"email\",\"public_profile\"]],"
                            + "\"outcome\":\"" + c[0] + "\"}",
                    "{\"class\":\"FacebookManager$Listener\",\"method\":\"" + c[1] + "\",\"args\":" + c[2] + "}");
        }
        check("a granted login logs the player in", facebook.isLoggedIn(), "logged out");
        freshFolder("facebook-share");
        withProperty("ringshot.facebook.share", "failure", () -> facebook.shareLink("u", "t", "", "d"));
        EngineThread.drain();
        check("a failed share answers false", lines().get(1).contains("\"onShareCompletionCallback\",\"args\":[false]"),
                lines().toString());
    }

    private static void chartboostRewardedOrder() throws IOException {
        ChartboostX chartboost = ChartboostX.getInstance();
        freshFolder("chartboost-watched");
        withProperty("ringshot.chartboost.rewarded", "watched", () -> chartboost.presentRewardedVideo("Default"));
        EngineThread.drain();
        List<String> watched = lines();
        check("a watched video completes before it closes", watched.size() == 3
                && watched.get(1).contains("didCompleteRewardedVideo") && watched.get(2).contains("didCloseRewardedVideo"),
                watched.toString());
        freshFolder("chartboost-skipped");
        withProperty("ringshot.chartboost.rewarded", "skipped", () -> chartboost.presentRewardedVideo("Default"));
        EngineThread.drain();
        List<String> skipped = lines();
        check("a skipped video only closes", skipped.size() == 2 && skipped.get(1).contains("didCloseRewardedVideo"),
                skipped.toString());
    }

    private static void admobLifecycle() throws IOException {
        freshFolder("admob");
        AdMobInterstitial failing = new AdMobInterstitial("unit-f", 7L);
        withProperty("ringshot.admob.load", "failed", failing::load);
        check("a load in progress", failing.isLoading(), "not loading");
        EngineThread.drain();
        check("a failed load is not ready", !failing.isReady() && !failing.isLoading(), "ready or still loading");

        AdMobInterstitial released = new AdMobInterstitial("unit-r", 8L);
        released.load();
        EngineThread.drain();
        check("a load ends ready", released.isReady(), "not ready");
        released.present();
        released.prepareForRelease();
        EngineThread.drain();
        check("nothing is reported after prepareForRelease",
                lines().stream().noneMatch(line -> line.contains("AdMobInterstitial$Listener")), lines().toString());
    }

    private static void notifications() throws IOException {
        NotificationsScheduler scheduler = NotificationsScheduler.getInstance();
        freshFolder("notifications");
        String plist = "<plist version=\"1.0\"><dict><key>Key</key><integer>1</integer></dict></plist>";
        withProperty("ringshot.notifications.timeScale", "0", () -> scheduler.scheduleLocalNotification("Back!", 345600, plist));
        EngineThread.drain();
        expectLines("a due notification fires and is opened with its user info",
                "{\"class\":\"NotificationsScheduler\",\"method\":\"scheduleLocalNotification\",\"args\":[\"Back!\",345600,\""
                        + plist.replace("\"", "\\\"") + "\"]}",
                "{\"class\":\"NotificationsScheduler\",\"method\":\"fire\",\"args\":[\"Back!\"],\"outcome\":\"opened\"}",
                "{\"class\":\"NotificationsScheduler$Listener\",\"method\":\"onReceiveNotification\",\"args\":[\""
                        + plist.replace("\"", "\\\"") + "\"]}");
        freshFolder("notifications-later");
        scheduler.scheduleLocalNotification("Back!", 345600, plist);
        EngineThread.drain();
        check("a notification four days away waits", scheduler.getPendingCount() == 1, "pending " + scheduler.getPendingCount());
        scheduler.cancelLocalNotifications();
        check("cancelling drops it", scheduler.getPendingCount() == 0, "pending " + scheduler.getPendingCount());
        check("the cancel is recorded with its count", lines().get(1).contains("\"outcome\":\"1 cancelled\""), lines().toString());
    }

    private static void engineThreadOrder() {
        int[] ran = new int[2];
        EngineThread.post(() -> {
            ran[0]++;
            EngineThread.post(() -> ran[1]++);
        });
        EngineThread.drain();
        check("a task posted while draining waits for the next frame", ran[0] == 1 && ran[1] == 0,
                Arrays.toString(ran));
        EngineThread.drain();
        check("and runs then", ran[1] == 1, Arrays.toString(ran));
    }

    private static void objectKeeper() {
        Object kept = new Object();
        long a = ObjectKeeper.keepObject(kept);
        long b = ObjectKeeper.keepObject(kept);
        check("handles are unique", a != b, a + " " + b);
        check("a kept object comes back", ObjectKeeper.getObject(a) == kept, "other object");
        ObjectKeeper.releaseObject(a);
        check("a released handle gives null", ObjectKeeper.getObject(a) == null, "still kept");
        check("the other handle stays", ObjectKeeper.getObject(b) == kept, "released too");
        ObjectKeeper.releaseObject(b);
    }

    private static void appUtils() {
        withProperty("ringshot.screen.width", "1080", () -> withProperty("ringshot.screen.height", "1920",
                () -> withProperty("ringshot.screen.density", "3", () -> {
                    int[] size = AppUtils.getScreenSizeInDp();
                    check("screen size in dp", size.length == 2 && size[0] == 360 && size[1] == 640, Arrays.toString(size));
                    check("a phone is not a tablet", !AppUtils.isTablet(), "tablet");
                })));
        withProperty("ringshot.installedPackages", "a.b, c.d", () -> {
            check("an installed package", AppUtils.isAppInstalled("c.d"), "not installed");
            check("another package", !AppUtils.isAppInstalled("e.f"), "installed");
        });
        check("the game itself is installed", AppUtils.isAppInstalled(AppUtils.getPackageName()), "not installed");
        withProperty("ringshot.language", "ru", () -> check("preferred language", AppUtils.getPreferredLanguage().equals("ru"),
                AppUtils.getPreferredLanguage()));
    }
}
