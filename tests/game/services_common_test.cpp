// Common: the host methods it calls (names, signatures, arguments, log lines)
// and the interstitial counter kept in the stored settings.
#include <gtest/gtest.h>

#include <functional>

#include "game_fixture.h"

namespace {

// Checks Common from both sides of the host bridge: the fake host records the calls it received,
// and the trace records attempted calls, log lines and stored values. The interstitial counter
// lives in UserDefault under KEY_AD_COUNT, so it is set up and read back there rather than through
// Common. The counter tests that store nothing first depend on the key being absent, because the
// very first request then reaches the host. Two tables, one for the counter and one for the host
// methods, run a single operation per row.
class CommonTest : public tt_test::GameFixture {
protected:
    int interstitials() const { return host.countOf("showInterstitialAd"); }
    int storedCount() const {
        // The fallback of -100 is a count no test expects, so a missing key cannot be mistaken for
        // a stored 0.
        return tt::UserDefault::instance().getIntegerForKey("KEY_AD_COUNT", -100);
    }
};

// One row is a single request: the count before it, whether the host is called, the count after it
// and the exact log lines.
struct CounterCase {
    const char* name;
    int stored;           // -1: absent
    bool hostCalled;
    int storedAfter;
    std::vector<std::string> logs;
};

class InterstitialCounterTest : public CommonTest,
                                public ::testing::WithParamInterface<CounterCase> {};

TEST_P(InterstitialCounterTest, OneRequestDecides) {
    const CounterCase& c = GetParam();
    // For -1 the key is left unwritten, so the code under test has to use its own default.
    if (c.stored >= 0) tt::UserDefault::instance().setIntegerForKey("KEY_AD_COUNT", c.stored);
    // Cleared after the set-up write, so that the trace holds only what the request itself stored.
    trace->clear();
    Common::showInterstitial(2);
    EXPECT_EQ(interstitials(), c.hostCalled ? 1 : 0);
    if (c.hostCalled) {
        auto call = host.callsTo("showInterstitialAd")[0];
        ASSERT_EQ(call.args.size(), 1u);
        EXPECT_EQ(call.args[0].i, 2);  // the caller's value, unchanged
    }
    EXPECT_EQ(storedCount(), c.storedAfter);
    EXPECT_EQ(trace->logLines(), c.logs);
    // Exactly one write is expected per request, already holding the final value; a reset to 0
    // followed by an increment would fail here.
    EXPECT_EQ(trace->storedValues("KEY_AD_COUNT"),
              std::vector<std::string>{std::to_string(c.storedAfter)});
}

// An absent key logs 4, so it is read as a count that shows at once, while a stored 0 is a real
// count and only moves to 1. Three and Seven both show and go back to 1, so the rule is a
// threshold of 3 and not a multiple of it.
INSTANTIATE_TEST_SUITE_P(
    Counter, InterstitialCounterTest,
    ::testing::Values(
        CounterCase{"Absent", -1, true, 1, {"addSHowing counter 4", "addSHowing"}},
        CounterCase{"One", 1, false, 2, {"addSHowing counter 1", "addSHowing not"}},
        CounterCase{"Two", 2, false, 3, {"addSHowing counter 2", "addSHowing not"}},
        CounterCase{"Three", 3, true, 1, {"addSHowing counter 3", "addSHowing"}},
        CounterCase{"Seven", 7, true, 1, {"addSHowing counter 7", "addSHowing"}},
        CounterCase{"Zero", 0, false, 1, {"addSHowing counter 0", "addSHowing not"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommonTest, OneRequestInThreeReachesTheHost) {
    std::vector<int> calledAt;
    for (int request = 1; request <= 10; ++request) {
        int before = interstitials();
        Common::showInterstitial(1);
        if (interstitials() > before) calledAt.push_back(request);
    }
    // Request 1 finds no count, shows and stores 1. Requests 2 and 3 only raise it to 2 and 3.
    // Request 4 finds 3, shows and stores 1 again, so the gap stays three.
    EXPECT_EQ(calledAt, (std::vector<int>{1, 4, 7, 10}));
}

TEST_F(CommonTest, CounterIsResetEvenWhenTheHostLacksTheMethod) {
    tt::Director::getInstance()->setHostBridge(nullptr);
    Common::showInterstitial(1);
    // The count restarts at 1 although no host was there to answer, so a failed attempt is not
    // retried on the next request.
    EXPECT_EQ(storedCount(), 1);
    EXPECT_EQ(trace->hostCalls("showInterstitialAd").size(), 1u);  // attempted, skipped
}

TEST_F(CommonTest, CounterCarriesOverToTheNextRun) {
    useDataFolder();
    Common::showInterstitial(1);  // shows, stores 1
    Common::showInterstitial(1);  // stores 2
    // Resetting and then reloading stands for a new launch: the count of 2 has to come back from
    // the data folder for the next request to store 3.
    tt::UserDefault::instance().reset();
    reloadSettings();
    Common::showInterstitial(1);  // stores 3, still nothing
    EXPECT_EQ(interstitials(), 1);
    // This request finds 3 and shows. Had the count been lost, the request before it would have
    // shown instead.
    Common::showInterstitial(1);
    EXPECT_EQ(interstitials(), 2);
}

// The operation is held as a function, so rows with different parameters share one table.
// Arguments are kept as the text the trace gives, such as "0.4" for 0.4f.
struct HostCase {
    const char* name;
    std::function<void()> call;
    const char* method;
    const char* signature;
    std::vector<std::string> args;  // as traced
    std::vector<std::string> logs;
};

class HostMethodTest : public CommonTest, public ::testing::WithParamInterface<HostCase> {};

// Every operation reaches a method the host declares, with matching arguments.
TEST_P(HostMethodTest, CallsTheDeclaredMethod) {
    const HostCase& c = GetParam();
    c.call();
    // Each operation must make one host call and no more, which also makes index 0 the right one
    // to inspect.
    ASSERT_EQ(host.calls().size(), 1u);
    const auto& call = host.calls()[0];
    EXPECT_EQ(call.className, "com.quorvex/AppActivity");
    EXPECT_EQ(call.method, c.method);
    EXPECT_EQ(call.signature, c.signature);
    // A JNI method is looked up by name and descriptor at run time, so the compiler cannot catch a
    // misspelling; these two flags do.
    EXPECT_TRUE(call.found);
    EXPECT_TRUE(call.argumentsMatch);
    auto traced = trace->hostCalls(c.method);
    ASSERT_EQ(traced.size(), 1u);
    std::vector<std::string> args;
    for (const auto& arg : traced[0].get("args")->items) args.push_back(tt_test::scalarText(arg));
    EXPECT_EQ(args, c.args);
    EXPECT_EQ(trace->logLines(), c.logs);
}

// The signatures are JNI descriptors: "(FF)V" takes two floats and returns nothing, "()I" takes
// nothing and returns an int. The trailing space in "new home screen " is deliberate test data and
// must arrive unchanged.
INSTANTIATE_TEST_SUITE_P(
    Host, HostMethodTest,
    ::testing::Values(
        HostCase{"ScreenName", [] { Common::updateScreenName("new home screen "); },
                 "changeScreenName", "(Ljava/lang/String;)V", {"new home screen "}, {}},
        HostCase{"Banner", [] { Common::showAdBanner(); }, "showAdBanner", "()V", {},
                 {"calling show ad from common"}},
        HostCase{"HideBanner", [] { Common::hideAdBanner(); }, "hideAdBanner", "()V", {}, {}},
        HostCase{"Rectangle", [] { Common::showRectangleAd(0.4f, 0.5f); }, "showRectAd", "(FF)V",
                 {"0.4", "0.5"}, {"calling show ad from common"}},
        HostCase{"HideRectangle", [] { Common::hideRectangleAd(); }, "hideRectAd", "()V", {}, {}},
        HostCase{"Event", [] { Common::setEvent("rateusEvent", "Setting", ""); }, "setEvent",
                 "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                 {"rateusEvent", "Setting", ""}, {}},
        HostCase{"RateUs", [] { Common::openRateUsLink(); }, "openRateUsLink", "()V", {},
                 {"calling rate us function from common"}},
        HostCase{"Facebook", [] { Common::openFacebookLikePage(); }, "openFacebookLikePage", "()V",
                 {}, {"calling facebook like us from common"}},
        HostCase{"Google", [] { Common::openGooglePlusLink(); }, "openGooglePlusLink", "()V", {},
                 {"calling google plus from common"}},
        HostCase{"ChartBoost", [] { Common::showChartBoost(); }, "showChartBoost", "()V", {}, {}},
        HostCase{"RewardVideo", [] { Common::showRewardVideo(); }, "showRewardedVideo", "()V", {},
                 {}},
        HostCase{"RewardAvailable", [] { Common::isRewardVideoAvailable(); },
                 "isRewardVideoAvailable", "()I", {}, {}},
        HostCase{"AdMobShowing", [] { Common::isAdmobShowing(); }, "isCurrentlyAdMobShowing",
                 "()I", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommonTest, IntegerAnswersComeFromTheHost) {
    EXPECT_FALSE(Common::isRewardVideoAvailable());
    host.setIntResult("isRewardVideoAvailable", 1);
    host.setIntResult("isCurrentlyAdMobShowing", 5);
    EXPECT_TRUE(Common::isRewardVideoAvailable());
    EXPECT_EQ(Common::isAdmobShowing(), 5);
    // Only an answer of exactly 1 counts as available; 2 gives false, although a plain conversion
    // to bool would give true. The AdMob answer is passed on as the number it is.
    host.setIntResult("isRewardVideoAvailable", 2);
    EXPECT_FALSE(Common::isRewardVideoAvailable());
}

TEST_F(CommonTest, OtherGamesLinkCallsNothing) {
    Common::openAdGameLink(3);
    EXPECT_TRUE(host.calls().empty());
    // An empty trace also rules out log lines and stored values.
    EXPECT_TRUE(trace->lines().empty());
}

TEST_F(CommonTest, RandomNumbersStayInTheirRange) {
    // A fixed seed makes draws from the drand48 family repeat from run to run.
    srand48(7);
    for (int i = 0; i < 1000; ++i) {
        // The upper end is excluded, so the possible integers are 3 to 8.
        int n = Common::getRandomNumber(3, 9);
        EXPECT_GE(n, 3);
        EXPECT_LT(n, 9);
        float f = Common::getRandomFloatNumber(1.0f, 4.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LT(f, 4.0f);
    }
    // An empty range has no number to divide by; it gives its lower end.
    EXPECT_EQ(Common::getRandomNumber(5, 5), 5);
    // A reversed range is treated like an empty one and gives its first argument.
    EXPECT_EQ(Common::getRandomNumber(5, 2), 5);
}

TEST_F(CommonTest, SoundFlagOfCommonFollowsItsStoredKey) {
    Common::setAutoSelectSound();
    // With nothing stored the flag comes out true. It is a static member, so a later change of the
    // key shows only after the next setAutoSelectSound call.
    EXPECT_TRUE(Common::isSoundOn);
    tt::UserDefault::instance().setBoolForKey("isSound", false);
    Common::setAutoSelectSound();
    EXPECT_FALSE(Common::isSoundOn);
}

}  // namespace
