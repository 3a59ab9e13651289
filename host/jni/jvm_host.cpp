/*
 * Gives a desktop process a bridge to a real JVM. createJvmHostBridge loads libjvm on first use,
 * joins a VM already running in the process or creates one, checks that the host class can be
 * found, and wraps the VM in a JniHostBridge. The loaded library is kept for the life of the
 * process. Each step that fails puts its message in the caller's error string and ends in a null
 * result.
 */
#include "jvm_host.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "tt/services.h"

#ifndef TUMBLETOT_JVM_HOST_CLASSPATH
#define TUMBLETOT_JVM_HOST_CLASSPATH ""
#endif
#ifndef TUMBLETOT_JVM_LIBRARY
#define TUMBLETOT_JVM_LIBRARY ""
#endif

namespace tt {
namespace {

// The invocation API, looked up in libjvm when a JVM is first asked for: the
// player must start (headless, desktop host) on machines without a Java runtime.
struct JvmLibrary {
    // Both pointers are set or both are null once tryLoad returns, so loadJvmLibrary needs to test
    // only this one.
    jint (*createJavaVM)(JavaVM**, void**, void*) = nullptr;
    jint (*getCreatedJavaVMs)(JavaVM**, jsize, jsize*) = nullptr;
};

bool tryLoad(const std::string& path, JvmLibrary& library, std::string& failures) {
    // Never closed: a JVM cannot be unloaded from a process.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    // Opening the library is not enough: both functions must be found in it. If one is missing,
    // the struct is emptied again so that a half-filled one is never taken for loaded.
    if (handle) {
        library.createJavaVM = reinterpret_cast<jint (*)(JavaVM**, void**, void*)>(
            ::dlsym(handle, "JNI_CreateJavaVM"));
        library.getCreatedJavaVMs = reinterpret_cast<jint (*)(JavaVM**, jsize, jsize*)>(
            ::dlsym(handle, "JNI_GetCreatedJavaVMs"));
        if (library.createJavaVM && library.getCreatedJavaVMs) return true;
        library = JvmLibrary{};
    }
    // dlerror's text starts with the path already.
    const char* why = handle ? nullptr : ::dlerror();
    // Reasons pile up across candidates, joined by "; ", so the final message covers every path
    // that was tried.
    failures += (failures.empty() ? "" : "; ") +
                (why ? std::string(why) : path + ": it has no JNI invocation functions");
    return false;
}

// JAVA_HOME, when set, names the only Java runtime to use; otherwise the JDK
// found at build time, then whatever the loader finds.
const JvmLibrary* loadJvmLibrary(std::string& error) {
    // A success is remembered for later calls. A failure leaves the struct empty, so the next call
    // goes through the candidates again.
    static JvmLibrary library;
    if (library.createJavaVM) return &library;
    std::vector<std::string> candidates;
    const char* javaHome = ::getenv("JAVA_HOME");
    // A JAVA_HOME that is set but empty counts as unset.
    if (javaHome && *javaHome) {
        candidates = {std::string(javaHome) + "/lib/server/libjvm.so",
                      std::string(javaHome) + "/lib/client/libjvm.so"};
    } else {
        if (*TUMBLETOT_JVM_LIBRARY) candidates.push_back(TUMBLETOT_JVM_LIBRARY);
        // A name without a slash makes dlopen search the loader's own path.
        candidates.push_back("libjvm.so");
    }
    std::string failures;
    for (const std::string& path : candidates) {
        if (tryLoad(path, library, failures)) return &library;
    }
    error = "cannot load the Java VM library (" + failures +
            "); install a Java runtime (Debian: openjdk-17-jre-headless) or point JAVA_HOME at one";
    return nullptr;
}

JavaVM* existingVm(const JvmLibrary& library) {
    JavaVM* vm = nullptr;
    jsize count = 0;
    // The buffer has room for one VM, while count receives the number that exist; below 1 means
    // none has been created yet.
    if (library.getCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count < 1) return nullptr;
    return vm;
}

JNIEnv* attachedEnv(JavaVM* vm, std::string& error) {
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // Only a detached thread is attached. Another failure, such as an unsupported version, falls
    // through to the error with its status. Nothing here detaches the thread again.
    if (status == JNI_EDETACHED) {
        status = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    }
    if (status != JNI_OK || !env) {
        error = "cannot attach this thread to the Java VM (status " + std::to_string(status) + ")";
        return nullptr;
    }
    return env;
}

}  // namespace

std::string defaultJvmHostClassPath() { return TUMBLETOT_JVM_HOST_CLASSPATH; }

std::unique_ptr<JniHostBridge> createJvmHostBridge(const std::string& classPath,
                                                   const std::string& hostClass,
                                                   std::string& error) {
    return createJvmHostBridge(classPath, hostClass, {}, error);
}

std::unique_ptr<JniHostBridge> createJvmHostBridge(const std::string& classPath,
                                                   const std::string& hostClass,
                                                   const std::vector<std::string>& extraOptions,
                                                   std::string& error) {
    const JvmLibrary* library = loadJvmLibrary(error);
    if (!library) return nullptr;
    JavaVM* vm = existingVm(*library);
    JNIEnv* env = nullptr;
    if (vm) {
        env = attachedEnv(vm, error);
        if (!env) return nullptr;
    } else {
        // The options below point into these strings, so the list must be complete before the
        // first c_str() is taken, since growth could move the text. It must also stay alive until
        // createJavaVM returns.
        std::vector<std::string> texts;
        texts.push_back("-Djava.class.path=" + classPath);
        texts.insert(texts.end(), extraOptions.begin(), extraOptions.end());
        std::vector<JavaVMOption> options(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            options[i].optionString = const_cast<char*>(texts[i].c_str());
            options[i].extraInfo = nullptr;
        }
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_6;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        // With JNI_FALSE, an option the JVM does not recognize makes the start fail instead of
        // being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        // The creating thread comes out attached, with its environment in env, so this branch
        // needs no attachedEnv.
        const jint status = library->createJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
        if (status != JNI_OK || !vm || !env) {
            error = "cannot start the Java VM (JNI_CreateJavaVM returned " +
                    std::to_string(status) + ")";
            return nullptr;
        }
    }

    const std::string jvmClass = toJvmClassName(hostClass);
    // Looked up now so that a wrong class path fails at start-up and not at the first host call.
    // When it fails, the VM keeps running, and a later attempt joins it through existingVm.
    jclass host = env->FindClass(jvmClass.c_str());
    if (!host) {
        const std::string why = takePendingJavaException(env);
        error = "host class " + jvmClass + " not found on class path '" +
                classPath + "' (" + why + ")";
        return nullptr;
    }
    // The reference only proved that the class exists; callStatic finds the class again on each
    // call.
    env->DeleteLocalRef(host);
    return std::make_unique<JniHostBridge>(vm);
}

}  // namespace tt
