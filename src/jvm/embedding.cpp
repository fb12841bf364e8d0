#include "jvm/embedding.h"

#include "jvm/java_log.h"
#include "jvm/java_text.h"
#include "jvm/jni_attach.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

// include/launcher_embed.h declares the record for C hosts with these offsets; the C side
// checks the same numbers, so the two declarations cannot drift apart.
static_assert(sizeof(void*) == 8, "the embedding library is built for 64-bit hosts");
static_assert(offsetof(JvmParams, argc) == 0 && offsetof(JvmParams, argv) == 8 &&
                  offsetof(JvmParams, waiter) == 16 && offsetof(JvmParams, notifyWaiter) == 24 &&
                  offsetof(JvmParams, jvm) == 32 && offsetof(JvmParams, jvmCreated) == 40 &&
                  offsetof(JvmParams, mainClass) == 48 &&
                  offsetof(JvmParams, mainClassInstance) == 56 &&
                  offsetof(JvmParams, watcherRoutine) == 64 &&
                  offsetof(JvmParams, mainWaiter) == 72 &&
                  offsetof(JvmParams, createApplWaiter) == 80 && sizeof(JvmParams) == 88,
              "JvmParams layout of the public header");

namespace {
const char createApplicationSignature[] = "([Ljava/lang/String;)[Ljava/lang/Object;";
const char processCmdLineSignature[] = "([Ljava/lang/String;)V";

void toJava(const char* level, const char* msg, const JvmParams* params) {
    logJLogger(level, msg, *params);
}

// prefix + text, as one line through the bridge.
void toJava(const char* level, const char* prefix, const char* text, const JvmParams* params) {
    char* line = nullptr;
    strAppend(&line, prefix);
    strAppend(&line, text);
    logJLogger(level, line ? line : prefix, *params);
    strFree(&line);
}

// A vector that is null is empty whatever its count says.
int argCount(int argc, char** argv) {
    return argv && argc > 0 ? argc : 0;
}

// The heading, then the elements joined by "\n".
void commandLineToJava(const char* heading, int argc, char** argv, const JvmParams* params) {
    char* line = nullptr;
    strAppend(&line, heading);
    joinArgs(&line, argc, argv);
    logJLogger("FINE", line ? line : heading, *params);
    strFree(&line);
}

// The application's name for the "Cannot find" lines; the runner has computed it by then.
const char* appName() {
    return progEndName ? progEndName : "";
}

// The pending exception's toString(), in the process's code page; the exception is cleared.
// A malloc'd text, or null when Java gives none.
char* takeExceptionText(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!thrown)
        return nullptr;
    jclass thrownClass = env->GetObjectClass(thrown);
    jmethodID toString =
        thrownClass ? env->GetMethodID(thrownClass, "toString", "()Ljava/lang/String;") : nullptr;
    jstring string = toString ? (jstring)env->CallObjectMethod(thrown, toString) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        string = nullptr;
    }
    char* text = javaStringToText(env, string);
    if (string)
        env->DeleteLocalRef(string);
    if (thrownClass)
        env->DeleteLocalRef(thrownClass);
    env->DeleteLocalRef(thrown);
    return text;
}

// prefix + the pending exception's text through the bridge, the exception cleared first so
// that the bridge can still reach Java.
void exceptionToJava(JNIEnv* env, const char* prefix, const JvmParams* params) {
    char* text = takeExceptionText(env);
    toJava("SEVERE", prefix, text ? text : "an unknown exception", params);
    free(text);
}

