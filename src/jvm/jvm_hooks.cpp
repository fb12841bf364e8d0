#include "jvm/jvm_hooks.h"

#include "platform/platform.h"
#include "support/fatal_error.h"
#include "support/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// The JVM prints from any of its threads, and the abort path must not allocate: one static
// buffer, filled through an atomic write index.
char output[16384];
std::atomic<size_t> outputEnd{0};
std::atomic<bool> creating{false};
std::atomic<bool> reported{false};
// Java code writes to the console streams directly: where the platform copies them, the hook's
// text arrives through the copy.
std::atomic<bool> copying{false};

void (*creationErrorCallback)(const char*) = nullptr;
int creationOptionCount = 0;
const JavaVMOption* creationOptions = nullptr;

void keep(const char* text, size_t length) {
    size_t at = outputEnd.fetch_add(length);
    if (at >= sizeof output - 1)
        return;
    size_t room = sizeof output - 1 - at;
    memcpy(output + at, text, length < room ? length : room);
}

int isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// The kept text without its leading and trailing line breaks.
const char* keptText() {
    size_t end = outputEnd.load();
    if (end > sizeof output - 1)
        end = sizeof output - 1;
    while (end > 0 && isLineBreak(output[end - 1]))
        end--;
    output[end] = '\0';
    const char* text = output;
    while (isLineBreak(*text))
        text++;
    return text;
}

jint JNICALL vfprintfHook(FILE* stream, const char* format, va_list args) {
    if (!stream)
        stream = stderr;
    va_list again;
    va_copy(again, args);
    char text[2048];
    int length = vsnprintf(text, sizeof text, format, args);
    // The stream gets the text unchanged, however long.
    if (length >= 0 && (size_t)length < sizeof text)
        fwrite(text, 1, (size_t)length, stream);
    else
        vfprintf(stream, format, again);
    va_end(again);
    fflush(stream);
    if (length > 0 && creating.load() && !copying.load())
        keep(text, (size_t)length < sizeof text ? (size_t)length : sizeof text - 1);
    return length;
}

// The VM is ending the process before creation returned: the start failed.
void reportCreationFailure(const char* otherwise) {
    if (!creating.load() || reported.exchange(true))
        return;
    if (copying.exchange(false))
        platformEndOutputCopy();
    const char* kept = keptText();
    // Composed without allocating; showing and logging it is up to the callback and the log.
    static char message[sizeof output + 64];
    snprintf(message, sizeof message, "Cannot start JVM:\n%s", *kept ? kept : otherwise);
    // With logging on, fatalError writes the message as the log's last line.
    if (!(creationErrorCallback == fatalError && isFatalErrorLogged()))
        logMessage(message);
    logMessage("JVM arguments:");
    logJvmOptions(creationOptionCount, creationOptions);
    if (creationErrorCallback)
        creationErrorCallback(message);
}

void JNICALL exitHook(jint code) {
    (void)code;
    // After creation System.exit(n) ends with n: the VM carries on as it would without a hook.
    reportCreationFailure("The JVM ended the process while it was being created");
}

void JNICALL abortHook() {
    if (creating.load()) {
        reportCreationFailure("The JVM aborted while it was being created");
        return;
    }
    logLineWithoutAllocation("JVM aborted");
}
} // namespace

void fillJvmHookOptions(JavaVMOption* hooks) {
    hooks[0].optionString = const_cast<char*>("vfprintf");
    hooks[0].extraInfo = reinterpret_cast<void*>(vfprintfHook);
    hooks[1].optionString = const_cast<char*>("exit");
    hooks[1].extraInfo = reinterpret_cast<void*>(exitHook);
    hooks[2].optionString = const_cast<char*>("abort");
    hooks[2].extraInfo = reinterpret_cast<void*>(abortHook);
}

void beginJvmCreation(void (*errorCallback)(const char* message), int optionCount,
                      const JavaVMOption* options) {
    creationErrorCallback = errorCallback;
    creationOptionCount = optionCount;
    creationOptions = options;
    outputEnd = 0;
    reported = false;
    creating = true;
    copying = platformStartOutputCopy(keep) == 1;
}

void endJvmCreation() {
    if (copying.exchange(false))
        platformEndOutputCopy();
    creating = false;
    creationOptions = nullptr;
    creationOptionCount = 0;
}

const char* jvmCreationOutput() {
    return keptText();
}
