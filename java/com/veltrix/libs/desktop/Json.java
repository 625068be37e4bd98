package com.veltrix.libs.desktop;

import java.util.Collection;
import java.util.Map;
import java.util.TreeMap;

/** Writes the values the stand-ins record as compact JSON. Map keys are sorted, so a HashMap
 *  from the native side always prints the same way. */
public final class Json {
    private Json() {}

    public static String write(Object value) {
        StringBuilder out = new StringBuilder();
        append(out, value);
        return out.toString();
    }

    public static void append(StringBuilder out, Object value) {
        if (value == null) {
            out.append("null");
        } else if (value instanceof String) {
            appendString(out, (String) value);
        } else if (value instanceof Boolean || value instanceof Integer || value instanceof Long
                || value instanceof Short || value instanceof Byte) {
            out.append(value);
        } else if (value instanceof Float || value instanceof Double) {
            double number = ((Number) value).doubleValue();
            if (Double.isNaN(number) || Double.isInfinite(number)) {
                out.append("null");
            } else if (value instanceof Float) {
                out.append(Float.toString((Float) value));
            } else {
                out.append(Double.toString(number));
            }
        } else if (value instanceof Map) {
            TreeMap<String, Object> sorted = new TreeMap<>();
            for (Map.Entry<?, ?> entry : ((Map<?, ?>) value).entrySet()) {
                sorted.put(String.valueOf(entry.getKey()), entry.getValue());
            }
            out.append('{');
            boolean first = true;
            for (Map.Entry<String, Object> entry : sorted.entrySet()) {
                if (!first) out.append(',');
                first = false;
                appendString(out, entry.getKey());
                out.append(':');
                append(out, entry.getValue());
            }
            out.append('}');
        } else if (value instanceof Collection) {
            appendArray(out, ((Collection<?>) value).toArray());
        } else if (value instanceof Object[]) {
            appendArray(out, (Object[]) value);
        } else if (value instanceof int[]) {
            int[] numbers = (int[]) value;
            out.append('[');
            for (int i = 0; i < numbers.length; ++i) {
                if (i > 0) out.append(',');
                out.append(numbers[i]);
            }
            out.append(']');
        } else {
            appendString(out, value.toString());
        }
    }

    private static void appendArray(StringBuilder out, Object[] values) {
        out.append('[');
        for (int i = 0; i < values.length; ++i) {
            if (i > 0) out.append(',');
            append(out, values[i]);
        }
        out.append(']');
    }

    private static void appendString(StringBuilder out, String text) {
        out.append('"');
        for (int i = 0; i < text.length(); ++i) {
            char c = text.charAt(i);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default:
                    if (c < 0x20) {
                        out.append(String.format("\\u%04x", (int) c));
                    } else {
                        out.append(c);
                    }
            }
        }
        out.append('"');
    }
}
