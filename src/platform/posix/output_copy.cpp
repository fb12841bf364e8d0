// A copy of the console streams on Linux: fd 1 and fd 2 become pipes, and a thread for each
// passes what arrives on to the real stream and to the sink.
//
// A child process started meanwhile inherits the pipe and may outlive the copy, and this process
// too: the end does not wait for its write end to go. It waits (for a while at most) until what
// this process wrote is passed on; then, while a child still holds the pipe, the thread stops
// and a cat of its own passes the child's writes to the console for as long as the child
// writes, whether this process lives on or not.
#include "platform/platform.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// Passing on 64 KiB takes no time unless the console does not read: then the sink misses the
// rest, the console still gets it.
const std::chrono::milliseconds drainDeadline{5000};

struct Copy {
    int fd = -1;       // 1 or 2
    int real = -1;     // the real stream, kept aside
    int pipeRead = -1; // what the process writes to fd arrives here
    int wake = -1;     // signalled by the end
    std::mutex lock;
    std::condition_variable drainedChanged;
    void (*sink)(const char*, size_t) = nullptr;
    bool drained = false;
    bool stopped = false; // the reader left the pipe to a cat
    // The starting thread and the reader: the last to let go closes the descriptors.
    std::atomic<int> holders{1};
};
Copy* copies[2] = {nullptr, nullptr};

void closeIfOpen(int fd) {
    if (fd >= 0)
        close(fd);
}

void release(Copy* copy) {
    if (copy->holders.fetch_sub(1) != 1)
        return;
    closeIfOpen(copy->real);
    closeIfOpen(copy->pipeRead);
    closeIfOpen(copy->wake);
    delete copy;
}

void writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= (size_t)n;
    }
}

void markDrained(Copy* copy) {
    std::lock_guard<std::mutex> hold(copy->lock);
    copy->drained = true;
    copy->sink = nullptr;
    copy->drainedChanged.notify_all();
}

void* passOn(void* parameter) {
    Copy* copy = static_cast<Copy*>(parameter);
    char buffer[4096];
    bool ending = false;
    for (;;) {
        pollfd watched[2] = {{copy->pipeRead, POLLIN, 0}, {copy->wake, POLLIN, 0}};
        int ready = poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        // The pipe before the wake: what was written before the end goes to the sink too.
        if (watched[0].revents) {
            ssize_t n = read(copy->pipeRead, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            {
                std::lock_guard<std::mutex> hold(copy->lock);
                if (copy->sink)
                    copy->sink(buffer, (size_t)n);
            }
            writeAll(copy->real, buffer, (size_t)n);
        } else if (watched[1].revents && !ending) {
            // The end has put the stream back and the pipe is empty: only a child's writes
            // can follow, and they go to the console alone.
            uint64_t count;
            ssize_t ignored = read(copy->wake, &count, sizeof count);
            (void)ignored;
            ending = true;
            markDrained(copy);
        } else if (watched[1].revents) {
            // The end hands the pipe to a cat: stop reading, and say so.
            std::lock_guard<std::mutex> hold(copy->lock);
            copy->stopped = true;
            copy->drainedChanged.notify_all();
            break;
        }
    }
    markDrained(copy);
    release(copy);
    return nullptr;
}

void wakeReader(Copy* copy) {
    uint64_t one = 1;
    ssize_t woken;
    do
        woken = write(copy->wake, &one, sizeof one);
    while (woken < 0 && errno == EINTR);
}

// Whether a write end of the pipe is still open outside this process: a child's.
bool childHoldsPipe(Copy* copy) {
    pollfd watched = {copy->pipeRead, POLLIN, 0};
    return poll(&watched, 1, 0) >= 0 && !(watched.revents & (POLLHUP | POLLERR));
}

// /bin/cat with the pipe as its input and the real stream as its output, and nothing else of
// ours. posix_spawn suits a process full of threads, as fork does not.
bool spawnCat(Copy* copy) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ready = posix_spawn_file_actions_adddup2(&actions, copy->pipeRead, 0) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions, copy->real, 1) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions, copy->real, 2) == 0 &&
                 posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    posix_spawnattr_t attributes;
    bool attributesReady = posix_spawnattr_init(&attributes) == 0;
    if (attributesReady) {
        // The cat starts with default signal handling and nothing blocked, whatever the
        // JVM's threads set.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETSID);
    }
    char name[] = "cat";
    char* argv[] = {name, nullptr};
    char* envp[] = {nullptr};
    pid_t pid = 0;
    bool spawned = ready && attributesReady &&
                   posix_spawn(&pid, "/bin/cat", &actions, &attributes, argv, envp) == 0;
    if (attributesReady)
        posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

