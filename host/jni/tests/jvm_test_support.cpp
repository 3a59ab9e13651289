/*
 * Owns the JVM of the test run and the helpers that look into it. main starts the VM and stores
 * its bridge in sharedBridge before any test runs; env() and bridge() depend on that, and the
 * other helpers get their JNIEnv through env(). JvmTest wraps each test, clearing the recorder and
 * listening for warnings before it and checking for leftover exceptions after it. Given a launch
 * probe argument, main skips all this and runs the probe with a VM of its own.
 */
#include "jvm_test_support.h"

#include <memory>

#include "jvm_host.h"
#include "tt/services.h"

namespace jnitest {
namespace {

std::unique_ptr<tt::JniHostBridge> sharedBridge;
constexpr const char* kHostClass = "com/quorvex/AppActivity";

// Fails the test (and clears) when the test's own JNI use raised something.
void expectNoException(JNIEnv* jni, const char* what) {
    // An empty string means that nothing was pending.
    const std::string thrown = tt::takePendingJavaException(jni);
    EXPECT_EQ(thrown, "") << what;
}

}  // namespace

// Looked up on each call because a JNIEnv is valid only on its own thread; on an unattached thread
// the result is null.
JNIEnv* env() {
    JNIEnv* jni = nullptr;
    sharedBridge->javaVM()->GetEnv(reinterpret_cast<void**>(&jni), JNI_VERSION_1_6);
    return jni;
}

tt::JniHostBridge& bridge() { return *sharedBridge; }

// Fetches byte arrays, not jstrings, because JNI's string functions return modified UTF-8, which
// differs for zero and for characters above U+FFFF.
std::vector<std::string> records() {
    JNIEnv* jni = env();
    std::vector<std::string> out;
    jclass host = jni->FindClass(kHostClass);
    if (!host) {
        expectNoException(jni, "FindClass");
        ADD_FAILURE() << "test host class missing";
        return out;
    }
    jmethodID count = jni->GetStaticMethodID(host, "recordCount", "()I");
    jmethodID utf8 = jni->GetStaticMethodID(host, "recordUtf8", "(I)[B");
    const jint n = jni->CallStaticIntMethod(host, count);
    expectNoException(jni, "recordCount");
    for (jint i = 0; i < n; ++i) {
        auto bytes = static_cast<jbyteArray>(jni->CallStaticObjectMethod(host, utf8, i));
        expectNoException(jni, "recordUtf8");
        if (!bytes) break;
        std::string text(static_cast<size_t>(jni->GetArrayLength(bytes)), '\0');
        jni->GetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                                reinterpret_cast<jbyte*>(&text[0]));
        // Without this, each record would hold one more local reference until the caller returned
        // to Java, and -Xcheck:jni would report it.
        jni->DeleteLocalRef(bytes);
        out.push_back(std::move(text));
    }
    jni->DeleteLocalRef(host);
    return out;
}

void clearRecords() {
    JNIEnv* jni = env();
    jclass host = jni->FindClass(kHostClass);
    jni->CallStaticVoidMethod(host, jni->GetStaticMethodID(host, "clearRecords", "()V"));
    expectNoException(jni, "clearRecords");
    jni->DeleteLocalRef(host);
}

void setHostValue(const char* method, int value) {
    JNIEnv* jni = env();
    jclass host = jni->FindClass(kHostClass);
    jni->CallStaticVoidMethod(host, jni->GetStaticMethodID(host, method, "(I)V"), value);
    expectNoException(jni, method);
    jni->DeleteLocalRef(host);
}

// The flush before the capture keeps older buffered text out, and the one after body() gets the
// new text in. Standard output comes first in the result, whatever the real order was. Captures
// cannot be nested, so body must not call this again.
std::string jvmOutputDuring(const std::function<void()>& body) {
    fflush(stdout);
    fflush(stderr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    body();
    fflush(stdout);
    fflush(stderr);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = ::testing::internal::GetCapturedStdout();
    return out + err;
}

void JvmTest::SetUp() {
    clearRecords();
    tt::resetWarnings();
    // The listener holds this fixture's address, so TearDown has to remove it before the fixture
    // is destroyed.
    tt::setWarningListener([this](const std::string&, const std::string& message) {
        warnings.push_back(message);
    });
}

void JvmTest::TearDown() {
    tt::setWarningListener({});
    EXPECT_FALSE(env()->ExceptionCheck()) << "a test left a Java exception pending";
    // Clears after reporting, so the next test's SetUp can use JNI.
    env()->ExceptionClear();
}

// Counts warnings, not occurrences: one that contains the part twice counts once.
int JvmTest::warningsContaining(const std::string& part) const {
    int n = 0;
    for (const std::string& line : warnings)
        if (line.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace jnitest

// Sanitizer builds: the JVM keeps its start-up allocations until the process
// ends, which the leak checker would report as ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// `tt_jni_tests --launch-probe=CLASSPATH [--launch-option=OPTION]`: starts a
// JVM in this fresh process and reports how it went, for the launcher's tests
// (a process that already runs a JVM cannot start another).
int runLaunchProbe(int argc, char** argv) {
    std::string classPath;
    std::vector<std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // rfind with position 0 tests for a prefix, and 15 is the length of "--launch-probe=". A
        // repeated class path replaces the earlier one, while options add up.
        if (arg.rfind("--launch-probe=", 0) == 0) classPath = arg.substr(15);
        if (arg.rfind("--launch-option=", 0) == 0) options.push_back(arg.substr(16));
    }
    std::string error;
    auto host = tt::createJvmHostBridge(classPath, jnitest::kHostClass, options, error);
    if (!host) {
        printf("launch failed: %s\n", error.c_str());
        return 3;
    }
    // A skipped call still exits with 0, so the caller has to read the printed text.
    const bool called = host->callStatic("com.quorvex/AppActivity", "showAdBanner", "()V", {}).found;
    printf("launched, call %s\n", called ? "made" : "skipped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--launch-probe=", 0) == 0) return runLaunchProbe(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    jnitest::sharedBridge =
        tt::createJvmHostBridge(tt::defaultJvmHostClassPath(), jnitest::kHostClass, {"-Xcheck:jni"},
                                error);
    if (!jnitest::sharedBridge) {
        fprintf(stderr, "cannot start the test JVM: %s\n", error.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
