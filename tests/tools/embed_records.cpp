// Calls the embedding entry points with records a sample host never builds, and prints what it
// finds afterwards; the log shows what the entry points reported. The first argument picks the
// case, the rest is the record's command line (JVM options included):
//   null         null records everywhere, freeJvmParams(NULL)
//   novm         a record without a VM
//   nomainclass  a VM (made by createJvm) but no main class, then a class but no object
//   attach       a class and an object that have no processCmdLine, called from this thread
//                (attached, as it created the VM) and from a new thread (not attached)
//   free         freeJvmParams of a record with a command line and every field set
//   badargs      createApplication and processCmdLine of demo/Demo (from lib/Tool.jar) given a
//                negative count and a null element, then a good command line
//   rerun        runMainThread with a waiter on this thread (it creates the VM), then the same
//                record again on a thread the host attached itself (lib/Tool.jar is run)
// Ends with "tool: still running" and exit code 0 unless something ended the process.
#include "jvm/create_jvm.h"
#include "jvm/embedding.h"
#include "jvm/java_text.h"
#include "jvm/jvm_params.h"
#include "jvm/runner.h"
#include "settings/prog_names.h"
#include "support/fatal_error.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
void say(const char* line) {
    printf("tool: %s\n", line);
    fflush(stdout);
}

int isAttached(JavaVM* jvm) {
    JNIEnv* env = nullptr;
    return jvm->GetEnv((void**)&env, JNI_VERSION_1_4) == JNI_OK;
}

void createVm(JvmParams* params) {
    if (!createJvm(params, fatalError)) {
        say("no VM");
        fflush(stdout);
        platformExitProcess(3);
    }
}

// A class and an object of it that lack processCmdLine: java/lang/String and "text".
void setStringApplication(JvmParams* params, JNIEnv* env) {
    jclass stringClass = env->FindClass("java/lang/String");
    params->mainClass = (jclass)env->NewGlobalRef(stringClass);
    params->mainClassInstance = env->NewGlobalRef(newJavaString(env, "text"));
}

void runAttach(JvmParams* params) {
    createVm(params);
    JavaVM* jvm = params->jvm;
    JNIEnv* env = nullptr;
    jvm->GetEnv((void**)&env, JNI_VERSION_1_4);
    setStringApplication(params, env);
    jstring mine = newJavaString(env, "held by the host");
    char cmd[] = "cmd";
    char* line[] = {cmd};
    invokeJvmProcessCmdLine(params, 1, line);
    // Detaching this thread would have invalidated the host's own local reference.
    const char* chars = isAttached(jvm) ? env->GetStringUTFChars(mine, nullptr) : nullptr;
    printf("tool: attached thread: attached=%d reference=%s\n", isAttached(jvm),
           chars ? chars : "<lost>");
    if (chars)
        env->ReleaseStringUTFChars(mine, chars);
    std::thread other([&] {
        invokeJvmProcessCmdLine(params, 1, line);
        printf("tool: new thread: attached=%d\n", isAttached(jvm));
    });
    other.join();
}

void runNoMainClass(JvmParams* params) {
    createVm(params);
    invokeJvmCreateApplication(params);
    char cmd[] = "cmd";
    char* line[] = {cmd};
    invokeJvmProcessCmdLine(params, 1, line);
    JNIEnv* env = nullptr;
    params->jvm->GetEnv((void**)&env, JNI_VERSION_1_4);
    setStringApplication(params, env);
    env->DeleteGlobalRef(params->mainClassInstance);
    params->mainClassInstance = nullptr;
    invokeJvmProcessCmdLine(params, 1, line);
}

// Releases the main stage at once, when it says main has returned.
void releaseAfterMain(void* waiter) {
    JvmParams* params = static_cast<JvmParams*>(waiter);
    if (params->mainWaiter)
        signalWaiterEvent(params->mainWaiter);
}

