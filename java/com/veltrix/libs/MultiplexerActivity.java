package com.veltrix.libs;

import com.veltrix.libs.desktop.EventLog;
import com.veltrix.libs.desktop.NativeLibrary;

/**
 * The activity. On the desktop the launcher calls `launch()` once, before the engine's launch:
 * the native library is loaded by name and the native creation step wires every service.
 */
public class MultiplexerActivity {
    private static MultiplexerActivity current;

    public static synchronized MultiplexerActivity launch() {
        if (current != null) return current;
        NativeLibrary.ensureLoaded();
        MultiplexerActivity activity = new MultiplexerActivity();
        EventLog.request("MultiplexerActivity", "onCreate");
        activity.onCreate();
        current = activity;
        return activity;
    }

    public static synchronized MultiplexerActivity getCurrent() {
        return current;
    }

    private native void onCreate();
}
