// The JNI Invocation API of the stand-in JVM. Steered by environment variables:
//   STANDIN_JVM_OPTIONS_FILE       JNI_CreateJavaVM writes its arguments there, one a line:
//                                  "version: 0x...", "ignoreUnrecognized: N", then
//                                  "option: <text>" per option, in order
//   STANDIN_JVM_CREATE_RESULT      the code JNI_CreateJavaVM returns (default 0); a negative
//                                  code creates no VM
//   STANDIN_JVM_GETCREATED_RESULT  the code JNI_GetCreatedJavaVMs returns (default 0)
//   STANDIN_JVM_GETCREATED_NULL    "1": JNI_GetCreatedJavaVMs reports one VM but no pointer
//   STANDIN_JVM_EXISTING           "1": a VM exists from the start, as in a host that made one
//   STANDIN_JVM_EXIT_IN_CREATE     a text: JNI_CreateJavaVM prints it through the "vfprintf"
//                                  hook and then ends the process through the "exit" hook with
//                                  status 1, as a real VM does when it refuses to start
//   STANDIN_JVM_EXIT_WITH          "_exit": the process ends through _exit instead, as a
//                                  real Windows VM gives up (its abort path)
//   STANDIN_JVM_DESTROY_WAITS_FOR  a file: DestroyJavaVM returns once it exists, as a real VM
//                                  waits for the application's last thread
// The hook options ("vfprintf", "exit", "abort") are taken as the JVM takes them, and written
// after the options as "hook: <name>" lines.
#include "standin_jvm.h"
#include "standin_embedding.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

JavaVM standinVm;
JNIEnv standinEnv;
int standinVmCreated = 0;

