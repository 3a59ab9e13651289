// The native library's entry points on Android: the JVM calls JNI_OnLoad when
// the activity loads the library (System.loadLibrary), then the activity calls
// its static native nativeInit() once, before the engine's first frame.
#pragma once

#include <jni.h>

#include "jni_host_bridge.h"

extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
// static native void nativeInit() on com.quorvex.AppActivity.
JNIEXPORT void JNICALL Java_com_quorvex_AppActivity_nativeInit(JNIEnv* env, jclass activityClass);
}

namespace tt {
// The VM stored by JNI_OnLoad, or null before it ran.
JavaVM* androidJavaVM();
// The bridge over that VM, installed as the director's host by nativeInit.
JniHostBridge* androidHostBridge();
}  // namespace tt
