// Host calls over the Java Native Interface: static methods of the host
// activity's class, looked up by name and signature on every call.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "tt/platform.h"

namespace tt {

// "com.quorvex/AppActivity" -> "com/quorvex/AppActivity": the lookup wants slashes only.
std::string toJvmClassName(const std::string& className);

// Calls static methods on the current thread's Java environment. Every local
// reference a call makes (the class, the strings, an exception and its text) is
// released before it returns, so any number of calls can run inside one native
// frame. Failures never reach the caller: a missing class or method, an
// unusable signature, arguments that do not fit it, or a host method that
// throws, each write one engine diagnostic, leave no pending exception, and the
// next call works.
//
// HostResult::found is true when the method was found and called (even if it
// then threw); intValue is the method's result for "()I"-style signatures.
class JniHostBridge : public HostBridge {
public:
    // The environment is fetched again on each call (GetEnv), so the bridge may
    // outlive any one native frame; calls must come from a thread attached to `vm`.
    explicit JniHostBridge(JavaVM* vm);
    explicit JniHostBridge(JNIEnv* env);

    HostResult callStatic(const std::string& className, const std::string& method,
                          const std::string& signature, const std::vector<HostArg>& args) override;

    JavaVM* javaVM() const { return vm_; }

private:
    JNIEnv* currentEnv(const std::string& callName);
    JavaVM* vm_ = nullptr;
};

// The text of the pending Java exception (its toString), which is cleared; ""
// when none is pending. Never uses ExceptionDescribe.
std::string takePendingJavaException(JNIEnv* env);

}  // namespace tt
