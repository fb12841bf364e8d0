/* A second stand-in jvm.dll, built against the Universal C runtime as a real Windows JVM is,
 * while the launcher uses msvcrt: the FILE* it hands the "vfprintf" hook belongs to a C runtime
 * the launcher does not use. Only what a refused start needs:
 *   STANDIN_JVM_EXIT_IN_CREATE  a text: JNI_CreateJavaVM prints a line through the hook on the
 *                               runtime's stdout, then the reason with C99 forms ("%zu",
 *                               "%hhd", "%lld") on its stderr, and ends the process through
 *                               the "exit" hook with status 1 (without the hook, the
 *                               runtime's exit; with STANDIN_JVM_EXIT_WITH "_exit", its
 *                               _exit, as a real VM gives up). The stdout line names the
 *                               hook options it got.
 * Without the text, JNI_CreateJavaVM returns JNI_ERR. No mingw start-up code: the library's
 * only C runtime is ucrtbase.dll. */
#include <jni.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

/* With _UCRT the headers declare the runtime's own stream table, __acrt_iob_func. */
typedef FILE UcrtFile;

typedef jint(JNICALL* VfprintfHook)(UcrtFile* stream, const char* format, va_list args);
typedef void(JNICALL* ExitHook)(jint code);

BOOL WINAPI StandinEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}

static int sameText(const char* a, const char* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

static void* findHook(const JavaVMInitArgs* args, const char* name) {
    for (jint i = 0; i < args->nOptions; i++)
        if (args->options[i].optionString && sameText(args->options[i].optionString, name))
            return args->options[i].extraInfo;
    return NULL;
}

static void print(VfprintfHook hook, UcrtFile* stream, const char* format, ...) {
    va_list list;
    va_start(list, format);
    hook(stream, format, list);
    va_end(list);
}

JNIEXPORT jint JNICALL JNI_GetCreatedJavaVMs(JavaVM** vms, jsize bufferLength, jsize* count) {
    (void)vms;
    (void)bufferLength;
    if (count)
        *count = 0;
    return JNI_OK;
}

JNIEXPORT jint JNICALL JNI_GetDefaultJavaVMInitArgs(void* args) {
    (void)args;
    return JNI_OK;
}

JNIEXPORT jint JNICALL JNI_CreateJavaVM(JavaVM** vm, void** env, void* initArgs) {
    (void)vm;
    (void)env;
    const JavaVMInitArgs* args = (const JavaVMInitArgs*)initArgs;
    char reason[1024];
    DWORD got = GetEnvironmentVariableA("STANDIN_JVM_EXIT_IN_CREATE", reason, sizeof reason);
    VfprintfHook hook = (VfprintfHook)findHook(args, "vfprintf");
    ExitHook exitHook = (ExitHook)findHook(args, "exit");
    if (got == 0 || got >= sizeof reason || !hook)
        return JNI_ERR;
    size_t options = (size_t)args->nOptions;
    print(hook, __acrt_iob_func(1), "stand-in JVM (ucrt): %zu options, hooks: vfprintf%s%s\n",
          options, exitHook ? " exit" : "", findHook(args, "abort") ? " abort" : "");
    print(hook, __acrt_iob_func(2), "Error occurred during initialization of VM\n");
    print(hook, __acrt_iob_func(2), "%s (%zu bytes, %hhd, %lld)\n", reason, (size_t)got,
          (signed char)300, -5000000000LL);
    char way[16];
    DWORD wayLength = GetEnvironmentVariableA("STANDIN_JVM_EXIT_WITH", way, sizeof way);
    if (wayLength > 0 && wayLength < sizeof way && sameText(way, "_exit"))
        _exit(1);
    if (exitHook)
        exitHook(1);
    exit(1);
}
