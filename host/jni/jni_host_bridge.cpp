/*
 * Turns one host call into one static JNI call. callStatic checks the signature and arguments
 * before it touches Java, then gets the thread's environment, resolves the class and method,
 * converts the arguments and makes the call. A stage that fails reports through diagnose and
 * returns the result as it stands. takePendingJavaException clears an exception and keeps its text
 * for the message, with describeThrowable reading that text from Java.
 */
#include "jni_host_bridge.h"

#include <algorithm>

#include "modified_utf8.h"
#include "tt/host_signature.h"
#include "tt/services.h"

namespace tt {
namespace {

// One diagnostic per distinct failure: a scene that calls a missing method on
// every visit would otherwise fill the log.
void diagnose(const std::string& key, const std::string& message) {
    warnOnce("jni:" + key, message);
}

// Must run with no exception pending, because the lookups and the toString call below are not
// allowed while one is. Every failure in here is cleared and replaced by a fixed text.
std::string describeThrowable(JNIEnv* env, jthrowable throwable) {
    std::string text = "(no description)";
    jclass cls = env->GetObjectClass(throwable);
    jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    if (!toString) {
        env->ExceptionClear();
    } else {
        auto description = static_cast<jstring>(env->CallObjectMethod(throwable, toString));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();  // a throwing toString must not leave its own exception
            text = "(toString threw)";
        } else if (description) {
            if (const char* chars = env->GetStringUTFChars(description, nullptr)) {
                text = fromModifiedUtf8(chars);
                env->ReleaseStringUTFChars(description, chars);
            } else {
                // A null from GetStringUTFChars means out of memory, with an error pending.
                // Clearing it keeps the "(no description)" text.
                env->ExceptionClear();
            }
            env->DeleteLocalRef(description);
        } else {
            // toString may return null without throwing, so this case is told apart from the one
            // above.
            text = "null";
        }
    }
    if (cls) env->DeleteLocalRef(cls);
    return text;
}

// Local references made by one call, deleted on every way out.
class LocalRefs {
public:
    explicit LocalRefs(JNIEnv* env) : env_(env) {}
    ~LocalRefs() {
        for (jobject ref : refs_) env_->DeleteLocalRef(ref);
    }
    // A copy would delete the same references a second time.
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;
    template <typename T>
    T keep(T ref) {
        // Null passes straight through, so a failed lookup can be wrapped in keep() and still be
        // tested by the caller.
        if (ref) refs_.push_back(ref);
        return ref;
    }

private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

}  // namespace

std::string toJvmClassName(const std::string& className) {
    std::string name = className;
    // "com.quorvex.AppActivity" and "com.quorvex/AppActivity" both become
    // "com/quorvex/AppActivity"; slashes already there are left alone.
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

std::string takePendingJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return {};
    // The order matters: the throwable has to be fetched before the clear, which drops it, and the
    // clear has to come before describeThrowable calls into Java.
    jthrowable throwable = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!throwable) return "(unknown exception)";
    std::string text = describeThrowable(env, throwable);
    env->DeleteLocalRef(throwable);
    return text;
}

JniHostBridge::JniHostBridge(JavaVM* vm) : vm_(vm) {}

JniHostBridge::JniHostBridge(JNIEnv* env) {
    // A null env leaves vm_ null as well. Construction still succeeds, and currentEnv then refuses
    // each call.
    if (env && env->GetJavaVM(&vm_) != JNI_OK) vm_ = nullptr;
}

JNIEnv* JniHostBridge::currentEnv(const std::string& callName) {
    JNIEnv* env = nullptr;
    if (!vm_) {
        diagnose("novm", "host call " + callName + " skipped: no Java VM");
        return nullptr;
    }
    // GetEnv only looks the environment up. A thread unknown to the VM gets JNI_EDETACHED and is
    // refused here, not attached.
    const jint status = vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (status != JNI_OK || !env) {
        diagnose("detached", "host call " + callName +
                                 " skipped: this thread is not attached to the Java VM");
        return nullptr;
    }
    return env;
}

