// Output for the JVM's print hook and crash path on Linux: plain descriptors, no stdio.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const platformLineBreak = "\n";

int platformFormatText(char* buffer, size_t size, const char* format, va_list args) {
    return vsnprintf(buffer, size, format, args);
}

int platformStreamNumber(const void* stream) {
    // The JVM and the launcher share the C library, so the stream is ours to ask.
    FILE* file = const_cast<FILE*>(static_cast<const FILE*>(stream));
    if (!file)
        return 1;
    int fd = fileno(file);
    return fd == 1 || fd == 2 ? fd : 0;
}

void platformWriteJvmStream(void* stream, const char* text, size_t length) {
    FILE* file = static_cast<FILE*>(stream);
    fwrite(text, 1, length, file);
}

void platformWriteOutput(PlatformOutput output, const char* text, size_t length) {
    if (output < 0)
        return;
    for (size_t done = 0; done < length;) {
        ssize_t n = write((int)output, text + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}

void platformWriteConsole(int stream, const char* text, size_t length) {
    platformWriteOutput(stream == 2 ? 2 : 1, text, length);
}

PlatformOutput platformOpenErrorOutput() {
    return fcntl(2, F_DUPFD_CLOEXEC, 3);
}

PlatformOutput platformOpenAppendOutput(const char* path) {
    if (!path || !*path)
        return -1;
    return open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
}

void platformCloseOutput(PlatformOutput output) {
    if (output >= 0)
        close((int)output);
}

int platformConsoleStreamsDiffer() {
    struct stat out, err;
    if (fstat(1, &out) != 0 || fstat(2, &err) != 0)
        return 0;
    return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}
