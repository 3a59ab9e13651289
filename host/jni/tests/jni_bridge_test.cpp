/*
 * Sends host calls through the bridge into a live JVM and checks three things: what the Java test
 * host recorded, which warnings the engine wrote, and what the JVM itself printed. The fixture
 * from the support header empties the recorder and the warning list for each test, while the VM is
 * shared by the whole process. Tables of cases drive the argument, text and failed-call tests;
 * single tests handle results, exceptions, threads, local references and start-up. The launcher
 * test runs this same program again as child processes, since a process can hold only one VM.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "jvm_host.h"
#include "jvm_test_support.h"

namespace {

using tt::HostArg;
using jnitest::records;

// Mixes a dot and a slash, as the game does. The bridge has to turn it into
// com/quorvex/AppActivity before the lookup.
const char* const kGameClass = "com.quorvex/AppActivity";

// One call and the single record it must leave: the method name, then each argument, joined by
// '|'. showRectAd with 0.4 and 0.5 gives "showRectAd|0.4|0.5".
struct HostMethodCase {
    const char* method;
    const char* signature;
    std::vector<HostArg> args;
    const char* expectedRecord;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case is printed as raw bytes.
void PrintTo(const HostMethodCase& c, std::ostream* os) { *os << c.method << c.signature; }

// JvmTest has no parameter of its own, so the parameter interface is mixed in to supply GetParam.
class HostMethodTest : public jnitest::JvmTest,
                       public ::testing::WithParamInterface<HostMethodCase> {};

// Each kind of argument, and their edges, as the game spells the class. That
// every method of the game's host table exists is checked from the table
// itself, with the game (android/tests).
TEST_P(HostMethodTest, ReachesTheHostWithItsArgumentsInOrder) {
    const HostMethodCase& c = GetParam();
    tt::HostResult result;
    // The capture hands back only the JVM's text, so the call's result leaves the lambda through
    // the reference to `result`.
    const std::string jvmOutput = jnitest::jvmOutputDuring(
        [&] { result = jnitest::bridge().callStatic(kGameClass, c.method, c.signature, c.args); });
    EXPECT_TRUE(result.found);
    // Comparing the whole list, not just its first entry, also fails when the host was called
    // twice or another method ran as well.
    EXPECT_EQ(records(), std::vector<std::string>{c.expectedRecord});
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(jvmOutput, "");  // -Xcheck:jni had nothing to say
}

// The lowest int is spelled -2147483647 - 1 because the literal 2147483648 does not fit in an int.
// The last case ends in an empty string, which still has to arrive as an argument, hence the '|'
// that closes its record.
INSTANTIATE_TEST_SUITE_P(
    GameMethods, HostMethodTest,
    ::testing::Values(
        HostMethodCase{"changeScreenName", "(Ljava/lang/String;)V",
                       {HostArg::text("new home screen ")}, "changeScreenName|new home screen "},
        HostMethodCase{"showAdBanner", "()V", {}, "showAdBanner"},
        HostMethodCase{"showInterstitialAd", "(I)V", {HostArg::integer(2)}, "showInterstitialAd|2"},
        HostMethodCase{"showInterstitialAd", "(I)V", {HostArg::integer(-2147483647 - 1)},
                       "showInterstitialAd|-2147483648"},
        HostMethodCase{"showRectAd", "(FF)V", {HostArg::real(0.4f), HostArg::real(0.5f)},
                       "showRectAd|0.4|0.5"},
        HostMethodCase{"setEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                       {HostArg::text("rateusEvent"), HostArg::text("Setting"), HostArg::text("")},
                       "setEvent|rateusEvent|Setting|"}),
    [](const ::testing::TestParamInfo<HostMethodCase>& info) {
        // The index keeps names unique, which GoogleTest requires: showInterstitialAd appears
        // twice and becomes showInterstitialAd_2 and showInterstitialAd_3.
        return std::string(info.param.method) + "_" + std::to_string(info.index);
    });

using HostBridgeTest = jnitest::JvmTest;

TEST_F(HostBridgeTest, IntResultsComeBackFromTheHost) {
    jnitest::setHostValue("setRewardVideoAvailable", 1);
    // A 7 shows that the int comes back whole and is not reduced to 0 or 1.
    jnitest::setHostValue("setAdMobShowing", 7);
    const tt::HostResult reward =
        jnitest::bridge().callStatic(kGameClass, "isRewardVideoAvailable", "()I", {});
    const tt::HostResult admob =
        jnitest::bridge().callStatic(kGameClass, "isCurrentlyAdMobShowing", "()I", {});
    // Changing the value between two reads proves that the second answer comes from the host and
    // not from the first call. It also leaves 0 behind in the VM that other tests share.
    jnitest::setHostValue("setRewardVideoAvailable", 0);
    const tt::HostResult noReward =
        jnitest::bridge().callStatic(kGameClass, "isRewardVideoAvailable", "()I", {});
    EXPECT_TRUE(reward.found);
    EXPECT_EQ(reward.intValue, 1);
    EXPECT_EQ(admob.intValue, 7);
    EXPECT_EQ(noReward.intValue, 0);
    // One record for each of the three getter calls; the steering calls leave none.
    EXPECT_EQ(records().size(), 3u);
}

// A name that already has only slashes must pass through the conversion unchanged.
TEST_F(HostBridgeTest, SlashedClassNameWorksToo) {
    EXPECT_TRUE(jnitest::bridge().callStatic("com/quorvex/AppActivity", "showAdBanner", "()V", {}).found);
    EXPECT_EQ(records(), std::vector<std::string>{"showAdBanner"});
}

// --- Text ------------------------------------------------------------------------

struct TextCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // A std::string and not a char pointer, because one case holds a zero byte in the middle.
    std::string sent;
    std::string received;  // as the host's String re-encoded in UTF-8
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class HostTextTest : public jnitest::JvmTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HostTextTest, ArrivesAsTheSameCharacters) {
    const TextCase& c = GetParam();
    std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        // Any host method with one String argument would do here; this one records its text, which
        // makes the round trip visible.
        jnitest::bridge().callStatic(kGameClass, "changeScreenName", "(Ljava/lang/String;)V",
                                     {HostArg::text(c.sent)});
    });
    // Stops the test here when nothing was recorded, since the next check indexes the first
    // record.
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(records()[0], "changeScreenName|" + c.received);
    EXPECT_EQ(jvmOutput, "");
}

// U+FFFF is the last character sent as one 3-byte sequence, U+10000 the first that needs a
// surrogate pair and U+10FFFF the last. A truncated sequence gives one U+FFFD for its three bytes,
// while the encoded surrogate ED A0 80 gives one for each byte. The explicit length 3 keeps the
// text after the NUL, and "a\xFF" "b" is split because the b would otherwise be read as another
// hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostTextTest,
    ::testing::Values(
        TextCase{"accents_and_emoji", "Écran 🎈 ünïcödé", "Écran 🎈 ünïcödé"},
        TextCase{"empty", "", ""},
        TextCase{"embedded_nul", std::string("a\0b", 3), std::string("a\0b", 3)},
        TextCase{"highest_code_point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        TextCase{"first_supplementary", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        TextCase{"two_emoji_in_a_row", "🎈🦁", "🎈🦁"},
        TextCase{"last_bmp", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
        // Broken UTF-8 from a content file must still make a valid Java string.
        TextCase{"stray_byte", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        TextCase{"truncated_emoji", "x\xF0\x9F\x8E", "x\xEF\xBF\xBD"},
        TextCase{"encoded_surrogate", "\xED\xA0\x80",
                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// --- Calls that cannot go through --------------------------------------------------

struct MissingCase {
    const char* name;
    const char* className;
    const char* method;
    const char* signature;
    std::vector<HostArg> args;
    const char* diagnostic;  // part of the one warning line
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingHostTest : public jnitest::JvmTest,
                        public ::testing::WithParamInterface<MissingCase> {};

// Skipped with one warning, repeated calls add none, no exception is left
// pending and the host method called next still runs.
TEST_P(MissingHostTest, IsSkippedOnceLoggedAndTheNextCallWorks) {
    const MissingCase& c = GetParam();
    tt::HostResult first, second;
    const std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        // The same call is made twice in a row, so the second run meets whatever state the first
        // failure left behind.
        first = jnitest::bridge().callStatic(c.className, c.method, c.signature, c.args);
        second = jnitest::bridge().callStatic(c.className, c.method, c.signature, c.args);
    });
    EXPECT_FALSE(first.found);
    EXPECT_FALSE(second.found);
    // A failed JNI lookup raises a Java error; left pending, it would make the next JNI call
    // illegal.
    EXPECT_FALSE(jnitest::env()->ExceptionCheck());
    // One warning for two failures. It is an ASSERT because the checks after it read warnings[0].
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.diagnostic), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(c.method), std::string::npos) << warnings[0];
    EXPECT_EQ(jvmOutput, "");

    // No case in the table uses this method. Its record standing alone also proves that neither
    // failed call reached the host.
    EXPECT_TRUE(jnitest::bridge().callStatic(kGameClass, "hideAdBanner", "()V", {}).found);
    EXPECT_EQ(records(), std::vector<std::string>{"hideAdBanner"});
}

// The expected texts are fragments, so some stop inside a parenthesis. A static lookup does not
// find instance methods, which makes instanceOnly fail like an unknown name. Ints given for floats
// are refused, not converted. The malformed signature lacks the ';' that ends a class type.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingHostTest,
    ::testing::Values(
        MissingCase{"no_such_method", kGameClass, "showBigBanner", "()V", {},
                    "no such static method (java.lang.NoSuchMethodError"},
        MissingCase{"wrong_signature", kGameClass, "showAdBanner", "(I)V", {HostArg::integer(1)},
                    "no such static method"},
        MissingCase{"instance_method", kGameClass, "instanceOnly", "()V", {},
                    "no such static method"},
        MissingCase{"no_such_class", "com.quorvex/OtherActivity", "showAdBanner", "()V", {},
                    "class not found (java.lang.NoClassDefFoundError"},
        // Arguments that do not fit the signature never reach JNI.
        MissingCase{"too_few_arguments", kGameClass, "showRectAd", "(FF)V", {HostArg::real(0.4f)},
                    "takes (float, float), given (float)"},
        MissingCase{"too_many_arguments", kGameClass, "showAdBanner", "()V", {HostArg::integer(1)},
                    "takes (), given (int)"},
        MissingCase{"int_for_float", kGameClass, "showRectAd", "(FF)V",
                    {HostArg::integer(4), HostArg::integer(5)}, "given (int, int)"},
        MissingCase{"text_for_int", kGameClass, "showInterstitialAd", "(I)V",
                    {HostArg::text("1")}, "takes (int), given (text)"},
        MissingCase{"unsupported_type", kGameClass, "showInterstitialAd", "(J)V",
                    {HostArg::integer(1)}, "unsupported parameter type"},
        MissingCase{"unsupported_result", kGameClass, "isRewardVideoAvailable", "()Z", {},
                    "unsupported result type"},
        MissingCase{"malformed_signature", kGameClass, "changeScreenName", "(Ljava/lang/String)V",
                    {HostArg::text("x")}, "unsupported parameter type"}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return info.param.name; });

// --- Host methods that throw -----------------------------------------------------

TEST_F(HostBridgeTest, ThrownExceptionIsClearedLoggedAndTheNextCallWorks) {
    std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        const tt::HostResult thrown = jnitest::bridge().callStatic(
            kGameClass, "failingHostMethod", "(Ljava/lang/String;)V", {HostArg::text("bö🎈m")});
        // A method that throws still counts as found, because the call did reach it.
        EXPECT_TRUE(thrown.found);
        EXPECT_FALSE(jnitest::env()->ExceptionCheck());
        EXPECT_TRUE(jnitest::bridge().callStatic(kGameClass, "showAdBanner", "()V", {}).found);
    });
    // The host notes the call before it throws, so the failing method is recorded too, in call
    // order.
    EXPECT_EQ(records(), (std::vector<std::string>{"failingHostMethod|bö🎈m", "showAdBanner"}));
    ASSERT_EQ(warnings.size(), 1u);
    // The text crosses twice: out as an argument and back inside the exception's message. The
    // umlaut and the emoji must survive both conversions.
    EXPECT_NE(warnings[0].find("failingHostMethod(Ljava/lang/String;)V threw "
                               "java.lang.IllegalStateException: host failure: bö🎈m"),
              std::string::npos)
        << warnings[0];
    // ExceptionDescribe would have printed a stack trace.
    EXPECT_EQ(jvmOutput, "");
}

// Asking this exception for its text raises a second one. Both must be cleared, or the next call
// would start with an exception pending.
TEST_F(HostBridgeTest, ExceptionWhoseDescriptionThrowsIsStillCleared) {
    jnitest::setHostValue("setRewardVideoAvailable", 1);
    tt::HostResult failed, next;
    const std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        failed = jnitest::bridge().callStatic(kGameClass, "undescribableFailure", "()I", {});
        next = jnitest::bridge().callStatic(kGameClass, "isRewardVideoAvailable", "()I", {});
    });
    jnitest::setHostValue("setRewardVideoAvailable", 0);
    EXPECT_TRUE(failed.found);
    // No result came back from the throwing method, so the int stays 0.
    EXPECT_EQ(failed.intValue, 0);
    EXPECT_EQ(next.intValue, 1);
    EXPECT_EQ(warningsContaining("undescribableFailure()I threw (toString threw)"), 1);
    EXPECT_EQ(jvmOutput, "");
}

// --- Where the bridge must not touch the JVM -----------------------------------------

TEST_F(HostBridgeTest, ExceptionAlreadyPendingIsLeftToItsOwner) {
    JNIEnv* jni = jnitest::env();
    jclass error = jni->FindClass("java/lang/IllegalArgumentException");
    // ThrowNew only marks the exception as pending; this code carries on running with it set.
    jni->ThrowNew(error, "raised by the caller");
    const tt::HostResult result = jnitest::bridge().callStatic(kGameClass, "showAdBanner", "()V", {});
    // Reads and clears the exception before records() runs, because calling into Java is not
    // allowed while one is pending.
    const std::string stillPending = tt::takePendingJavaException(jni);
    jni->DeleteLocalRef(error);
    EXPECT_FALSE(result.found);
    EXPECT_EQ(stillPending, "java.lang.IllegalArgumentException: raised by the caller");
    EXPECT_EQ(warningsContaining("already pending"), 1);
    EXPECT_TRUE(records().empty());
}

TEST_F(HostBridgeTest, ThreadNotAttachedToTheVmIsSkipped) {
    tt::HostResult result;
    // Starts as true so that the false checked below can only come from the call on the worker
    // thread.
    result.found = true;
    // A plain std::thread is unknown to the VM until it attaches itself, so there is no JNI
    // environment for it.
    std::thread worker([&] {
        result = jnitest::bridge().callStatic(kGameClass, "showAdBanner", "()V", {});
    });
    // Joining first makes the worker's writes to the result and the warnings visible to the
    // checks.
    worker.join();
    EXPECT_FALSE(result.found);
    EXPECT_EQ(warningsContaining("not attached"), 1);
    EXPECT_TRUE(records().empty());
}

// --- Local references -----------------------------------------------------------------

// -Xcheck:jni warns once a thread holds more live local references than it
// planned for (32 by default). Without a PushLocalFrame, a native loop keeps
// every reference it does not delete.
TEST_F(HostBridgeTest, LeakDetectorSeesLeakedLocalReferences) {
    // A control for the next test: it proves that a leak really prints the phrase "JNI local
    // refs", without which finding no such phrase would mean nothing.
    JNIEnv* jni = jnitest::env();
    std::vector<jstring> leaked;
    const std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        for (int i = 0; i < 100; ++i) leaked.push_back(jni->NewStringUTF("leak"));
    });
    // This thread does not return to Java, which would free the references, so they are deleted by
    // hand and do not count against later tests.
    for (jstring s : leaked) jni->DeleteLocalRef(s);
    EXPECT_NE(jvmOutput.find("JNI local refs"), std::string::npos) << jvmOutput;
}

TEST_F(HostBridgeTest, ThousandsOfCallsInOneNativeFrameLeakNoLocalReference) {
    // Far above the 32 references the check plans for: a single one leaked per round would pass
    // that limit within the first few dozen rounds.
    constexpr int kCalls = 5000;
    int found = 0;
    const std::string jvmOutput = jnitest::jvmOutputDuring([&] {
        for (int i = 0; i < kCalls; ++i) {
            const std::vector<HostArg> args = {HostArg::text("event " + std::to_string(i)),
                                               HostArg::text("Setting"), HostArg::text("ü")};
            // Adds the bool as 0 or 1, so the sum equals kCalls only if each call was found.
            found += jnitest::bridge()
                         .callStatic(kGameClass, "setEvent",
                                     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", args)
                         .found;
            // Failing lookups and thrown exceptions make references too.
            jnitest::bridge().callStatic(kGameClass, "showBigBanner", "()V", {});
            jnitest::bridge().callStatic("com.quorvex/OtherActivity", "showAdBanner", "()V", {});
            if (i % 10 == 0)
                jnitest::bridge().callStatic(kGameClass, "failingHostMethod",
                                             "(Ljava/lang/String;)V", {HostArg::text("again")});
        }
    });
    EXPECT_EQ(found, kCalls);
    // Checked before the full comparison to name a leak plainly, with the output cut to 2000
    // characters because it could be very long.
    EXPECT_EQ(jvmOutput.find("JNI local refs"), std::string::npos) << jvmOutput.substr(0, 2000);
    EXPECT_EQ(jvmOutput, "");
    const std::vector<std::string> recorded = records();
    // 5000 events plus one throwing call in every tenth round, 500, make 5500. The failed lookups
    // add nothing.
    ASSERT_EQ(recorded.size(), static_cast<size_t>(kCalls + kCalls / 10));
    // The last round is 4999, and 4999 % 10 is 9, so no throwing call follows its event.
    EXPECT_EQ(recorded.back(), "setEvent|event 4999|Setting|ü");
}

// --- Start-up helpers -------------------------------------------------------------------

TEST_F(HostBridgeTest, SecondLauncherJoinsTheRunningVm) {
    std::string error;
    // The VM is already running, so this must return a second bridge to it and not try to create
    // another.
    auto again = tt::createJvmHostBridge(tt::defaultJvmHostClassPath(), kGameClass, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->javaVM(), jnitest::bridge().javaVM());
    EXPECT_TRUE(again->callStatic(kGameClass, "showAdBanner", "()V", {}).found);

    // Built from an environment and not a VM, the bridge has to find its way back to the same VM.
    tt::JniHostBridge fromEnv(jnitest::env());
    EXPECT_EQ(fromEnv.javaVM(), jnitest::bridge().javaVM());
    EXPECT_TRUE(fromEnv.callStatic(kGameClass, "hideAdBanner", "()V", {}).found);
    EXPECT_EQ(records(), (std::vector<std::string>{"showAdBanner", "hideAdBanner"}));
}

// The launcher in a fresh process of this same test program.
TEST(JvmLauncher, ReportsWhyItCannotStart) {
    // One run of the child program: its arguments, the exit code it must give and a part of what
    // it must print. A start that fails cannot be shown in this process once it has a VM, since
    // the launcher would simply join it.
    struct Case {
        std::string arguments;
        int exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"--launch-probe=" + tt::defaultJvmHostClassPath(), 0, "launched, call made"},
        {"--launch-probe=/nonexistent/classes", 3,
         "launch failed: host class com/quorvex/AppActivity not found on class path "
         "'/nonexistent/classes' (java.lang.NoClassDefFoundError: com/quorvex/AppActivity)"},
        {"--launch-probe=" + tt::defaultJvmHostClassPath() + " --launch-option=-Xno-such-option", 3,
         "launch failed: cannot start the Java VM (JNI_CreateJavaVM returned -1)"},
    };
    for (const Case& c : cases) {
        // The number is needed because popen runs a shell, where /proc/self would mean the shell
        // and not this program.
        const std::string command = "/proc/" + std::to_string(getpid()) + "/exe " + c.arguments;
        FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        // A line longer than 511 characters arrives in pieces, which the loop joins again.
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        // Waits for the child and returns its wait status, from which an exit code can be taken
        // only after a normal exit. That is why the next check is an ASSERT.
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << c.arguments;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.arguments;
        EXPECT_NE(output.find(c.output), std::string::npos) << c.arguments << "\n" << output;
    }
}

}  // namespace
