#include "jvm/create_jvm.h"

#include "jvm/app_cds.h"

#include "jvm/java_search.h"
#include "jvm/jni_errors.h"
#include "jvm/jvm_hooks.h"
#include "jvm/jvm_library.h"
#include "jvm/jvm_options.h"
#include "platform/platform.h"
#include "settings/class_path.h"
#include "settings/options.h"
#include "support/fatal_error.h"
#include "support/log.h"
#include "support/strings.h"

#include <cstdio>
#include <cstdlib>

namespace {
typedef jint(JNICALL* GetCreatedJavaVMsProc)(JavaVM** vms, jsize bufferLength, jsize* count);
typedef jint(JNICALL* CreateJavaVMProc)(JavaVM** vm, void** env, void* args);

void reportLibraryMissing(JvmErrorCallback errorCallback) {
    if (!errorCallback)
        return;
    if (const char* searchFailure = javaSearchFailure()) {
        errorCallback(searchFailure);
        return;
    }
    char message[64];
    snprintf(message, sizeof message, "Cannot load %s (path set?)", platformJvmLibraryName);
    errorCallback(message);
}

const size_t messageSize = 160;

void formatJniFailure(char* message, jint code) {
    snprintf(message, messageSize,
             "Cannot start JVM. Error %d: %s (%s)\n\nSee log file for more details", (int)code,
             jniErrorName(code), jniErrorText(code));
}

// Logged whatever the topics, with the options the VM was given, if any. With logging on,
// fatalError writes the message itself, as the log's last line.
void logJniFailure(const char* message, int optionCount, const JavaVMOption* options,
                   JvmErrorCallback errorCallback) {
    if (!(errorCallback == fatalError && isFatalErrorLogged()))
        logMessage(message);
    if (options) {
        logMessage("JVM arguments:");
        logJvmOptions(optionCount, options);
    }
}

void reportJniFailure(jint code, JvmErrorCallback errorCallback) {
    char message[messageSize];
    formatJniFailure(message, code);
    logJniFailure(message, 0, nullptr, errorCallback);
    if (errorCallback)
        errorCallback(message);
}
} // namespace

JavaVM* createJvm(JvmParams* params, JvmErrorCallback errorCallback) {
    if (!params)
        return nullptr;
    GetCreatedJavaVMsProc getCreatedJavaVMs =
        reinterpret_cast<GetCreatedJavaVMsProc>(getJvmDllProc("JNI_GetCreatedJavaVMs"));
    if (!getCreatedJavaVMs) {
        reportLibraryMissing(errorCallback);
        return nullptr;
    }
    JavaVM* vm = nullptr;
    jsize vmCount = -1;
    jint result = getCreatedJavaVMs(&vm, 1, &vmCount);
    if (result != JNI_OK) {
        // Not knowing whether a VM runs is no reason to end quietly.
        reportJniFailure(result, errorCallback);
        return nullptr;
    }
    if (vmCount != 0) {
        if (!vm) {
            // A VM that cannot be reached must not be followed by a second one.
            logMessage("JNI_GetCreatedJavaVMs reported a VM without its pointer");
            reportJniFailure(JNI_ERR, errorCallback);
            return nullptr;
        }
        params->jvm = vm;
        return vm;
    }

    CreateJavaVMProc createJavaVM =
        reinterpret_cast<CreateJavaVMProc>(getJvmDllProc("JNI_CreateJavaVM"));
    if (!createJavaVM) {
        reportLibraryMissing(errorCallback);
        return nullptr;
    }

    StringList optionList{};
    int xmxIndex = -1;
    int xmsIndex = -1;
    assembleJvmOptions(params->argc, params->argv, getLoadedJreHome(), &optionList, &xmxIndex,
                       &xmsIndex);
    // Room for the hooks in front, so that they catch what the VM says about any option.
    JavaVMOption* allOptions =
        (JavaVMOption*)calloc((size_t)optionList.count + jvmHookCount, sizeof(JavaVMOption));
    if (!allOptions) {
        strListFree(&optionList.count, &optionList.items);
        reportJniFailure(JNI_ENOMEM, errorCallback);
        return nullptr;
    }
    JavaVMOption* options = allOptions + jvmHookCount;
    for (int i = 0; i < optionList.count; i++) {
        options[i].optionString = optionList.items[i];
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_4;
    args.ignoreUnrecognized = JNI_TRUE;

    if (isLogEnabled("createJvm")) {
        logMessage("Trying to create JVM, arguments:");
        logJvmOptions(optionList.count, options);
    }
    vm = nullptr;
    void* env = nullptr;
    // Read by the JVM while it is created: its default java.library.path, ours in front.
    char* libraryEnv = platformJvmKeepsDefaultLibraryPath
                           ? platformBeginJvmLibraryPath(getLibraryPath())
                           : nullptr;
    if (libraryEnv && isLogEnabled("createJvm"))
        logString("java.library.path: the JVM's default, built from LD_LIBRARY_PATH", libraryEnv);
    free(libraryEnv);
    beginJvmCreation(errorCallback, optionList.count, options);
    JavaVMOption hooks[jvmHookCount];
    int hookCount = fillJvmHookOptions(hooks);
    for (int i = 0; i < hookCount; i++)
        options[i - hookCount] = hooks[i];
    args.nOptions = optionList.count + hookCount;
    args.options = options - hookCount;
    result = createJavaVM(&vm, &env, &args);
    endJvmCreation();
    platformEndJvmLibraryPath();
    if (result >= 0) {
        params->jvmCreated = 1;
        params->jvm = vm;
        appCdsJvmCreated(static_cast<JNIEnv*>(env));
    } else {
        vm = nullptr;
    }
    char* message = nullptr;
    if (result < 0) {
        char code[messageSize];
        formatJniFailure(code, result);
        strAppend(&message, code);
        // The code alone seldom says why: the JVM's own words are the reason.
        const char* said = jvmCreationOutput();
        if (*said) {
            logString("JVM output", said);
            strAppend(&message, "\n\n");
            strAppend(&message, said);
        }
        logJniFailure(message ? message : code, optionList.count, options, errorCallback);
    }
    // The VM keeps copies of what it needs from its options.
    free(allOptions);
    strListFree(&optionList.count, &optionList.items);
    // Last: fatalError does not return.
    if (result < 0 && errorCallback)
        errorCallback(message ? message : "Cannot start JVM.");
    strFree(&message);
    return vm;
}
