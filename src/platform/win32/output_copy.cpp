// Windows leaves its console streams as they are: the JVM's own text comes through its hook.
#include "platform/platform.h"

int platformStartOutputCopy(void (*sink)(const char* text, size_t length)) {
    (void)sink;
    return 0;
}

void platformEndOutputCopy() {}