HostResult JniHostBridge::callStatic(const std::string& className, const std::string& method,
                                     const std::string& signature,
                                     const std::vector<HostArg>& args) {
    HostResult result;
    const std::string jvmClass = toJvmClassName(className);
    // The signature is part of the name, as in "com/quorvex/AppActivity.showAdBanner()V", so
    // overloads have separate diagnostic keys.
    const std::string callName = jvmClass + "." + method + signature;

    HostSignature parsed;
    std::string error;
    if (!HostSignature::parse(signature, parsed, error)) {
        diagnose("signature:" + callName, "host call " + callName + " refused: " + error);
        return result;
    }
    // The JNI call reads each value as the signature dictates and checks nothing itself, so a
    // wrong count or type has to be stopped here.
    const std::string mismatch = parsed.mismatch(args);
    if (!mismatch.empty()) {
        diagnose("args:" + callName, "host call " + callName + " refused: it " + mismatch);
        return result;
    }

    JNIEnv* env = currentEnv(callName);
    if (!env) return result;
    if (env->ExceptionCheck()) {
        // Not ours to clear: whoever raised it will look for it.
        diagnose("pending:" + callName,
                 "host call " + callName + " skipped: a Java exception is already pending");
        return result;
    }

    LocalRefs refs(env);
    jclass cls = refs.keep(env->FindClass(jvmClass.c_str()));
    if (!cls) {
        // A failed FindClass leaves its exception pending; taking it supplies the reason and lets
        // the next call proceed.
        const std::string why = takePendingJavaException(env);
        diagnose("missing:" + callName,
                 "host call " + callName + " skipped: class not found (" + why + ")");
        return result;
    }
    // This lookup may also initialize the class, so the exception taken below can come from a
    // static initializer. A method ID is not a reference and needs no release.
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (!id) {
        const std::string why = takePendingJavaException(env);
        diagnose("missing:" + callName,
                 "host call " + callName + " skipped: no such static method (" + why + ")");
        return result;
    }

    // One spare slot so the array is never empty.
    std::vector<jvalue> values(args.size() + 1);
    // jvalue is a union: each case writes the member that matches its argument's type.
    for (size_t i = 0; i < args.size(); ++i) {
        const HostArg& arg = args[i];
        switch (arg.type) {
            case HostArg::Type::String: {
                // NewStringUTF copies the text, so the temporary may die after this statement. The
                // string itself stays in refs until callStatic returns, after the Java method has
                // used it.
                jstring text = refs.keep(env->NewStringUTF(toModifiedUtf8(arg.s).c_str()));
                if (!text) {
                    const std::string why = takePendingJavaException(env);
                    diagnose("string:" + callName, "host call " + callName +
                                                       " skipped: could not make a Java string (" +
                                                       why + ")");
                    return result;
                }
                values[i].l = text;
                break;
            }
            case HostArg::Type::Int: values[i].i = static_cast<jint>(arg.i); break;
            case HostArg::Type::Float: values[i].f = static_cast<jfloat>(arg.f); break;
        }
    }

    result.found = true;
    if (parsed.result == 'I') {
        const jint value = env->CallStaticIntMethodA(cls, id, values.data());
        // The returned value means nothing after a throw, so it becomes 0. This check has to
        // precede takePendingJavaException, which clears the exception.
        result.intValue = env->ExceptionCheck() ? 0 : static_cast<int>(value);
    } else {
        env->CallStaticVoidMethodA(cls, id, values.data());
    }
    const std::string thrown = takePendingJavaException(env);
    if (!thrown.empty()) {
        // The thrown text is part of the key, so one method failing in two different ways is
        // reported for both.
        diagnose("threw:" + callName + ":" + thrown, "host call " + callName + " threw " + thrown);
    }
    return result;
}

}  // namespace tt
