// The JVM's own defaults on Linux: its signal handlers, and the default java.library.path that
// it builds from LD_LIBRARY_PATH and its built-in system directories.
#include "platform/platform.h"

#include <cstdlib>
#include <cstring>

const int platformJvmReducesSignals = 0;
const int platformJvmKeepsDefaultLibraryPath = 1;

namespace {
const char variable[] = "LD_LIBRARY_PATH";
// The user's value while ours is set; null when the variable was not set.
char* savedValue = nullptr;
int saved = 0;
} // namespace

char* platformBeginJvmLibraryPath(const char* dirs) {
    if (!dirs || !*dirs || saved)
        return nullptr;
    const char* current = getenv(variable);
    size_t dirsLength = strlen(dirs);
    size_t currentLength = current && *current ? strlen(current) : 0;
    char* value = (char*)malloc(dirsLength + 1 + currentLength + 1);
    if (!value)
        return nullptr;
    memcpy(value, dirs, dirsLength);
    size_t end = dirsLength;
    // No empty element: the JVM would take it for the current directory.
    if (currentLength) {
        value[end++] = platformListSeparator;
        memcpy(value + end, current, currentLength);
        end += currentLength;
    }
    value[end] = '\0';
    savedValue = current ? strdup(current) : nullptr;
    if (current && !savedValue) {
        free(value);
        return nullptr;
    }
    if (setenv(variable, value, 1) != 0) {
        free(savedValue);
        savedValue = nullptr;
        free(value);
        return nullptr;
    }
    saved = 1;
    return value;
}

void platformEndJvmLibraryPath() {
    if (!saved)
        return;
    if (savedValue)
        setenv(variable, savedValue, 1);
    else
        unsetenv(variable);
    free(savedValue);
    savedValue = nullptr;
    saved = 0;
}
