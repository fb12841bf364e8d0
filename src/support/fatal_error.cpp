#include "support/fatal_error.h"

#include "platform/platform.h"

#include <cstdio>

void fatalError(const char* message) {
    if (message) {
        platformShowErrorBox(message);
        fputs(message, stdout);
        fputc('\n', stdout);
    }
    platformExitProcess(-1);
}
