// The game's own host calls (Common) and the Android start-up entry, over the
// real JVM.
#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "android/android_entry.h"
#include "app/learning_app.h"
#include "jvm_test_support.h"
#include "services/common.h"
#include "services/host_methods.h"
#include "tt/host_signature.h"
#include "tt/director.h"
#include "tt/services.h"

namespace {

using jnitest::records;

// Each test runs with the shared test bridge as the director's host and a settings store in its
// own temporary folder. Expectations compare the calls the Java host recorded with text such as
// "showRectAd|0.4|0.5": the method name, then the arguments, joined by bars.
class GameHostTest : public jnitest::JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/tt_jni_settings_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataFolder_ = pattern;
        // The store is shared by the whole process, so it is reset before it gets the new folder;
        // otherwise values left by an earlier test, such as the advertisement counter, could
        // change a result.
        tt::UserDefault::instance().reset();
        tt::UserDefault::instance().setDataFolder(dataFolder_);
        warnings.clear();  // the empty data folder's notice is not the bridge's
        tt::Director::getInstance()->setHostBridge(&jnitest::bridge());
    }
    void TearDown() override {
        // The director outlives the fixture, so the bridge is detached here, whether it is the
        // test bridge or the one nativeInit installed.
        tt::Director::getInstance()->setHostBridge(nullptr);
        tt::UserDefault::instance().reset();
        std::filesystem::remove_all(dataFolder_);
        JvmTest::TearDown();
    }

private:
    std::string dataFolder_;
};

TEST_F(GameHostTest, CommonOperationsReachTheHostMethods) {
    // Pairs a call of the game with the record it must leave on the host. The two names may
    // differ: updateScreenName arrives as changeScreenName, showRewardVideo as showRewardedVideo.
    struct Case {
        std::function<void()> call;
        const char* record;
    };
    // The balloon lies outside Unicode's basic plane, where JNI's modified UTF-8 differs from
    // standard UTF-8, so that row checks the string conversion. An empty last argument still
    // leaves its bar, as in "setEvent|rateusEvent|Setting|".
    const Case cases[] = {
        {[] { Common::updateScreenName("new home screen "); }, "changeScreenName|new home screen "},
        {[] { Common::updateScreenName("Écran 🎈 ünïcödé"); }, "changeScreenName|Écran 🎈 ünïcödé"},
        {[] { Common::showAdBanner(); }, "showAdBanner"},
        {[] { Common::hideAdBanner(); }, "hideAdBanner"},
        {[] { Common::showRectangleAd(0.4f, 0.5f); }, "showRectAd|0.4|0.5"},
        {[] { Common::hideRectangleAd(); }, "hideRectAd"},
        {[] { Common::setEvent("rateusEvent", "Setting", ""); }, "setEvent|rateusEvent|Setting|"},
        {[] { Common::setEvent("fbConnectEvent", "Setting", ""); }, "setEvent|fbConnectEvent|Setting|"},
        {[] { Common::openRateUsLink(); }, "openRateUsLink"},
        {[] { Common::openFacebookLikePage(); }, "openFacebookLikePage"},
        {[] { Common::openGooglePlusLink(); }, "openGooglePlusLink"},
        {[] { Common::showChartBoost(); }, "showChartBoost"},
        {[] { Common::showRewardVideo(); }, "showRewardedVideo"},
    };
    std::vector<std::string> expected;
    const std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        for (const Case& c : cases) {
            c.call();
            expected.push_back(c.record);
        }
    });
    // One comparison of the whole list also catches calls that are missing, doubled or out of
    // order.
    EXPECT_EQ(records(), expected);
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(jvmOutput, "");
}

