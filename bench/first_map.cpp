// Time to a first window on screen: first_map [--end] COMMAND [ARG...] starts the command and
// prints the milliseconds from its start to the first top-level window mapped on the X display,
// then waits for it to end (with --end: ends it, for an application that stays open). For the
// splash rows of scripts/bench: the same clock for the launcher's splash and for java -splash.
#include "platform/posix/x11_api.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace x11;

int main(int argc, char** argv) {
    bool end = argc > 1 && strcmp(argv[1], "--end") == 0;
    if (end) {
        argv++;
        argc--;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: first_map [--end] COMMAND [ARG...]\n");
        return 2;
    }
    const Api* X = nullptr;
    const char* why = nullptr;
    Display* display = x11OpenDisplay(&X, &why);
    if (!display) {
        fprintf(stderr, "first_map: %s\n", why);
        return 2;
    }
    const long substructureNotifyMask = 1L << 19;
    const int mapNotify = 19;
    X->XSelectInput(display, X->XRootWindow(display, X->XDefaultScreen(display)),
                    substructureNotifyMask);
    X->XSync(display, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        fprintf(stderr, "first_map: cannot start %s\n", argv[1]);
        return 2;
    }
    double elapsed = -1;
    while (elapsed < 0) {
        while (X->XPending(display)) {
            XEvent event;
            X->XNextEvent(display, &event);
            if (event.type == mapNotify && elapsed < 0)
                elapsed = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        }
        if (elapsed >= 0)
            break;
        pollfd wait = {X->XConnectionNumber(display), POLLIN, 0};
        if (poll(&wait, 1, 60000) == 0) {
            fprintf(stderr, "first_map: no window within 60 s\n");
            break;
        }
    }
    if (end)
        kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    if (elapsed < 0 || (!end && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)))
        return 1;
    printf("%.2f\n", elapsed);
    return 0;
}
