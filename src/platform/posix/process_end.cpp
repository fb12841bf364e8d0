// exit, _exit and abort of our own, ahead of the C library's. The JVM's hook options would tell
// us the same, but the JVM lists every option it gets among its input arguments, where
// applications read them back (status reports, a restart through the java command). The
// launcher exports these three, so the JVM library's calls bind to them; the C library's own
// calls inside it do not, and are no concern of ours.
#include "platform/platform.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
typedef void (*ExitFunction)(int);
typedef void (*AbortFunction)();

std::atomic<ExitFunction> exitingWatcher{nullptr};
std::atomic<ExitFunction> endingWatcher{nullptr};
std::atomic<AbortFunction> abortingWatcher{nullptr};

// The C library's exit and abort, looked up before anything can crash: dlsym is no call for a
// crash handler.
ExitFunction libraryExit = nullptr;
AbortFunction libraryAbort = nullptr;

void findLibraryFunctions() {
    if (!libraryExit)
        libraryExit = reinterpret_cast<ExitFunction>(dlsym(RTLD_NEXT, "exit"));
    if (!libraryAbort)
        libraryAbort = reinterpret_cast<AbortFunction>(dlsym(RTLD_NEXT, "abort"));
}

__attribute__((constructor)) void findAtLoad() {
    findLibraryFunctions();
}

[[noreturn]] void endProcess(int code) {
    for (;;)
        syscall(SYS_exit_group, code);
}

// Whether the process's lookup of the name finds the definition in this object (the launcher,
// or the embedding library when it comes before the C library): only then does the JVM's call
// come here.
bool findsOurs(const char* name) {
    void* found = dlsym(RTLD_DEFAULT, name);
    Dl_info foundIn, ourObject;
    return found && dladdr(found, &foundIn) &&
           dladdr(reinterpret_cast<void*>(&findsOurs), &ourObject) &&
           foundIn.dli_fbase == ourObject.dli_fbase;
}
} // namespace

extern "C" {
void exit(int code) noexcept {
    if (ExitFunction watcher = exitingWatcher.load())
        watcher(code);
    findLibraryFunctions();
    if (libraryExit)
        libraryExit(code);
    endProcess(code);
}

void _exit(int code) {
    if (ExitFunction watcher = endingWatcher.load())
        watcher(code);
    endProcess(code);
}

void abort() noexcept {
    if (AbortFunction watcher = abortingWatcher.load())
        watcher();
    if (libraryAbort)
        libraryAbort();
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
    endProcess(127);
}
}

int platformWatchProcessEnd(void (*exiting)(int code), void (*ending)(int code),
                            void (*aborting)()) {
    findLibraryFunctions();
    if (!libraryExit || !libraryAbort || !findsOurs("exit") || !findsOurs("_exit") ||
        !findsOurs("abort"))
        return 0;
    exitingWatcher = exiting;
    endingWatcher = ending;
    abortingWatcher = aborting;
    return 1;
}
