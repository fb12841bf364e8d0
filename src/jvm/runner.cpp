#include "jvm/runner.h"

#include "jvm/app_cds.h"
#include "jvm/create_jvm.h"
#include "jvm/fx_launch.h"
#include "jvm/java_log.h"
#include "jvm/java_text.h"
#include "jvm/jni_attach.h"
#include "jvm/jvm_library.h"
#include "jvm/manifest_options.h"
#include "jvm/runtime_release.h"
#include "settings/class_path.h"
#include "settings/main_module.h"
#include "settings/options.h"
#include "settings/prog_names.h"
#include "support/fatal_error.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstdlib>
#include <cstring>

namespace {
// When Java has nothing better to say about an exception.
const char unknownExceptionText[] = "Unknown Java exception";

// The throwable's text, from JarHelper.getExceptionString, else its toString(); a malloc'd
// text in the process's code page, or null.
char* getExceptionText(JNIEnv* env, jthrowable throwable) {
    env->ExceptionClear();
    jclass helper = findJarHelperClass(env);
    jmethodID method = env->GetStaticMethodID(helper, "getExceptionString",
                                              "(Ljava/lang/Throwable;)Ljava/lang/String;");
    jstring text = nullptr;
    if (method)
        text = (jstring)env->CallStaticObjectMethod(helper, method, throwable);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        text = nullptr;
    }
    if (!text) {
        jclass throwableClass = env->GetObjectClass(throwable);
        jmethodID toString = env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
        if (toString)
            text = (jstring)env->CallObjectMethod(throwable, toString);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            text = nullptr;
        }
    }
    return javaStringToText(env, text);
}

// The throwable's toString(), a malloc'd text, or null.
char* throwableToString(JNIEnv* env, jthrowable throwable) {
    jclass throwableClass = env->FindClass("java/lang/Throwable");
    jmethodID toString = throwableClass
                             ? env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;")
                             : nullptr;
    jstring text = toString ? (jstring)env->CallObjectMethod(throwable, toString) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        text = nullptr;
    }
    return javaStringToText(env, text);
}

// The throwable's text and, below it, each cause's class and message, the root last: the
// first line alone seldom says what went wrong. A malloc'd text, or null.
char* getExceptionChainText(JNIEnv* env, jthrowable throwable) {
    char* text = getExceptionText(env, throwable);
    jclass throwableClass = env->FindClass("java/lang/Throwable");
    jmethodID getCause =
        throwableClass ? env->GetMethodID(throwableClass, "getCause", "()Ljava/lang/Throwable;")
                       : nullptr;
    env->ExceptionClear();
    // A chain that loops back on itself ends at the first repeat; a very long one is cut.
    jthrowable seen[32];
    int count = 0;
    seen[count++] = throwable;
    while (getCause && count < (int)(sizeof seen / sizeof seen[0])) {
        jthrowable cause = (jthrowable)env->CallObjectMethod(seen[count - 1], getCause);
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            break;
        }
        bool repeat = false;
        for (int i = 0; cause && i < count && !repeat; i++)
            repeat = env->IsSameObject(cause, seen[i]);
        if (!cause || repeat)
            break;
        // A helper that gives the whole stack trace names the causes already.
        char* line = nullptr;
        strAppend(&line, "Caused by: ");
        char* causeText = throwableToString(env, cause);
        strAppend(&line, causeText ? causeText : unknownExceptionText);
        free(causeText);
        if (line && !(text && strstr(text, line))) {
            strAppend(&text, text ? "\n" : "");
            strAppend(&text, line);
        }
        strFree(&line);
        seen[count++] = cause;
    }
    return text;
}

// Ends the process with the message; the log names the jar whose manifest was read.
[[noreturn]] void jarFailure(const char* message) {
    logString("Application jar", getJarFileName());
    fatalError(message);
}

