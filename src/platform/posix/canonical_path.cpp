// Canonical paths on Linux: realpath, so that links and "." or ".." give one key.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

char* platformCanonicalPath(const char* path) {
    if (!path)
        return nullptr;
    char* real = realpath(path, nullptr);
    if (real)
        return real;
    char* copy = strdup(path);
    // Without a trailing '/', as realpath gives it.
    size_t length = copy ? strlen(copy) : 0;
    while (length > 1 && copy[length - 1] == '/')
        copy[--length] = '\0';
    return copy;
}