bool startReader(Copy* copy);

// The child's writes outlive this process only through a process of their own.
void handToCat(Copy* copy) {
    if (!childHoldsPipe(copy))
        return;
    wakeReader(copy);
    bool stopped;
    {
        std::unique_lock<std::mutex> hold(copy->lock);
        stopped =
            copy->drainedChanged.wait_for(hold, drainDeadline, [copy] { return copy->stopped; });
    }
    if (!stopped || spawnCat(copy))
        return;
    // No cat: a reader passes the child's writes on for as long as this process lives.
    copy->holders++;
    if (!startReader(copy))
        copy->holders--;
}

// A descriptor above the standard streams: where one of them is closed, a new descriptor takes
// its number, and the stream would then lead into the pipe's wrong end.
int aboveStreams(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

bool startReader(Copy* copy) {
    // The reader takes no signals: they belong to the JVM's threads.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t reader;
        started = pthread_create(&reader, &attr, passOn, copy) == 0;
        pthread_attr_destroy(&attr);
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return started;
}

Copy* start(int fd, void (*sink)(const char*, size_t)) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    Copy* copy = new Copy{};
    copy->fd = fd;
    copy->sink = sink;
    copy->pipeRead = aboveStreams(ends[0]);
    int pipeWrite = aboveStreams(ends[1]);
    copy->real = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    copy->wake = eventfd(0, EFD_CLOEXEC);
    bool ready = copy->pipeRead >= 0 && pipeWrite >= 0 && copy->real >= 0 && copy->wake >= 0;
    // The stream itself stays inheritable, as it was.
    if (!ready || dup2(pipeWrite, fd) < 0) {
        closeIfOpen(pipeWrite);
        release(copy);
        return nullptr;
    }
    close(pipeWrite);
    copy->holders = 2;
    if (!startReader(copy)) {
        dup2(copy->real, fd);
        copy->holders = 1;
        release(copy);
        return nullptr;
    }
    return copy;
}

void end(Copy* copy) {
    if (!copy)
        return;
    // From here the process writes to the console directly.
    dup2(copy->real, copy->fd);
    wakeReader(copy);
    bool drained;
    {
        std::unique_lock<std::mutex> hold(copy->lock);
        drained =
            copy->drainedChanged.wait_for(hold, drainDeadline, [copy] { return copy->drained; });
        copy->sink = nullptr;
    }
    if (drained)
        handToCat(copy);
    release(copy);
}

bool isOpen(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}
} // namespace

int platformStartOutputCopy(void (*sink)(const char* text, size_t length)) {
    if (!sink || copies[0] || copies[1])
        return 0;
    // A closed stream (possible in a host that embeds us) is not copied, nor is its partner.
    if (!isOpen(1) || !isOpen(2))
        return 0;
    fflush(stdout);
    fflush(stderr);
    copies[0] = start(1, sink);
    if (!copies[0])
        return 0;
    copies[1] = start(2, sink);
    if (!copies[1]) {
        end(copies[0]);
        copies[0] = nullptr;
        return 0;
    }
    return 1;
}

void platformEndOutputCopy() {
    fflush(stdout);
    fflush(stderr);
    Copy* err = copies[1];
    Copy* out = copies[0];
    copies[0] = copies[1] = nullptr;
    end(err);
    end(out);
}