// JarHelper's words for why the jar gave no Main-Class (a missing, empty or broken jar, no
// manifest, no Main-Class), or null from a helper too old to say.
char* getMainClassProblem(JNIEnv* env, jclass helper, jstring jarPath) {
    jmethodID method = env->GetStaticMethodID(helper, "getMainClassProblem",
                                              "(Ljava/lang/String;)Ljava/lang/String;");
    jstring problem = nullptr;
    if (method)
        problem = (jstring)env->CallStaticObjectMethod(helper, method, jarPath);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        problem = nullptr;
    }
    return javaStringToText(env, problem);
}

void logToJava(const char* level, const char* msg, const JvmParams* params) {
    logJLogger(level, msg, *params);
}

// A class that did not link (NoSuchFieldError and its kin) is what damaged class data looks
// like: the archive that the start mapped is not trusted again.
void noteLinkageFailure(JNIEnv* env, jthrowable thrown) {
    env->ExceptionClear();
    jclass linkage = env->FindClass("java/lang/LinkageError");
    if (linkage && env->IsInstanceOf(thrown, linkage))
        appCdsStartFailed();
    env->ExceptionClear();
    if (linkage)
        env->DeleteLocalRef(linkage);
}

// Ends the process with what Java threw, if it threw, with its causes.
void failOnException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown) {
        noteLinkageFailure(env, thrown);
        char* text = getExceptionChainText(env, thrown);
        fatalError(text ? text : unknownExceptionText);
    }
}

// The manifest's Launcher-Agent-Class: its agentmain runs before the main class is loaded.
void startLauncherAgent(JNIEnv* env) {
    const char* agent = getLauncherAgentClass();
    if (!agent)
        return;
    jclass helper = findJarHelperClass(env);
    jmethodID method =
        env->GetStaticMethodID(helper, "startLauncherAgent", "(Ljava/lang/String;)V");
    if (!method)
        fatalError("Cannot find JarHelper.startLauncherAgent (JarHelper out of date?)");
    jstring name = newJavaString(env, agent);
    env->CallStaticVoidMethod(helper, method, name);
    failOnException(env);
    if (name)
        env->DeleteLocalRef(name);
    env->DeleteLocalRef(helper);
}

// The main class of a modular start, from JarHelper.loadModuleMainClass as java -m loads it;
// ends the process with java's words when there is none.
jclass loadModuleMainClass(JNIEnv* env, const char* mainModule) {
    jclass helper = findJarHelperClass(env);
    jmethodID method = env->GetStaticMethodID(helper, "loadModuleMainClass",
                                              "(Ljava/lang/String;)Ljava/lang/Object;");
    if (!method) {
        env->ExceptionClear();
        fatalError("Cannot find JarHelper.loadModuleMainClass (JarHelper out of date?)");
    }
    jstring what = newJavaString(env, mainModule);
    jobject found = env->CallStaticObjectMethod(helper, method, what);
    failOnException(env);
    jclass classClass = env->FindClass("java/lang/Class");
    if (!found || !classClass || !env->IsInstanceOf(found, classClass)) {
        env->ExceptionClear();
        char* text = found ? javaStringToText(env, (jstring)found) : nullptr;
        logString("Main module (MAIN_MODULE)", mainModule);
        fatalError(text ? text : "Cannot load the main class of the main module");
    }
    if (what)
        env->DeleteLocalRef(what);
    env->DeleteLocalRef(classClass);
    env->DeleteLocalRef(helper);
    return (jclass)found;
}

// From Java 25 java runs main methods that are not static or take no arguments.
int runsOtherMainForms() {
    return runtimeJavaVersion(getLoadedJreHome()) >= 25;
}

// JarHelper.runOtherMain: ends the process when the class has no main java would run.
void runOtherMain(JNIEnv* env, jclass mainClass, jobjectArray args) {
    jclass helper = findJarHelperClass(env);
    jmethodID method = env->GetStaticMethodID(
        helper, "runOtherMain", "(Ljava/lang/Class;[Ljava/lang/String;)Ljava/lang/String;");
    if (!method) {
        env->ExceptionClear();
        fatalError("Cannot find main method");
    }
    jstring problem = (jstring)env->CallStaticObjectMethod(helper, method, mainClass, args);
    failOnException(env);
    char* text = javaStringToText(env, problem);
    if (text) {
        char* message = nullptr;
        strAppend(&message, "Cannot find main method");
        if (*text) {
            strAppend(&message, "\n");
            strAppend(&message, text);
        }
        free(text);
        fatalError(message ? message : "Cannot find main method");
    }
}
} // namespace

