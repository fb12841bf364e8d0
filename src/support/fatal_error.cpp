#include "support/fatal_error.h"

#include "platform/platform.h"
#include "support/log.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> logged{0};
std::atomic<int> boxOff{0};
} // namespace

void setFatalErrorLogged(int on) {
    logged = on ? 1 : 0;
}

int isFatalErrorLogged() {
    return logged;
}

void setFatalErrorBoxOff(int off) {
    boxOff = off ? 1 : 0;
}

void fatalError(const char* message) {
    if (message) {
        // A log sent in by a user must say why the run failed.
        // Without the box, the log file is what an unattended run keeps of the failure.
        if (logged || boxOff)
            logMessageToFile(message);
        if (!boxOff)
            platformShowErrorBox(message);
        fputs(message, stdout);
        fputc('\n', stdout);
        fflush(stdout);
        // Errors belong on the error stream too; once is enough where both reach one place.
        if (platformConsoleStreamsDiffer()) {
            fputs(message, stderr);
            fputc('\n', stderr);
            fflush(stderr);
        }
    }
    platformExitProcess(-1);
}
