// Environment, module path, system messages and process exit on Linux.
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

const char platformDirSeparator = '/';
const char platformListSeparator = ':';
const char* const platformJvmLibraryName = "libjvm.so";
const char* const platformJvmLibraryRelPath = "/lib/server/libjvm.so";

char* platformGetEnv(const char* name) {
    if (!name)
        return nullptr;
    const char* value = getenv(name);
    return value ? strdup(value) : nullptr;
}

int platformSetEnv(const char* name, const char* value) {
    if (!name)
        return 0;
    // setenv copies; POSIX putenv would keep our buffer.
    if (!value)
        return unsetenv(name) == 0;
    return setenv(name, value, 1) == 0;
}

unsigned platformGetModuleFileName(char* buf, unsigned size) {
    if (!buf || size == 0)
        return 0;
    ssize_t n = readlink("/proc/self/exe", buf, size);
    if (n <= 0)
        return 0;
    if ((size_t)n >= size)
        return size; // cut, as GetModuleFileNameA reports it
    buf[n] = '\0';
    return (unsigned)n;
}

char* platformLoaderErrorText(uint32_t code); // library.cpp

char* platformFormatSystemError(uint32_t code) {
    if (char* loaderText = platformLoaderErrorText(code))
        return loaderText;
    if (code == 0 || code > 4095)
        return nullptr;
    char buf[512];
    const char* text = strerror_r((int)code, buf, sizeof buf); // GNU form
    if (!text || strncmp(text, "Unknown error", 13) == 0)
        return nullptr;
    size_t len = strlen(text);
    char* result = (char*)malloc(len + 2);
    if (!result)
        return nullptr;
    memcpy(result, text, len);
    result[len] = '\n'; // the system texts end in a line break, as on Windows
    result[len + 1] = '\0';
    return result;
}

void platformExitProcess(int code) {
    fflush(stdout);
    exit(code);
}
