#include "android/android_entry.h"

#include <memory>

#include "app/learning_app.h"
#include "tt/director.h"

namespace {

JavaVM* storedVm = nullptr;
std::unique_ptr<tt::JniHostBridge> storedBridge;

}  // namespace

namespace tt {
JavaVM* androidJavaVM() { return storedVm; }
JniHostBridge* androidHostBridge() { return storedBridge.get(); }
}  // namespace tt

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (!vm || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    storedVm = vm;
    // The bridge asks the VM for the calling thread's environment on each call.
    storedBridge = std::make_unique<tt::JniHostBridge>(vm);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_quorvex_AppActivity_nativeInit(JNIEnv* env, jclass /*activityClass*/) {
    if (!storedBridge && env) {
        // Loaded without JNI_OnLoad (linked in statically): the caller's VM serves.
        storedBridge = std::make_unique<tt::JniHostBridge>(env);
        storedVm = storedBridge->javaVM();
    }
    if (storedBridge) tt::Director::getInstance()->setHostBridge(storedBridge.get());
    app::startUp(env);
}

}  // extern "C"
