#include "support/log.h"

#include "platform/platform.h"
#include "support/strings.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// The bridge and the embedding entry points log from several threads.
std::recursive_mutex logMutex;
bool logOpened = false;    // the first open of a run empties the file, later ones append
StringList pendingLines{}; // lines logged before the file name was known
// Atomic: every embedding entry point sets it, from whichever thread the host calls on.
std::atomic<LogFileNameProvider> logFileNameProvider{nullptr};

void writeLine(FILE* out, const char* text) {
    fputs(text, out);
    fputc('\n', out);
}
} // namespace

void setLogFileNameProvider(LogFileNameProvider provider) {
    logFileNameProvider = provider;
}

void logMessage(const char* message) {
    if (!message)
        message = "null pointer";
    // Recursive: the provider may log its own first entry from inside this call.
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    LogFileNameProvider provider = logFileNameProvider;
    const char* path = provider ? provider() : nullptr;
    if (!path) {
        strListAdd(&pendingLines.count, &pendingLines.items, message, (const char*)nullptr);
        writeLine(stdout, message);
        fflush(stdout);
        return;
    }
    const char* mode = logOpened ? "a" : "w";
    logOpened = true;
    FILE* file = fopen(path, mode);
    if (!file)
        return;
    for (int i = 0; i < pendingLines.count && pendingLines.items; i++)
        writeLine(file, pendingLines.items[i]);
    strListFree(&pendingLines.count, &pendingLines.items);
    writeLine(stdout, message);
    fflush(stdout);
    writeLine(file, message);
    fclose(file);
}

void logString(const char* label, const char* text) {
    char* line = nullptr;
    strAppend(&line, label);
    strAppend(&line, ": ");
    strAppend(&line, text);
    logMessage(line);
    strFree(&line);
}

void logInt(const char* label, int32_t value) {
    char digits[16];
    snprintf(digits, sizeof digits, "%" PRId32, value);
    logString(label, digits);
}

void logInt64(const char* label, int64_t value) {
    char digits[32];
    snprintf(digits, sizeof digits, "%" PRId64, value);
    logString(label, digits);
}

void logArgs(int count, char* const* vector) {
    char* joined = nullptr;
    joinArgs(&joined, count, vector);
    logMessage(joined);
    strFree(&joined);
}

void logJvmOptions(int count, const JavaVMOption* options) {
    char* joined = nullptr;
    joinJvmOptions(&joined, count, options);
    logMessage(joined);
    strFree(&joined);
}

char* formatSystemError(char** holder, uint32_t code) {
    if (!holder)
        return nullptr;
    char* text = platformFormatSystemError(code);
    if (!text)
        return nullptr;
    char* result = strSet(holder, text);
    free(text);
    return result;
}