namespace {
JNIInvokeInterface_ invokeTable;
JNINativeInterface_ envTable;
char settingBuffer[4096];

jint JNICALL destroyJavaVM(JavaVM*) {
    const char* waitFor = standinSetting("STANDIN_JVM_DESTROY_WAITS_FOR");
    std::string file = waitFor ? waitFor : "";
    while (!file.empty() && GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    standinVmCreated = 0;
    return JNI_OK;
}

jint JNICALL attachCurrentThread(JavaVM*, void** env, void*) {
    if (!standinVmCreated)
        return JNI_ERR;
    *env = &standinEnv;
    return JNI_OK;
}

jint JNICALL detachCurrentThread(JavaVM*) {
    return standinVmCreated ? JNI_OK : JNI_ERR;
}

jint JNICALL getEnv(JavaVM*, void** env, jint) {
    *env = standinVmCreated ? &standinEnv : nullptr;
    return standinVmCreated ? JNI_OK : JNI_EDETACHED;
}

int settingAsInt(const char* name, int otherwise) {
    const char* text = standinSetting(name);
    return text && *text ? atoi(text) : otherwise;
}

void setUp() {
    static int done = 0;
    if (done)
        return;
    done = 1;
    invokeTable.DestroyJavaVM = destroyJavaVM;
    invokeTable.AttachCurrentThread = attachCurrentThread;
    invokeTable.DetachCurrentThread = detachCurrentThread;
    invokeTable.GetEnv = getEnv;
    invokeTable.AttachCurrentThreadAsDaemon = attachCurrentThread;
    standinVm.functions = &invokeTable;
    fillEnvTable(&envTable);
    fillEmbeddingFunctions(&envTable);
    standinEnv.functions = &envTable;
    if (settingAsInt("STANDIN_JVM_EXISTING", 0) == 1)
        standinVmCreated = 1;
}

typedef jint(JNICALL* VfprintfHook)(FILE* stream, const char* format, va_list args);
typedef void(JNICALL* ExitHook)(jint code);
typedef void(JNICALL* AbortHook)();

int isHook(const JavaVMOption& option) {
    const char* name = option.optionString;
    return name && (!strcmp(name, "vfprintf") || !strcmp(name, "exit") || !strcmp(name, "abort"));
}

void* findHook(const JavaVMInitArgs* args, const char* name) {
    for (jint i = 0; i < args->nOptions; i++)
        if (args->options[i].optionString && !strcmp(args->options[i].optionString, name))
            return args->options[i].extraInfo;
    return nullptr;
}

void printThroughHook(VfprintfHook hook, FILE* stream, const char* format, ...) {
    va_list list;
    va_start(list, format);
    if (hook)
        hook(stream, format, list);
    else
        vfprintf(stream, format, list);
    va_end(list);
}

// What a VM that cannot start does: its reason on stderr, then the process ends with 1.
void exitDuringCreation(const JavaVMInitArgs* args, const char* reason) {
    VfprintfHook print = reinterpret_cast<VfprintfHook>(findHook(args, "vfprintf"));
    printThroughHook(print, stderr, "Error occurred during initialization of VM\n");
    printThroughHook(print, stderr, "%s\n", reason);
    const char* way = standinSetting("STANDIN_JVM_EXIT_WITH");
    if (way && strcmp(way, "_exit") == 0) {
        if (AbortHook hook = reinterpret_cast<AbortHook>(findHook(args, "abort")))
            hook();
        _exit(1);
    }
    if (ExitHook hook = reinterpret_cast<ExitHook>(findHook(args, "exit")))
        hook(1);
    exit(1);
}

void writeArguments(const JavaVMInitArgs* args) {
    const char* path = standinSetting("STANDIN_JVM_OPTIONS_FILE");
    if (!path || !*path)
        return;
    FILE* file = fopen(path, "wb");
    if (!file)
        return;
    fprintf(file, "version: 0x%x\n", (unsigned)args->version);
    fprintf(file, "ignoreUnrecognized: %d\n", (int)args->ignoreUnrecognized);
    for (jint i = 0; i < args->nOptions; i++)
        if (!isHook(args->options[i]))
            fprintf(file, "option: %s\n", args->options[i].optionString);
    for (jint i = 0; i < args->nOptions; i++)
        if (isHook(args->options[i]))
            fprintf(file, "hook: %s\n", args->options[i].optionString);
    fclose(file);
}
} // namespace

// Read in UTF-16 and given as UTF-8 whatever the code page: Wine's GetEnvironmentVariableA
// cuts a value that has more bytes than characters in the UTF-8 code page.
const char* standinSetting(const char* name) {
    wchar_t wideName[256];
    wchar_t wide[4096];
    if (!MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName, 256))
        return nullptr;
    DWORD got = GetEnvironmentVariableW(wideName, wide, 4096);
    if (got == 0 || got >= 4096)
        return nullptr;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, (int)got, settingBuffer,
                                    (int)sizeof settingBuffer - 1, nullptr, nullptr);
    if (bytes <= 0)
        return nullptr;
    settingBuffer[bytes] = '\0';
    return settingBuffer;
}

extern "C" JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize bufferLength,
                                                        jsize* count) {
    setUp();
    jint result = settingAsInt("STANDIN_JVM_GETCREATED_RESULT", JNI_OK);
    if (result != JNI_OK)
        return result;
    if (settingAsInt("STANDIN_JVM_GETCREATED_NULL", 0) == 1) {
        if (count)
            *count = 1;
        return JNI_OK;
    }
    if (count)
        *count = standinVmCreated ? 1 : 0;
    if (standinVmCreated && vms && bufferLength > 0)
        vms[0] = &standinVm;
    return JNI_OK;
}

extern "C" JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* initArgs) {
    setUp();
    if (standinVmCreated)
        return JNI_EEXIST;
    const JavaVMInitArgs* args = static_cast<const JavaVMInitArgs*>(initArgs);
    writeArguments(args);
    const char* reason = standinSetting("STANDIN_JVM_EXIT_IN_CREATE");
    if (reason && *reason) {
        char copy[1024];
        snprintf(copy, sizeof copy, "%s", reason);
        exitDuringCreation(args, copy);
    }
    jint result = settingAsInt("STANDIN_JVM_CREATE_RESULT", JNI_OK);
    if (result < 0)
        return result;
    standinVmCreated = 1;
    *vm = &standinVm;
    *env = &standinEnv;
    return result;
}
