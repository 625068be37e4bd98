package com.veltrix.libs.social;

/** Test double: a Facebook host that knows only two facts about the player and nothing else. */
public class FacebookManager {
    private static final FacebookManager instance = new FacebookManager();

    public static void init() {}

    public static FacebookManager getInstance() {
        return instance;
    }

    public Object[] getUserInfo() {
        return new Object[] {"first", "second"};
    }
}
