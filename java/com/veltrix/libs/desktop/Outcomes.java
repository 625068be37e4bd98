package com.veltrix.libs.desktop;

/**
 * The answers the SDK stand-ins give, chosen by system properties "ringshot.<name>" so tests and
 * demos can drive every path, e.g. -Dringshot.appodeal.rewarded=skipped. Properties are read at
 * each request, so they can change while the game runs.
 */
public final class Outcomes {
    private Outcomes() {}

    /** One of `allowed` (the first is the default); an unknown value is reported and ignored. */
    public static String choice(String name, String... allowed) {
        String value = System.getProperty("ringshot." + name);
        if (value == null || value.isEmpty()) return allowed[0];
        for (String candidate : allowed) {
            if (candidate.equals(value)) return value;
        }
        System.err.println("Outcomes: ringshot." + name + "=" + value + " is not one of "
                + String.join("|", allowed) + "; using " + allowed[0]);
        return allowed[0];
    }

    public static boolean flag(String name, boolean fallback) {
        String value = System.getProperty("ringshot." + name);
        if (value == null || value.isEmpty()) return fallback;
        return !(value.equals("0") || value.equalsIgnoreCase("false") || value.equalsIgnoreCase("no"));
    }

    public static String text(String name, String fallback) {
        String value = System.getProperty("ringshot." + name);
        return value == null ? fallback : value;
    }

    public static double number(String name, double fallback) {
        String value = System.getProperty("ringshot." + name);
        if (value == null || value.isEmpty()) return fallback;
        try {
            return Double.parseDouble(value);
        } catch (NumberFormatException error) {
            System.err.println("Outcomes: ringshot." + name + "=" + value + " is not a number; using " + fallback);
            return fallback;
        }
    }
}
