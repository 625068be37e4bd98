package com.veltrix.libs.desktop;

import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;

/**
 * The queue of listener calls for the engine thread. The native side runs every callback where
 * the listener call arrives, so the stand-ins never call a listener from inside a request: they
 * post it here and the engine loop runs `drain()` once per frame on its own thread.
 *
 * Delayed tasks (a local notification that fires days later) wait here too, with a tag so that
 * they can be cancelled.
 */
public final class EngineThread {
    private static final ConcurrentLinkedQueue<Runnable> queue = new ConcurrentLinkedQueue<>();
    private static final List<Delayed> delayed = new ArrayList<>();

    private static final class Delayed {
        final long dueMillis;
        final String tag;
        final Runnable task;

        Delayed(long dueMillis, String tag, Runnable task) {
            this.dueMillis = dueMillis;
            this.tag = tag;
            this.task = task;
        }
    }

    private EngineThread() {}

    public static void post(Runnable task) {
        queue.add(task);
    }

    /**
     * Posts a listener call and records it in the event log when it is delivered. A listener
     * that cannot run (the native library is not loaded) is reported, not thrown into the engine.
     */
    public static void deliver(String listenerClass, String method, Object[] args, Runnable call) {
        post(() -> {
            EventLog.request(listenerClass, method, args);
            try {
                call.run();
            } catch (UnsatisfiedLinkError error) {
                System.err.println("EngineThread: " + listenerClass + "." + method + " has no native side: "
                        + error.getMessage());
            }
        });
    }

    /** Runs the task on the engine thread once `delayMillis` have passed. */
    public static void postDelayed(long delayMillis, String tag, Runnable task) {
        synchronized (delayed) {
            delayed.add(new Delayed(System.currentTimeMillis() + Math.max(0, delayMillis), tag, task));
        }
    }

    /** Drops every delayed task with this tag; answers how many were dropped. */
    public static int cancelDelayed(String tag) {
        int dropped = 0;
        synchronized (delayed) {
            for (Iterator<Delayed> it = delayed.iterator(); it.hasNext();) {
                if (it.next().tag.equals(tag)) {
                    it.remove();
                    ++dropped;
                }
            }
        }
        return dropped;
    }

    public static int delayedCount(String tag) {
        int count = 0;
        synchronized (delayed) {
            for (Delayed entry : delayed) {
                if (entry.tag.equals(tag)) ++count;
            }
        }
        return count;
    }

    /**
     * Runs, on the calling (engine) thread, the delayed tasks that are due and every task queued
     * before this call; tasks they post wait for the next frame. Answers how many ran.
     */
    public static int drain() {
        List<Runnable> due = new ArrayList<>();
        long now = System.currentTimeMillis();
        synchronized (delayed) {
            for (Iterator<Delayed> it = delayed.iterator(); it.hasNext();) {
                Delayed entry = it.next();
                if (entry.dueMillis <= now) {
                    due.add(entry.task);
                    it.remove();
                }
            }
        }
        for (Runnable task = queue.poll(); task != null; task = queue.poll()) {
            due.add(task);
        }
        for (Runnable task : due) {
            try {
                task.run();
            } catch (RuntimeException error) {
                System.err.println("EngineThread: a queued task failed: " + error);
            }
        }
        return due.size();
    }

    public static int pendingCount() {
        return queue.size();
    }
}
