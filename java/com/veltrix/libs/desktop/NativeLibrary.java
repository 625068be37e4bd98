package com.veltrix.libs.desktop;

/**
 * Loads the game's native library by name ("game", i.e. libgame.so on java.library.path), the way
 * the phone's activity does; the listener natives then resolve by their exported names.
 * "ringshot.nativeLibrary" names another library.
 */
public final class NativeLibrary {
    private static boolean loaded;

    private NativeLibrary() {}

    public static synchronized void ensureLoaded() {
        if (loaded) return;
        System.loadLibrary(System.getProperty("ringshot.nativeLibrary", "game"));
        loaded = true;
    }
}
