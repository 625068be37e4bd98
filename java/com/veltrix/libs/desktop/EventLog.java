package com.veltrix.libs.desktop;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;

/**
 * The record of every request the SDK stand-ins receive and every answer they deliver, one JSON
 * line each, in "host-events.log" in the writable folder (system property "ringshot.writablePath").
 *
 *   {"class":"AppodealManager","method":"presentInterstitial","args":[],"outcome":"shown"}
 *   {"class":"AppodealManager$Listener","method":"onInterstitialCompletion","args":[]}
 *
 * Each line is written and flushed on its own, so a crash loses nothing already recorded. The
 * file is re-opened when the property changes (tests give every case its own folder) and is
 * moved aside to "host-events.log.1" once it passes 1 MiB, replacing the one before: the two
 * files never hold much more than 2 MiB. When it cannot be moved aside it starts afresh instead.
 */
public final class EventLog {
    public static final String FILE_NAME = "host-events.log";
    public static final String PATH_PROPERTY = "ringshot.writablePath";
    private static final long ROTATE_BYTES = 1 << 20;

    private static String openFolder;
    private static FileOutputStream stream;
    private static boolean warned;

    private EventLog() {}

    /** Records a request made to a stand-in. */
    public static void request(String className, String method, Object... args) {
        write(className, method, args, null);
    }

    /** Records a request and what the stand-in decided to answer (from its system property). */
    public static void requestWithOutcome(String className, String method, String outcome, Object... args) {
        write(className, method, args, outcome);
    }

    /** The file that lines go to now, or null when no writable folder is set. */
    public static synchronized File currentFile() {
        String folder = System.getProperty(PATH_PROPERTY, "");
        return folder.isEmpty() ? null : new File(folder, FILE_NAME);
    }

    private static synchronized void write(String className, String method, Object[] args, String outcome) {
        StringBuilder line = new StringBuilder(128);
        line.append("{\"class\":");
        Json.append(line, className);
        line.append(",\"method\":");
        Json.append(line, method);
        line.append(",\"args\":");
        Json.append(line, args == null ? new Object[0] : args);
        if (outcome != null) {
            line.append(",\"outcome\":");
            Json.append(line, outcome);
        }
        line.append("}\n");
        FileOutputStream out = streamForCurrentFolder();
        if (out == null) return;
        try {
            out.write(line.toString().getBytes(StandardCharsets.UTF_8));
            out.flush();
        } catch (IOException error) {
            warnOnce("EventLog: cannot write " + FILE_NAME + ": " + error.getMessage());
        }
    }

    private static FileOutputStream streamForCurrentFolder() {
        String folder = System.getProperty(PATH_PROPERTY, "");
        if (folder.isEmpty()) {
            warnOnce("EventLog: " + PATH_PROPERTY + " is not set; host events are not recorded");
            close();
            return null;
        }
        File file = new File(folder, FILE_NAME);
        if (stream != null && folder.equals(openFolder) && file.length() < ROTATE_BYTES && file.exists()) {
            return stream;
        }
        close();
        try {
            boolean full = file.length() >= ROTATE_BYTES;
            if (full) {
                File aside = new File(folder, FILE_NAME + ".1");
                aside.delete();
                // When the old copy cannot be replaced, the lines since it are dropped instead:
                // the log must not grow without end.
                if (!file.renameTo(aside)) warnOnce("EventLog: cannot move " + file + " aside; it starts afresh");
            }
            stream = new FileOutputStream(file, !full);
            openFolder = folder;
            warned = false;
        } catch (IOException error) {
            warnOnce("EventLog: cannot open " + file + ": " + error.getMessage());
            stream = null;
        }
        return stream;
    }

    private static void close() {
        if (stream != null) {
            try {
                stream.close();
            } catch (IOException ignored) {
                // nothing left to flush: every line was flushed when written
            }
        }
        stream = null;
        openFolder = null;
    }

    private static void warnOnce(String message) {
        if (!warned) System.err.println(message);
        warned = true;
    }
}