// Elements 0 and 1 of createApplication's result as new global references: the class and an
// object of it. 0 when the result is not that (logged); nothing is kept then.
int keepApplication(JNIEnv* env, jobjectArray result, const JvmParams* params, jclass* appClass,
                    jobject* appObject) {
    if (!result) {
        toJava("SEVERE", "invokeJvmCreateApplication: createApplication returned null", params);
        return 0;
    }
    jsize length = env->GetArrayLength(result);
    if (length < 2) {
        char count[16];
        snprintf(count, sizeof count, "%d", (int)length);
        char* line = nullptr;
        strAppend(&line, "invokeJvmCreateApplication: createApplication returned ");
        strAppend(&line, count);
        strAppend(&line, " element(s), not a class and an application object");
        toJava("SEVERE",
               line ? line
                    : "invokeJvmCreateApplication: createApplication returned "
                      "too few elements",
               params);
        strFree(&line);
        return 0;
    }
    jobject first = env->GetObjectArrayElement(result, 0);
    jobject second = env->GetObjectArrayElement(result, 1);
    jclass classClass = env->FindClass("java/lang/Class");
    // The bridge and processCmdLine look methods up on the class and call them on the object:
    // a mismatch there would be undefined behaviour in the VM.
    int fits = first && second && classClass && env->IsInstanceOf(first, classClass) &&
               env->IsInstanceOf(second, (jclass)first);
    env->ExceptionClear();
    if (fits) {
        *appClass = (jclass)env->NewGlobalRef(first);
        *appObject = env->NewGlobalRef(second);
    }
    const jobject locals[] = {classClass, second, first};
    for (jobject local : locals)
        if (local)
            env->DeleteLocalRef(local);
    if (fits && *appClass && *appObject)
        return 1;
    if (*appClass)
        env->DeleteGlobalRef(*appClass);
    if (*appObject)
        env->DeleteGlobalRef(*appObject);
    *appClass = nullptr;
    *appObject = nullptr;
    toJava("SEVERE",
           "invokeJvmCreateApplication: createApplication returned no class and application object "
           "of it",
           params);
    return 0;
}

// Stage 2's Java part, on an attached thread: the main class's createApplication with the
// record's arguments. 1 with the class and object as global references; 0 after a failure,
// logged, with no exception left pending.
int createApplicationObject(JNIEnv* env, jclass mainClass, const JvmParams* params,
                            jclass* appClass, jobject* appObject) {
    toJava(
        "FINEST",
        "invokeJvmCreateApplication: GetStaticMethodID Object[] createApplication(String[] args)",
        params);
    jmethodID method =
        env->GetStaticMethodID(mainClass, "createApplication", createApplicationSignature);
    if (!method) {
        env->ExceptionClear();
        toJava("SEVERE",
               "invokeJvmCreateApplication: Java function createApplication "
               "([Ljava/lang/String;)[Ljava/lang/Object; not found",
               params);
        return 0;
    }
    toJava("FINEST", "invokeJvmCreateApplication: Building String array", params);
    jobjectArray args = toStringArray(env, params->argc, params->argv);
    if (!args) {
        toJava("SEVERE", "invokeJvmCreateApplication: Cannot allocate String array", params);
        return 0;
    }
    toJava("FINEST",
           "invokeJvmCreateApplication: CallStaticObjectMethod createApplication(String[] args)",
           params);
    jobjectArray result = (jobjectArray)env->CallStaticObjectMethod(mainClass, method, args);
    env->DeleteLocalRef(args);
    if (env->ExceptionCheck()) {
        exceptionToJava(env, "invokeJvmCreateApplication: createApplication threw ", params);
        return 0;
    }
    toJava("FINEST", "invokeJvmCreateApplication: storing application parameters", params);
    int kept = keepApplication(env, result, params, appClass, appObject);
    if (result)
        env->DeleteLocalRef(result);
    return kept;
}

// Stage 3's Java part, on an attached thread: 1 once processCmdLine has returned (whatever it
// threw), 0 when it could not be called.
int callProcessCmdLine(JNIEnv* env, jclass appClass, jobject appObject, int argc, char** argv,
                       const JvmParams* params) {
    toJava("FINEST", "invokeJvmProcessCmdLine: GetMethodID processCmdLine(String[] args)", params);
    jmethodID method = env->GetMethodID(appClass, "processCmdLine", processCmdLineSignature);
    if (!method) {
        env->ExceptionClear();
        toJava("SEVERE",
               "invokeJvmProcessCmdLine: Java function processCmdLine ([Ljava/lang/String;)V "
               "not found",
               params);
        return 0;
    }
    toJava("FINEST", "invokeJvmProcessCmdLine: Building String array", params);
    jobjectArray args = toStringArray(env, argc, argv);
    if (!args) {
        toJava("SEVERE", "invokeJvmProcessCmdLine: Cannot allocate String array", params);
        return 0;
    }
    toJava("FINEST", "invokeJvmProcessCmdLine: CallVoidMethod processCmdLine(String[] args)",
           params);
    env->CallVoidMethod(appObject, method, args);
    // An exception must not stay pending on a host's thread, nor go unreported.
    if (env->ExceptionCheck())
        exceptionToJava(env, "invokeJvmProcessCmdLine: processCmdLine threw ", params);
    env->DeleteLocalRef(args);
    return 1;
}

