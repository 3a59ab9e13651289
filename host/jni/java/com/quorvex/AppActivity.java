package com.quorvex;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * Desktop stand-in for the Android activity: the same static methods, which
 * only record what they receive as "method|arg|arg" for the native side to
 * read back. With -Dtumbletot.host.echo=true each record is also printed on
 * standard error.
 */
public final class AppActivity {
    private static final List<String> records = new ArrayList<>();
    private static final boolean echo = Boolean.getBoolean("tumbletot.host.echo");
    private static int rewardVideoAvailable = 0;
    private static int adMobShowing = 0;

    private AppActivity() {}

    private static synchronized void record(String method, Object... args) {
        StringBuilder line = new StringBuilder(method);
        for (Object arg : args) {
            line.append('|').append(arg);
        }
        records.add(line.toString());
        if (echo) {
            System.err.println("[host] " + line);
        }
    }

    // --- The host methods the game calls.
    public static void changeScreenName(String name) { record("changeScreenName", name); }
    public static void showAdBanner() { record("showAdBanner"); }
    public static void hideAdBanner() { record("hideAdBanner"); }
    public static void showInterstitialAd(int value) { record("showInterstitialAd", value); }
    public static void showRectAd(float x, float y) { record("showRectAd", x, y); }
    public static void hideRectAd() { record("hideRectAd"); }
    public static void setEvent(String first, String second, String third) {
        record("setEvent", first, second, third);
    }
    public static void openRateUsLink() { record("openRateUsLink"); }
    public static void openFacebookLikePage() { record("openFacebookLikePage"); }
    public static void openGooglePlusLink() { record("openGooglePlusLink"); }
    public static void showChartBoost() { record("showChartBoost"); }
    public static void showRewardedVideo() { record("showRewardedVideo"); }
    public static int isRewardVideoAvailable() {
        record("isRewardVideoAvailable");
        return rewardVideoAvailable;
    }
    public static int isCurrentlyAdMobShowing() {
        record("isCurrentlyAdMobShowing");
        return adMobShowing;
    }

    // --- Failures, for the bridge's tests.
    public static void failingHostMethod(String why) {
        record("failingHostMethod", why);
        throw new IllegalStateException("host failure: " + why);
    }

    /** An exception whose own description fails too. */
    public static final class UndescribableException extends RuntimeException {
        private static final long serialVersionUID = 1L;
        @Override
        public String toString() {
            throw new UnsupportedOperationException("no description");
        }
    }

    public static int undescribableFailure() {
        record("undescribableFailure");
        throw new UndescribableException();
    }

    /** An instance method: a static lookup must not find it. */
    public void instanceOnly() { record("instanceOnly"); }

    // --- Reading and steering the recorder from native code.
    public static synchronized int recordCount() { return records.size(); }
    /** Record `index` as standard UTF-8, so the native side compares bytes exactly. */
    public static synchronized byte[] recordUtf8(int index) {
        return records.get(index).getBytes(StandardCharsets.UTF_8);
    }
    public static synchronized void clearRecords() { records.clear(); }
    public static synchronized void setRewardVideoAvailable(int value) { rewardVideoAvailable = value; }
    public static synchronized void setAdMobShowing(int value) { adMobShowing = value; }
}