void runRerun(JvmParams* params) {
    params->waiter = params;
    params->notifyWaiter = releaseAfterMain;
    runMainThread(params);
    printf("tool: first run: jvmCreated=%d\n", params->jvmCreated);
    JavaVM* jvm = params->jvm;
    std::thread host([&] {
        JNIEnv* env = nullptr;
        jvm->AttachCurrentThread((void**)&env, nullptr);
        jstring mine = newJavaString(env, "held by the host");
        params->mainWaiter = nullptr;
        runMainThread(params);
        // The run found this thread attached: it must leave it so, with its references.
        const char* chars = isAttached(jvm) ? env->GetStringUTFChars(mine, nullptr) : nullptr;
        printf("tool: host thread after the second run: attached=%d reference=%s\n",
               isAttached(jvm), chars ? chars : "<lost>");
        if (chars)
            env->ReleaseStringUTFChars(mine, chars);
        if (isAttached(jvm))
            jvm->DetachCurrentThread();
    });
    host.join();
}

char okArg[] = "ok";
char oneArg[] = "one";

// Called once the application object exists: two bad command lines, one good one, then the
// stage is released.
void sendCommandLines(void* waiter) {
    JvmParams* params = static_cast<JvmParams*>(waiter);
    char* good[] = {okArg};
    char* withNull[] = {okArg, nullptr};
    invokeJvmProcessCmdLine(params, -1, good);
    invokeJvmProcessCmdLine(params, 2, withNull);
    invokeJvmProcessCmdLine(params, 1, good);
    signalWaiterEvent(params->createApplWaiter);
}

void runBadArgs(JvmParams* params) {
    createVm(params);
    JNIEnv* env = nullptr;
    params->jvm->GetEnv((void**)&env, JNI_VERSION_1_4);
    jclass demo = (jclass)env->NewGlobalRef(env->FindClass("demo/Demo"));
    env->ExceptionClear();
    char* withNull[] = {params->argv[0], nullptr, oneArg};
    const struct {
        int argc;
        char** argv;
    } vectors[] = {{-1, params->argv}, {3, withNull}, {params->argc, params->argv}};
    for (const auto& vector : vectors) {
        // Each stage clears the record's class when it ends.
        params->mainClass = demo;
        params->argc = vector.argc;
        params->argv = vector.argv;
        params->waiter = params;
        params->notifyWaiter = sendCommandLines;
        invokeJvmCreateApplication(params);
    }
}

void runFree(JvmParams* params) {
    JvmParams record;
    clearJvmParams(&record);
    strListAddAll(&record.argc, &record.argv, params->argc, params->argv);
    memset((char*)&record + offsetof(JvmParams, waiter), 0x5A,
           sizeof record - offsetof(JvmParams, waiter));
    JvmParams* returned = freeJvmParams(&record);
    JvmParams zero;
    clearJvmParams(&zero);
    printf("tool: freeJvmParams: same record=%d all zero=%d\n", returned == &record,
           memcmp(&record, &zero, sizeof record) == 0);
}
} // namespace

int main(int argc, char** argv) {
    setLogFileNameProvider(getLogFileName);
    const char* mode = argc > 1 ? argv[1] : "";
    JvmParams params;
    clearJvmParams(&params);
    // The program path, then what follows the case name.
    params.argc = argc > 1 ? argc - 1 : 0;
    params.argv = argc > 1 ? argv + 1 : nullptr;
    if (argc > 1)
        argv[1] = argv[0];
    char cmd[] = "cmd";
    char* line[] = {cmd};

    if (strcmp(mode, "null") == 0) {
        invokeJvmCreateApplication(nullptr);
        invokeJvmProcessCmdLine(nullptr, 1, line);
        printf("tool: freeJvmParams(NULL) is NULL=%d\n", freeJvmParams(nullptr) == nullptr);
        createApplicationThread(nullptr);
    } else if (strcmp(mode, "novm") == 0) {
        invokeJvmCreateApplication(&params);
        invokeJvmProcessCmdLine(&params, 1, line);
    } else if (strcmp(mode, "nomainclass") == 0) {
        runNoMainClass(&params);
    } else if (strcmp(mode, "attach") == 0) {
        runAttach(&params);
    } else if (strcmp(mode, "free") == 0) {
        runFree(&params);
    } else if (strcmp(mode, "badargs") == 0) {
        runBadArgs(&params);
    } else if (strcmp(mode, "rerun") == 0) {
        runRerun(&params);
    } else {
        say("unknown case");
        return 2;
    }
    say("still running");
    return 0;
}
