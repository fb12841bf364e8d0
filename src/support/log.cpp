#include "support/log.h"

#include "platform/platform.h"
#include "support/strings.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
// The bridge and the embedding entry points log from several threads.
std::recursive_mutex logMutex;
bool logOpened = false;    // the first open of a run empties the file, later ones append
StringList pendingLines{}; // lines logged before the file name was known
// Atomic: every embedding entry point sets it, from whichever thread the host calls on.
std::atomic<LogFileNameProvider> logFileNameProvider{nullptr};
// Set once the file beside the executable could not be opened: the per-user file instead.
char* userLogPath = nullptr;
bool userLogTried = false;
// The file last written, for a line written where nothing may be allocated.
char lastLogPath[4096] = "";
// Opened before a crash can come, written in it.
PlatformOutput crashConsole = -1;
std::atomic<PlatformOutput> crashLog{-1};
char crashLogPath[sizeof lastLogPath] = "";

void writeLine(FILE* out, const char* text) {
    fputs(text, out);
    fputc('\n', out);
}

// The application's name: the log file's last path element without ".log.txt".
char* appNameOf(const char* logPath) {
    const char* name = logPath;
    for (const char* p = logPath; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    char* result = nullptr;
    if (strSet(&result, name)) {
        size_t n = strlen(result);
        const char suffix[] = ".log.txt";
        if (n > sizeof suffix - 1 && strcmp(result + n - (sizeof suffix - 1), suffix) == 0)
            result[n - (sizeof suffix - 1)] = '\0';
    }
    return result;
}

// A directory the user cannot write (an installation for all users) would lose the trace: the
// log then goes to the per-user state directory, and the console says where.
FILE* openUserLog(const char* binPath, const char* mode) {
    if (!userLogTried) {
        userLogTried = true;
        char* name = appNameOf(binPath);
        char* dir = name ? platformGetUserStateDir(name) : nullptr;
        if (dir) {
            strAppend(&userLogPath, dir);
            const char separator[2] = {platformDirSeparator, '\0'};
            strAppend(&userLogPath, separator);
            strAppend(&userLogPath, name);
            strAppend(&userLogPath, ".log.txt");
            free(dir);
        }
        strFree(&name);
        FILE* file = userLogPath ? fopen(userLogPath, "w") : nullptr;
        if (!file) {
            strFree(&userLogPath);
            return nullptr;
        }
        char* line = nullptr;
        strAppend(&line, "Log file: ");
        strAppend(&line, userLogPath);
        strAppend(&line, " (cannot write ");
        strAppend(&line, binPath);
        strAppend(&line, ")");
        writeLine(stdout, line ? line : userLogPath);
        strFree(&line);
        return file;
    }
    return userLogPath ? fopen(userLogPath, mode) : nullptr;
}

FILE* openLog(const char* path) {
    const char* mode = logOpened ? "a" : "w";
    logOpened = true;
    FILE* file = nullptr;
    if (!userLogPath)
        file = fopen(path, mode);
    if (!file)
        file = openUserLog(path, mode);
    const char* opened = !file ? nullptr : userLogPath ? userLogPath : path;
    if (opened && strlen(opened) < sizeof lastLogPath)
        memcpy(lastLogPath, opened, strlen(opened) + 1);
    return file;
}

void writeMessage(const char* message, bool toConsole) {
    if (!message)
        message = "null pointer";
    // Recursive: the provider may log its own first entry from inside this call.
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    LogFileNameProvider provider = logFileNameProvider;
    const char* path = provider ? provider() : nullptr;
    if (!path) {
        strListAdd(&pendingLines.count, &pendingLines.items, message, (const char*)nullptr);
        if (toConsole) {
            writeLine(stdout, message);
            fflush(stdout);
        }
        return;
    }
    FILE* file = openLog(path);
    // Without a file the pending lines have nowhere to go: kept, they would only grow.
    for (int i = 0; file && i < pendingLines.count && pendingLines.items; i++)
        writeLine(file, pendingLines.items[i]);
    strListFree(&pendingLines.count, &pendingLines.items);
    // The console keeps the trace even when no file can be written.
    if (toConsole) {
        writeLine(stdout, message);
        fflush(stdout);
    }
    if (file) {
        writeLine(file, message);
        fclose(file);
    }
}
} // namespace

void setLogFileNameProvider(LogFileNameProvider provider) {
    logFileNameProvider = provider;
}

void logMessage(const char* message) {
    writeMessage(message, true);
}

void logMessageToFile(const char* message) {
    writeMessage(message, false);
}

void prepareCrashLog() {
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    if (crashConsole == -1)
        crashConsole = platformOpenErrorOutput();
    if (strcmp(crashLogPath, lastLogPath) != 0) {
        PlatformOutput file = platformOpenAppendOutput(lastLogPath);
        PlatformOutput was = crashLog.exchange(file);
        platformCloseOutput(was);
        memcpy(crashLogPath, lastLogPath, sizeof crashLogPath);
    }
}

void logLineInCrash(const char* message) {
    if (!message)
        return;
    size_t length = strlen(message);
    platformWriteOutput(crashConsole, message, length);
    platformWriteOutput(crashConsole, "\n", 1);
    PlatformOutput file = crashLog.load();
    platformWriteOutput(file, message, length);
    platformWriteOutput(file, platformLineBreak, strlen(platformLineBreak));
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