void deleteLocal(JNIEnv* env, jobject ref) {
    if (ref)
        env->DeleteLocalRef(ref);
}

// Whether the VM has begun to shut down (its shutdown hooks run, or have run): then
// Runtime.removeShutdownHook throws IllegalStateException instead of answering. A runtime
// without these classes counts as running.
int isShuttingDown(JNIEnv* env) {
    jclass runtimeClass = env->FindClass("java/lang/Runtime");
    jclass threadClass = runtimeClass ? env->FindClass("java/lang/Thread") : nullptr;
    jmethodID getRuntime =
        threadClass ? env->GetStaticMethodID(runtimeClass, "getRuntime", "()Ljava/lang/Runtime;")
                    : nullptr;
    jmethodID remove =
        getRuntime ? env->GetMethodID(runtimeClass, "removeShutdownHook", "(Ljava/lang/Thread;)Z")
                   : nullptr;
    jmethodID makeThread = remove ? env->GetMethodID(threadClass, "<init>", "()V") : nullptr;
    jobject runtime = makeThread ? env->CallStaticObjectMethod(runtimeClass, getRuntime) : nullptr;
    // A thread never registered: removing it changes nothing.
    jobject thread = runtime ? env->NewObject(threadClass, makeThread) : nullptr;
    int ending = 0;
    if (thread) {
        env->CallBooleanMethod(runtime, remove, thread);
        jclass stateError = env->FindClass("java/lang/IllegalStateException");
        jthrowable thrown = env->ExceptionOccurred();
        env->ExceptionClear();
        ending = thrown && stateError && env->IsInstanceOf(thrown, stateError);
        deleteLocal(env, thrown);
        deleteLocal(env, stateError);
    }
    env->ExceptionClear();
    deleteLocal(env, thread);
    deleteLocal(env, runtime);
    deleteLocal(env, threadClass);
    deleteLocal(env, runtimeClass);
    return ending;
}
} // namespace

jobjectArray toStringArray(JNIEnv* env, int argc, char** argv) {
    // A negative count or a null element is the host's mistake: Java never sees such a vector.
    bool malformed = argc < 0;
    for (int i = 0; argv && i < argc && !malformed; i++)
        malformed = argv[i] == nullptr;
    if (malformed) {
        logMessage("Function toStringArray: Cannot allocate String array");
        return nullptr;
    }
    int count = argCount(argc, argv);
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) {
        env->ExceptionClear();
        logMessage("Function toStringArray: Cannot find class java/lang/String");
        return nullptr;
    }
    jobjectArray array = env->NewObjectArray(count, stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (!array) {
        env->ExceptionClear();
        logMessage("Function toStringArray: Cannot allocate String array");
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        jstring arg = newJavaString(env, argv[i]);
        if (!arg) {
            env->ExceptionClear();
            logMessage("Function toStringArray: Cannot allocate argument string");
            env->DeleteLocalRef(array);
            return nullptr;
        }
        env->SetObjectArrayElement(array, i, arg);
        env->DeleteLocalRef(arg);
    }
    return array;
}

void invokeJvmCreateApplication(JvmParams* pJvmParams) {
    setLogFileNameProvider(getLogFileName);
    if (!pJvmParams) {
        logMessage("invokeJvmCreateApplication warning: Parameter 'pJvmParams' is NULL");
        return;
    }
    JvmParams* params = pJvmParams;
    // The VM this stage starts with, whatever a host does to the record meanwhile.
    JavaVM* jvm = params->jvm;
    int argc = argCount(params->argc, params->argv);
    if (!jvm) {
        logMessage("invokeJvmCreateApplication: JVM not yet created. Command line is:");
        logArgs(argc, params->argv);
        return;
    }
    toJava("FINEST", "Entering invokeJvmCreateApplication", params);
    commandLineToJava("invokeJvmCreateApplication: Command line is:\n", argc, params->argv, params);
    jclass mainClass = params->mainClass;
    if (!mainClass) {
        toJava("SEVERE", "invokeJvmCreateApplication: Cannot find ", appName(), params);
        return;
    }
    toJava("FINEST", "invokeJvmCreateApplication: Attaching thread", params);
    int attachedHere = 0;
    JNIEnv* env = attachJniThread(jvm, &attachedHere);
    if (!env) {
        toJava("SEVERE", "invokeJvmCreateApplication: Cannot attach thread to JVM", params);
        return;
    }

    // Global references, since other threads use them: this stage's own, released when it ends.
    jclass appClass = nullptr;
    jobject appObject = nullptr;
    if (createApplicationObject(env, mainClass, params, &appClass, &appObject)) {
        // The class first: a thread that sees the object must find its class beside it.
        params->mainClass = appClass;
        params->mainClassInstance = appObject;
        params->createApplWaiter = platformCreateEvent();
        if (params->notifyWaiter && params->waiter) {
            toJava("FINER", "invokeJvmCreateApplication: Notifying waiter of application created",
                   params);
            params->notifyWaiter(params->waiter);
        }
        toJava("FINER",
               "invokeJvmCreateApplication: Waiting for createApplWaiter-Event to be signaled",
               params);
        platformWaitEvent(params->createApplWaiter);
    }

    toJava("FINEST", "invokeJvmCreateApplication: Detaching thread", params);
    detachJniThread(jvm, attachedHere);
    // The references are global, so this last line may still reach the application object.
    toJava("FINEST", "Leaving invokeJvmCreateApplication", params);
    params->mainClass = nullptr;
    params->mainClassInstance = nullptr;
    deleteGlobalRefOnThread(jvm, appObject);
    deleteGlobalRefOnThread(jvm, appClass);
}