// Every method of the game's host table exists on the host with its signature
// and receives its arguments in order: read off the table, so a method added
// there is checked against the Java host too.
TEST_F(GameHostTest, EveryMethodOfTheHostTableReachesTheHost) {
    const tt::HostContract& contract = services::hostContract();
    // With an empty table the loop below would pass without checking anything.
    ASSERT_FALSE(contract.methods.empty());
    for (const tt::HostMethod& method : contract.methods) {
        SCOPED_TRACE(std::string(method.name) + method.signature);
        tt::HostSignature signature;
        std::string error;
        ASSERT_TRUE(tt::HostSignature::parse(method.signature, signature, error)) << error;
        std::vector<tt::HostArg> args;
        std::string expected = method.name;
        // Each value carries its position k, so swapped arguments of one type show up. Two strings
        // give "|é0|é1"; an integer in second place is -8; a float there is 1.5, a value binary
        // floating point holds exactly.
        for (size_t k = 0; k < signature.parameters.size(); ++k) {
            switch (signature.parameters[k]) {
                case tt::HostArg::Type::String:
                    args.push_back(tt::HostArg::text("é" + std::to_string(k)));
                    expected += "|é" + std::to_string(k);
                    break;
                case tt::HostArg::Type::Int:
                    args.push_back(tt::HostArg::integer(-7 - static_cast<int>(k)));
                    expected += "|" + std::to_string(-7 - static_cast<int>(k));
                    break;
                case tt::HostArg::Type::Float:
                    args.push_back(tt::HostArg::real(0.5f + static_cast<float>(k)));
                    expected += "|" + std::to_string(k) + ".5";
                    break;
            }
        }
        // Cleared for each method, so the records hold this one call and nothing from the previous
        // round.
        jnitest::clearRecords();
        tt::HostResult result;
        const std::string jvmOutput = jnitest::jvmOutputDuring([&] {
            result = jnitest::bridge().callStatic(services::kHostClassName, method.name,
                                                  method.signature, args);
        });
        EXPECT_TRUE(result.found);
        EXPECT_EQ(records(), std::vector<std::string>{expected});
        EXPECT_EQ(jvmOutput, "");
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// Of four requests the first and the fourth reach the host, each with the value 2. This depends on
// the fresh settings folder from SetUp, because a stored count would shift the pattern.
TEST_F(GameHostTest, InterstitialValueReachesTheHostWhenTheCounterAllows) {
    // No stored count: the first request shows one, the next two are only counted.
    for (int i = 0; i < 4; ++i) Common::showInterstitial(2);
    EXPECT_EQ(records(), (std::vector<std::string>{"showInterstitialAd|2", "showInterstitialAd|2"}));
}

// Each answer is set twice, to a non-zero value and to zero, so a fixed default could not pass.
// The 5 must come back as it is, while the reward answer is read as a truth value.
TEST_F(GameHostTest, HostAnswersComeBackToTheGame) {
    jnitest::setHostValue("setRewardVideoAvailable", 1);
    jnitest::setHostValue("setAdMobShowing", 5);
    EXPECT_TRUE(Common::isRewardVideoAvailable());
    EXPECT_EQ(Common::isAdmobShowing(), 5);
    jnitest::setHostValue("setRewardVideoAvailable", 0);
    jnitest::setHostValue("setAdMobShowing", 0);
    EXPECT_FALSE(Common::isRewardVideoAvailable());
    EXPECT_EQ(Common::isAdmobShowing(), 0);
}

TEST_F(GameHostTest, AndroidEntryStoresTheVmAndStartsTheApp) {
    JavaVM* vm = jnitest::bridge().javaVM();
    ASSERT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_6);
    EXPECT_EQ(tt::androidJavaVM(), vm);
    ASSERT_NE(tt::androidHostBridge(), nullptr);

    // SetUp installed the test bridge; taking it out first makes the later check prove that
    // nativeInit installs the entry's own bridge.
    tt::Director::getInstance()->setHostBridge(nullptr);
    Java_com_quorvex_AppActivity_nativeInit(jnitest::env(), nullptr);
    EXPECT_NE(app::application(), nullptr);
    EXPECT_EQ(tt::Director::getInstance()->getHostBridge(), tt::androidHostBridge());

    Common::updateScreenName("Splash Screen");
    EXPECT_EQ(records(), std::vector<std::string>{"changeScreenName|Splash Screen"});
    // The application sits in a static owner and would otherwise live on into later tests.
    app::shutDown();
}

}  // namespace
