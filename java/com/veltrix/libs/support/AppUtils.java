package com.veltrix.libs.support;

import java.util.Arrays;
import java.util.Locale;

/**
 * Device and package facts, answered from the desktop: the package name, the language of the
 * environment (LANG, through the JVM's default locale), the window size in dp and the packages
 * "installed" on this machine.
 *
 * System properties: ringshot.packageName, ringshot.language, ringshot.installedPackages
 * (comma-separated; the environment's RINGSHOT_INSTALLED_PACKAGES is added),
 * ringshot.screen.width and ringshot.screen.height (window pixels), ringshot.screen.density
 * (pixels per dp).
 */
public final class AppUtils {
    public static final String DEFAULT_PACKAGE_NAME = "com.veltrix.ringshot";

    private AppUtils() {}

    public static String getPackageName() {
        return System.getProperty("ringshot.packageName", DEFAULT_PACKAGE_NAME);
    }

    public static boolean isAppInstalled(String packageName) {
        if (packageName == null || packageName.isEmpty()) return false;
        if (packageName.equals(getPackageName())) return true;
        String fromProperty = System.getProperty("ringshot.installedPackages", "");
        String fromEnvironment = System.getenv("RINGSHOT_INSTALLED_PACKAGES");
        String all = fromProperty + "," + (fromEnvironment == null ? "" : fromEnvironment);
        return Arrays.stream(all.split(",")).map(String::trim).anyMatch(packageName::equals);
    }

    public static String getPreferredLanguage() {
        String language = System.getProperty("ringshot.language", "");
        if (!language.isEmpty()) return language;
        return Locale.getDefault().getLanguage();
    }

    /** A tablet is a screen whose shorter side is at least 600 dp, as on Android. */
    public static boolean isTablet() {
        int[] size = getScreenSizeInDp();
        return Math.min(size[0], size[1]) >= 600;
    }

    public static int[] getScreenSizeInDp() {
        double density = number("ringshot.screen.density", 2.0);
        if (!(density > 0)) density = 2.0;
        double width = number("ringshot.screen.width", 640);
        double height = number("ringshot.screen.height", 960);
        return new int[] {(int) Math.round(width / density), (int) Math.round(height / density)};
    }

    private static double number(String property, double fallback) {
        try {
            return Double.parseDouble(System.getProperty(property, Double.toString(fallback)));
        } catch (NumberFormatException error) {
            return fallback;
        }
    }
}