jclass findJarHelperClass(JNIEnv* env) {
    jclass helper = env->FindClass("com/veltronics/common/utils/jar/JarHelper");
    if (!helper) {
        // The first lookup's NoClassDefFoundError must not look like the application's.
        env->ExceptionClear();
        helper = env->FindClass("com/veltronics/utils/jar/JarHelper");
    }
    if (!helper) {
        env->ExceptionClear();
        logString("Class path", getClassPath());
        fatalError("Cannot find class com/veltronics/common/utils/jar/JarHelper");
    }
    return helper;
}

char* getMainClassName(JNIEnv* env) {
    jclass helper = findJarHelperClass(env);
    jmethodID method =
        env->GetStaticMethodID(helper, "getMainClass", "(Ljava/lang/String;Z)Ljava/lang/String;");
    if (!method)
        fatalError("Cannot find JarHelper.getMainClass (JarHelper out of date?)");
    jstring jarPath = newJavaString(env, getJarFileName());
    jstring name = (jstring)env->CallStaticObjectMethod(helper, method, jarPath, JNI_TRUE);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        name = nullptr;
    }
    if (!name) {
        // One text for several causes: the next line says which.
        char* message = nullptr;
        strAppend(&message, "Cannot read Main-Class from Manifest");
        char* problem = getMainClassProblem(env, helper, jarPath);
        if (problem) {
            strAppend(&message, "\n");
            strAppend(&message, problem);
            free(problem);
        }
        jarFailure(message ? message : "Cannot read Main-Class from Manifest");
    }
    // Modified UTF-8 is what FindClass takes, so the name stays in that form.
    const char* chars = env->GetStringUTFChars(name, nullptr);
    if (!chars)
        jarFailure("Cannot convert Main-Class to String");
    char* copy = nullptr;
    strSet(&copy, chars);
    env->ReleaseStringUTFChars(name, chars);
    if (!copy)
        jarFailure("Cannot convert Main-Class to String");
    env->DeleteLocalRef(name);
    if (jarPath)
        env->DeleteLocalRef(jarPath);
    env->DeleteLocalRef(helper);
    return copy;
}

namespace {
int runMain(JvmParams* params, int otherFormsWithWaiter) {
    setLogFileNameProvider(getLogFileName);
    // An embedding host comes here without the launcher's entry: its log gets the reason too.
    setFatalErrorLogged(hasOption("-doLog"));
    setFatalErrorBoxOff(hasOption("-noErrorBox"));
    if (!params)
        return 0;
    int argc = params->argv ? params->argc : 0;
    char** argv = params->argv;

    // Whether this call creates the VM, and with it attaches this thread: the record may say
    // so already from an earlier run.
    int recordCreated = params->jvmCreated;
    params->jvmCreated = 0;
    JavaVM* jvm = createJvm(params, fatalError);
    int createdHere = params->jvmCreated;
    if (!createdHere)
        params->jvmCreated = recordCreated;
    if (!jvm)
        return 0;
    // A host's thread that is attached already stays attached when the waiter path ends.
    int attachedHere = 0;
    JNIEnv* env = attachJniThread(jvm, &attachedHere);
    if (!env)
        fatalError("Cannot attach thread to JVM");

    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass)
        fatalError("Cannot find class java/lang/String");

    // java -m reads no jar: the class comes from the module once the arguments are built.
    const char* mainModule = getMainModule();
    char* mainClassName = mainModule ? nullptr : getMainClassName(env);
    startLauncherAgent(env);

    // Built before any application class is touched.
    StringList mainArguments{};
    selectMainArguments(argc, argv, &mainArguments);
    jobjectArray args = env->NewObjectArray(mainArguments.count, stringClass, nullptr);
    if (!args)
        fatalError("Cannot allocate String array");
    for (int i = 0; i < mainArguments.count; i++) {
        jstring arg = newJavaString(env, mainArguments.items[i]);
        if (!arg)
            fatalError("Cannot allocate argument string");
        env->SetObjectArrayElement(args, i, arg);
        env->DeleteLocalRef(arg);
    }
    strListFree(&mainArguments.count, &mainArguments.items);

