#include "jvm/java_log.h"

#include "jvm/java_text.h"
#include "settings/options.h"
#include "support/log.h"
#include "support/strings.h"

namespace {
const char loggerSignature[] = "(Ljava/lang/String;Ljava/lang/String;)V";

void logLine(const char* first, const char* level, const char* msg) {
    char* line = nullptr;
    strAppend(&line, first);
    strAppend(&line, level);
    strAppend(&line, ": ");
    strAppend(&line, msg);
    logMessage(line);
    strFree(&line);
}

// Hands the line to the application's logger on this thread's environment.
void forwardToJava(JNIEnv* env, const char* level, const char* msg, const JvmParams& params) {
    // A pending exception belongs to the caller (a failing main, say): JNI must not be called
    // on top of it, and it must still be pending when we return.
    if (env->ExceptionCheck())
        return;
    jmethodID method =
        params.mainClassInstance
            ? env->GetMethodID(params.mainClass, "logLogger", loggerSignature)
            : env->GetStaticMethodID(params.mainClass, "s_logLogger", loggerSignature);
    if (!method) {
        // Our lookup's NoSuchMethodError, not the application's.
        env->ExceptionClear();
        logMessage("logJLogger warning: Java function logLogger "
                   "(Ljava/lang/String;Ljava/lang/String;)V not found");
        return;
    }
    jstring levelString = newJavaString(env, level);
    jstring msgString = newJavaString(env, msg);
    if (levelString && msgString) {
        if (params.mainClassInstance)
            env->CallVoidMethod(params.mainClassInstance, method, levelString, msgString);
        else
            env->CallStaticVoidMethod(params.mainClass, method, levelString, msgString);
    }
    // Whatever the logger threw (or the strings' OutOfMemoryError) is the bridge's own affair.
    env->ExceptionClear();
    if (levelString)
        env->DeleteLocalRef(levelString);
    if (msgString)
        env->DeleteLocalRef(msgString);
}
} // namespace

void logJLogger(const char* level, const char* msg, JvmParams params) {
    if (!isLogEnabled("logJLogger"))
        return;
    if (!level) {
        logMessage("logJLogger warning: Parameter 'level' is NULL");
        return;
    }
    if (!msg) {
        logMessage("logJLogger warning: Parameter 'msg' is NULL");
        return;
    }
    if (!params.jvm || !params.mainClass) {
        logLine("logJLogger warning: Missing JVM parameters for message:\n", level, msg);
        return;
    }
    logLine("", level, msg);

    JNIEnv* env = nullptr;
    int attachedHere = 0;
    jint rc = params.jvm->GetEnv((void**)&env, JNI_VERSION_1_4);
    if (rc == JNI_EDETACHED) {
        if (params.jvm->AttachCurrentThread((void**)&env, nullptr) != JNI_OK || !env) {
            logMessage("logJLogger warning: Can't attach thread to JVM");
            return;
        }
        attachedHere = 1;
    } else if (rc != JNI_OK || !env) {
        logMessage("logJLogger warning: Can't attach thread to JVM: Wrong version specified!");
        return;
    }
    forwardToJava(env, level, msg, params);
    // Only a thread we attached ourselves: detaching a caller's thread would kill its references.
    if (attachedHere)
        params.jvm->DetachCurrentThread();
}
