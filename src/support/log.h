// The diagnostic log: one line per message, to the console and to <base name>.log.txt beside
// the executable. And the one way to stop on an error.
#pragma once

#include <cstdint>
#include <jni.h>

// The log file's path, built anew for every line; null while it is not known yet. Lines logged
// without a path (or before a provider is set) reach the console at once and the file once the
// path is known.
typedef const char* (*LogFileNameProvider)();
// Set by the process's entry (the launch sequence, an embedding entry point) before any thread
// logs.
void setLogFileNameProvider(LogFileNameProvider provider);

void logMessage(const char* message);
// The message as one line of the log file only, not the console.
void logMessageToFile(const char* message);
// For a crash: opens the console's error stream and the log file last written, so that
// logLineInCrash later only writes. Called again, it opens the log file anew when it changed.
void prepareCrashLog();
// The line to what prepareCrashLog opened: async-signal-safe, nothing allocated, no lock taken.
void logLineInCrash(const char* message);
void logString(const char* label, const char* text);
void logInt(const char* label, int32_t value);
void logInt64(const char* label, int64_t value);
void logArgs(int count, char* const* vector);
void logJvmOptions(int count, const JavaVMOption* options);

char* formatSystemError(char** holder, uint32_t code);
