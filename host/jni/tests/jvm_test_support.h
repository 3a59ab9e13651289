// One JVM for the whole test run (a process can hold only one), started with
// -Xcheck:jni so misuse and local reference leaks show up as JVM warnings.
#pragma once

#include <jni.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jni_host_bridge.h"

namespace jnitest {

JNIEnv* env();
tt::JniHostBridge& bridge();

// What the Java test host recorded, as standard UTF-8 ("method|arg|arg").
std::vector<std::string> records();
void clearRecords();
// Calls a static "(I)V" steering method of the test host (setRewardVideoAvailable, ...).
void setHostValue(const char* method, int value);

// Whatever the JVM writes to standard output and error while `body` runs.
std::string jvmOutputDuring(const std::function<void()>& body);

// Each test starts with an empty recorder and fresh engine warnings, which it
// collects instead of letting them reach stderr.
class JvmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Engine warnings written since SetUp whose text contains `part`.
    int warningsContaining(const std::string& part) const;
    std::vector<std::string> warnings;
};

}  // namespace jnitest
