#include "jvm_host.h"

#include "tt/services.h"

#ifndef TUMBLETOT_JVM_HOST_CLASSPATH
#define TUMBLETOT_JVM_HOST_CLASSPATH ""
#endif

namespace tt {
namespace {

constexpr const char* kHostClass = "com/quorvex/AppActivity";

JavaVM* existingVm() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count < 1) return nullptr;
    return vm;
}

JNIEnv* attachedEnv(JavaVM* vm, std::string& error) {
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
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
                                                   std::string& error) {
    return createJvmHostBridge(classPath, {}, error);
}

std::unique_ptr<JniHostBridge> createJvmHostBridge(const std::string& classPath,
                                                   const std::vector<std::string>& extraOptions,
                                                   std::string& error) {
    JavaVM* vm = existingVm();
    JNIEnv* env = nullptr;
    if (vm) {
        env = attachedEnv(vm, error);
        if (!env) return nullptr;
    } else {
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
        args.ignoreUnrecognized = JNI_FALSE;
        const jint status = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
        if (status != JNI_OK || !vm || !env) {
            error = "cannot start the Java VM (JNI_CreateJavaVM returned " +
                    std::to_string(status) + ")";
            return nullptr;
        }
    }

    jclass host = env->FindClass(kHostClass);
    if (!host) {
        const std::string why = takePendingJavaException(env);
        error = std::string("host class ") + kHostClass + " not found on class path '" +
                classPath + "' (" + why + ")";
        return nullptr;
    }
    env->DeleteLocalRef(host);
    return std::make_unique<JniHostBridge>(vm);
}

}  // namespace tt