uint32_t createApplicationThread(void* pJvmParams) {
    invokeJvmCreateApplication(static_cast<JvmParams*>(pJvmParams));
    return 0;
}

namespace {
// Stage 3: 1 delivered, 0 not called, -1 the VM is ending.
int processCmdLineOn(JvmParams* pJvmParams, int argc, char** argv, int refuseWhenEnding) {
    setLogFileNameProvider(getLogFileName);
    if (!pJvmParams) {
        logMessage("invokeJvmProcessCmdLine warning: Parameter 'pJvmParams' is NULL");
        return 0;
    }
    JvmParams* params = pJvmParams;
    JavaVM* jvm = params->jvm;
    int count = argCount(argc, argv);
    if (!jvm) {
        if (isLogEnabled("invokeJvmProcessCmdLine")) {
            logMessage("invokeJvmProcessCmdLine: JVM not yet created. Command line is:");
            logArgs(count, argv);
        }
        return 0;
    }
    toJava("FINEST", "Entering invokeJvmProcessCmdLine", params);
    commandLineToJava("invokeJvmProcessCmdLine: Command line is:\n", count, argv, params);
    // One look at the record: the class and the object used below belong together.
    jclass appClass = params->mainClass;
    jobject appObject = params->mainClassInstance;
    if (!appClass) {
        toJava("SEVERE", "invokeJvmProcessCmdLine: Cannot find ", appName(), params);
        return 0;
    }
    if (!appObject) {
        toJava("SEVERE", "invokeJvmProcessCmdLine: Cannot find mainClassInstance", params);
        return 0;
    }
    toJava("FINEST", "invokeJvmProcessCmdLine: Attaching thread", params);
    int attachedHere = 0;
    JNIEnv* env = attachJniThread(jvm, &attachedHere);
    if (!env) {
        toJava("SEVERE", "invokeJvmProcessCmdLine: Cannot attach thread to JVM", params);
        // A VM that is going away takes no more threads.
        return -1;
    }
    int result = -1;
    if (!refuseWhenEnding || !isShuttingDown(env)) {
        // The vector as the host gave it: toStringArray refuses a negative count.
        result = callProcessCmdLine(env, appClass, appObject, argc, argv, params);
    }
    toJava("FINEST", "invokeJvmProcessCmdLine: Detaching thread", params);
    detachJniThread(jvm, attachedHere);
    toJava("FINEST", "Leaving invokeJvmProcessCmdLine", params);
    return result;
}
} // namespace

void invokeJvmProcessCmdLine(JvmParams* pJvmParams, int argc, char** argv) {
    processCmdLineOn(pJvmParams, argc, argv, 0);
}

int deliverJvmProcessCmdLine(JvmParams* params, int argc, char** argv) {
    return processCmdLineOn(params, argc, argv, 1);
}

JvmParams* freeJvmParams(JvmParams* pJvmParams) {
    if (!pJvmParams)
        return nullptr;
    strListFree(&pJvmParams->argc, &pJvmParams->argv);
    return clearJvmParams(pJvmParams);
}

void signalWaiterEvent(void* waiterEvent) {
    platformSetEvent(static_cast<PlatformEvent*>(waiterEvent));
}