    // A global reference: the bridge and the embedding calls use it from other threads, and
    // after this thread has detached.
    jclass mainClass =
        mainModule ? loadModuleMainClass(env, mainModule) : env->FindClass(mainClassName);
    jclass globalMainClass = mainClass ? (jclass)env->NewGlobalRef(mainClass) : nullptr;
    params->mainClass = globalMainClass;
    if (!params->mainClass) {
        char* message = nullptr;
        strAppend(&message, "Error loading main class: ");
        // For the user, in the code page of every other text out of Java.
        char* shownName = mainClassName ? modifiedUtf8ToText(mainClassName) : nullptr;
        strAppend(&message, shownName ? shownName : mainClassName ? mainClassName : mainModule);
        free(shownName);
        jthrowable thrown = env->ExceptionOccurred();
        if (thrown) {
            noteLinkageFailure(env, thrown);
            char* text = getExceptionText(env, thrown);
            strAppend(&message, "\n");
            strAppend(&message, text ? text : unknownExceptionText);
            free(text);
        }
        fatalError(message ? message : "Error loading main class: ");
    }
    strFree(&mainClassName);

    if (params->watcherRoutine)
        platformStartThread(params->watcherRoutine, nullptr);

    env->ExceptionClear();
    int hasWaiter = params->notifyWaiter && params->waiter;
    // A JavaFX application may have no main at all: java asks before it looks for one.
    int fxApplication = isFxApplication(env, mainClass, !mainModule);
    jmethodID mainMethod =
        fxApplication ? nullptr
                      : env->GetStaticMethodID(mainClass, "main", "([Ljava/lang/String;)V");
    // A host's embedding stages keep to the static main(String[]).
    int otherMain = !fxApplication && !mainMethod && (!hasWaiter || otherFormsWithWaiter) &&
                    runsOtherMainForms();
    if (!fxApplication && !mainMethod && !otherMain)
        fatalError("Cannot find main method");
    env->ExceptionClear();

    if (hasWaiter) {
        logToJava("FINER", "Mainthread: Notifying waiter of jvm and mainClass created", params);
        params->notifyWaiter(params->waiter);
    }

    if (fxApplication)
        launchFxApplication(env, mainModule ? mainModule : getJarFileName(),
                            mainModule ? "LM_MODULE" : "LM_JAR", args);
    else if (otherMain)
        runOtherMain(env, mainClass, args);
    else
        env->CallStaticVoidMethod(mainClass, mainMethod, args);
    failOnException(env);

    if (!hasWaiter) {
        logToJava("INFO", "Destroying JVM", params);
        env->DeleteGlobalRef(params->mainClass);
        params->mainClass = nullptr;
        jvm->DestroyJavaVM();
        return 0;
    }

    logToJava("FINER", "Mainthread: Notifying waiter of main-method finished", params);
    params->mainWaiter = platformCreateEvent();
    params->notifyWaiter(params->waiter);
    logToJava("FINER", "Mainthread: Waiting for mainWaiter-Event to be signaled", params);
    platformWaitEvent(params->mainWaiter);
    logToJava("FINEST", "Mainthread: Detaching thread", params);
    // The thread that created the VM in this call is attached by that, and is ours to detach.
    detachJniThread(jvm, attachedHere || createdHere);
    // mainClass is a global reference, so the bridge can still use it on this detached thread.
    logToJava("FINEST", "Leaving Mainthread", params);
    // This stage's reference ends with it; the record keeps a later stage's class.
    if (params->mainClass == globalMainClass)
        params->mainClass = nullptr;
    deleteGlobalRefOnThread(jvm, globalMainClass);
    return 0;
}
} // namespace

int runMainThread(JvmParams* params) {
    return runMain(params, 0);
}

int runMainThreadAnyMain(JvmParams* params) {
    return runMain(params, 1);
}
