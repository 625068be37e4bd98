package com.veltrix.libs.support;

/** Test double: an old host that only reports one dimension of the screen. */
public final class AppUtils {
    private AppUtils() {}

    public static int[] getScreenSizeInDp() {
        return new int[] {360};
    }
}
