package com.veltrix.libs.support;

import java.util.HashMap;
import java.util.Map;

/**
 * Keeps Java objects that native code must address across calls, behind 64-bit handles. A handle
 * stays valid and is never reused; after `releaseObject` it answers null.
 */
public final class ObjectKeeper {
    private static final Map<Long, Object> objects = new HashMap<>();
    private static long nextHandle = 1;

    private ObjectKeeper() {}

    public static synchronized long keepObject(Object object) {
        long handle = nextHandle++;
        objects.put(handle, object);
        return handle;
    }

    public static synchronized void releaseObject(long handle) {
        objects.remove(handle);
    }

    public static synchronized Object getObject(long handle) {
        return objects.get(handle);
    }

    public static synchronized int size() {
        return objects.size();
    }
}
